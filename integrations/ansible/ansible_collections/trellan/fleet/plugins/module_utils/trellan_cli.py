# -*- coding: utf-8 -*-
# Runs the console program trellan with --json and reads its one document.
# The modules of this collection share it; it imports nothing of trellan's.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

# The options every module of the collection takes: where trellan is, and
# which program folder it works on.
COMMON_ARGUMENT_SPEC = dict(
    executable=dict(type='str', default='trellan'),
    dir=dict(type='path'),
)


def trellan_command(module, command, arguments):
    """The command line of `trellan [--dir DIR] --json COMMAND ARGUMENTS...`."""
    executable = module.params['executable']
    path = module.get_bin_path(executable, required=False) if '/' not in executable else executable
    if not path:
        module.fail_json(msg='the console program %r was not found on PATH' % executable)
    line = [path]
    if module.params.get('dir'):
        line += ['--dir', module.params['dir']]
    line += ['--json', command]
    return line + list(arguments)


def run_trellan(module, command, arguments):
    """Runs one trellan command; gives (exit status, document, stderr).

    The command's document is always one JSON object on standard output, even
    when the command fails; output that is not one ends the module with a
    failure that shows what came instead.
    """
    line = trellan_command(module, command, arguments)
    rc, out, err = module.run_command(line, check_rc=False, encoding='utf-8',
                                      errors='surrogate_or_replace')
    try:
        document = json.loads(out)
    except ValueError:
        document = None
    if not isinstance(document, dict) or not isinstance(document.get('results'), list):
        module.fail_json(msg='trellan %s gave no JSON document (exit status %d)' % (command, rc),
                         cmd=line, rc=rc, stdout=out, stderr=err)
    return rc, document, err


def error_text(document, stderr=''):
    """The reasons of a document's errors, one a line; else its stderr."""
    reasons = []
    for error in document.get('errors') or []:
        if not isinstance(error, dict):
            continue
        reason = error.get('reason') or ''
        if error.get('line') is not None:
            reason = 'line %s: %s' % (error['line'], reason)
        if error.get('name'):
            reason = '%s: %s' % (error['name'], reason)
        reasons.append(reason)
    if reasons:
        return '\n'.join(reasons)
    return (stderr or '').strip() or 'trellan %s failed' % document.get('command', '')
