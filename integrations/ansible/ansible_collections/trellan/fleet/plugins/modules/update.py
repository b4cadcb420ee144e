#!/usr/bin/python
# -*- coding: utf-8 -*-
# One device updated with a configuration: `trellan --json update NAME
# --device A.B.C.D ...`, skipped when the journal shows it done.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: update
short_description: Update one repeater with a configuration and check it
description:
  - Runs the whole update of the console program C(trellan) (C(trellan --json update))
    on the device at I(device) with the configuration I(name), as the update dialog
    does it - the image, the ping check, the updater, the check of the device at
    its new address, the journal record and the report.
  - The task succeeds only when the device is commissioned, that is when it answered
    at its new address after the updater. A failed task still returns the
    I(verdict), and the journal record when the updater ran.
  - Idempotent - when the last record of the configuration's journal
    (C(trellan --json journal NAME)) shows the image the configuration gives now
    (C(image_sha256) of C(trellan --json show NAME)) commissioned at this device
    (verification C(answered)), nothing runs and C(changed) is false, unless I(force).
  - In check mode nothing runs, nothing is sent to the device and nothing is
    written; the module returns the summary of what would be sent
    (C(trellan update --dry-run)).
version_added: 1.0.0
author:
  - Trellan developers
options:
  dir:
    description:
      - The program folder C(trellan) works on (its C(--dir) option).
      - Left out, C(trellan) works on the folder it lies in.
    type: path
  name:
    description:
      - The configuration to send.
    type: str
    required: true
  device:
    description:
      - The device's present IPv4 address, dotted (C(a.b.c.d)); after the update it
        answers at the address of the configuration.
    type: str
    required: true
  firmware:
    description:
      - Send the firmware. C(false) is the C(--no-firmware) option.
    type: bool
    default: true
  read_firmware:
    description:
      - Read the firmware back. C(false) is the C(--no-read-firmware) option.
    type: bool
    default: true
  configuration:
    description:
      - Send the configuration. C(false) is the C(--no-conf) option.
    type: bool
    default: true
  read_configuration:
    description:
      - Read the configuration back. C(false) is the C(--no-read-conf) option.
    type: bool
    default: true
  verify_seconds:
    description:
      - How long to wait, in seconds (0 to 3600), for the device to answer at its new
        address after the updater.
      - Left out, the bound of the program folder's settings (60 seconds unless changed
        in the window program).
    type: int
  force:
    description:
      - Update even when the journal shows this image commissioned at this device.
    type: bool
    default: false
  executable:
    description:
      - The console program C(trellan), as a path or a name looked up on C(PATH).
    type: str
    default: trellan
attributes:
  check_mode:
    description: Returns what would be sent, and runs nothing.
    support: full
  diff_mode:
    description: Has no diff.
    support: none
notes:
  - The managed machine runs C(trellan) on Linux, and reaches the device from there.
  - An update that already answered is recognised only by its journal; a device
    reset by hand since then is updated again only with I(force).
seealso:
  - module: trellan.fleet.configuration
'''

EXAMPLES = r'''
- name: Send Hall 1 north to the repeater at its factory address
  trellan.fleet.update:
    dir: /opt/trellan
    name: Hall 1 north
    device: 192.168.0.5
    verify_seconds: 90

- name: Send the configuration only, again even if done before
  trellan.fleet.update:
    dir: /opt/trellan
    name: Hall 1 north
    device: 10.20.1.11
    firmware: false
    read_firmware: false
    force: true
  register: sent

- name: Show the report's path
  ansible.builtin.debug:
    msg: "{{ sent.verdict }}: {{ sent.report }}"
'''

RETURN = r'''
verdict:
  description:
    - The update's verdict. C(commissioned) when the device answered at its new
      address (or the journal already showed it); C(not verified) when the updater
      succeeded but the device did not answer; C(failed) otherwise.
  returned: except when check mode shows what would be sent
  type: str
  sample: commissioned
exit_code:
  description: The updater's exit status; null when it did not run or did not end.
  returned: except when check mode shows what would be sent
  type: int
  sample: 0
journal:
  description:
    - The journal record of this update (or, when nothing ran, the earlier record
      that showed it done), with the journal's columns as keys; null when no
      updater ran.
  returned: except when check mode shows what would be sent
  type: dict
  sample:
    time: '2026-12-15T10:31:07Z'
    device: 192.168.0.5
    image_sha256: 6f1ed002ab5595859014ebf0951522d9
    outcome: exited 0
    verification: answered
report:
  description: The path of the configuration's handover report; null when none was written.
  returned: except when check mode shows what would be sent
  type: str
  sample: /opt/trellan/PROJECTS/Hall 1 north/report.html
outcome:
  description: The updater's outcome, in words.
  returned: when the update ran
  type: str
verification:
  description: The check of the device at its new address, in words.
  returned: when the update ran
  type: str
messages:
  description: The messages of the update, as the console program shows them.
  returned: when the update ran
  type: list
  elements: str
summary:
  description: What would be sent, as the update dialog's summary shows it.
  returned: in check mode, when the update would run
  type: list
  elements: str
'''

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.trellan.fleet.plugins.module_utils.trellan_cli import (
    COMMON_ARGUMENT_SPEC,
    error_text,
    run_trellan,
)


def dotted_address(text):
    """The address as the update dialog's four fields hold it, or None."""
    parts = [part.strip() for part in (text or '').strip().split('.')]
    if len(parts) != 4 or not all(part.isdigit() and int(part) <= 255 for part in parts):
        return None
    return '.'.join(str(int(part)) for part in parts)


def as_int(value):
    try:
        return int(value)
    except (TypeError, ValueError):
        return None


def earlier_commissioning(module, params):
    """The last journal record when it shows this image answered at this
    device, with the configuration's folder; else (None, folder)."""
    rc, shown, stderr = run_trellan(module, 'show', ['--', params['name']])
    if rc != 0 or not shown.get('ok') or not shown['results']:
        module.fail_json(msg=error_text(shown, stderr), rc=rc, verdict='failed',
                         exit_code=None, journal=None, report=None,
                         errors=shown.get('errors') or [])
    configuration = shown['results'][0]
    folder = configuration.get('folder')
    image = configuration.get('image_sha256')
    device = dotted_address(params['device'])
    if not image or not device:
        return None, folder
    rc, journal, stderr = run_trellan(module, 'journal', ['--', params['name']])
    if rc != 0 or not journal.get('ok') or not journal['results']:
        return None, folder
    last = journal['results'][-1]
    if (isinstance(last, dict) and last.get('verification') == 'answered'
            and last.get('image_sha256') == image
            and dotted_address(last.get('device')) == device):
        return last, folder
    return None, folder


def main():
    argument_spec = dict(
        name=dict(type='str', required=True),
        device=dict(type='str', required=True),
        firmware=dict(type='bool', default=True),
        read_firmware=dict(type='bool', default=True),
        configuration=dict(type='bool', default=True),
        read_configuration=dict(type='bool', default=True),
        verify_seconds=dict(type='int'),
        force=dict(type='bool', default=False),
    )
    argument_spec.update(COMMON_ARGUMENT_SPEC)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    params = module.params

    if not params['force']:
        record, folder = earlier_commissioning(module, params)
        if record is not None:
            report = os.path.join(folder, 'report.html') if folder else None
            module.exit_json(changed=False, verdict='commissioned',
                             exit_code=as_int(record.get('exit_code')), journal=record,
                             report=report if report and os.path.isfile(report) else None,
                             msg='the journal shows this image commissioned at %s'
                                 % params['device'])

    arguments = ['--device', params['device']]
    for option, flag in (('firmware', '--no-firmware'), ('read_firmware', '--no-read-firmware'),
                         ('configuration', '--no-conf'), ('read_configuration', '--no-read-conf')):
        if not params[option]:
            arguments.append(flag)
    if params['verify_seconds'] is not None:
        arguments += ['--verify-seconds', str(params['verify_seconds'])]

    if module.check_mode:
        rc, document, stderr = run_trellan(module, 'update', arguments + ['--dry-run', '--', params['name']])
        results = document['results']
        if rc != 0 or not document.get('ok') or not results:
            module.fail_json(msg=error_text(document, stderr), rc=rc,
                             errors=document.get('errors') or [])
        module.exit_json(changed=True, summary=results[0].get('summary') or [])

    rc, document, stderr = run_trellan(module, 'update', arguments + ['--', params['name']])
    results = document['results']
    result = results[0] if results and isinstance(results[0], dict) else {}
    response = dict(
        verdict=result.get('verdict') or 'failed',
        exit_code=result.get('exit_code'),
        journal=result.get('journal'),
        report=result.get('report'),
        outcome=result.get('outcome'),
        verification=result.get('verification'),
        messages=result.get('messages') or [],
        # A result comes only once the updater ran: the device was sent
        # something. A refusal before it (no image, no ping answer) has none.
        changed=bool(result),
    )
    if rc != 0 or not document.get('ok') or response['verdict'] != 'commissioned':
        reasons = '\n'.join(response['messages']) or error_text(document, stderr)
        module.fail_json(msg='%s: %s' % (response['verdict'], reasons), rc=rc,
                         errors=document.get('errors') or [], **response)
    module.exit_json(**response)


if __name__ == '__main__':
    main()
