#!/usr/bin/python
# -*- coding: utf-8 -*-
# One configuration of the program folder, made or changed with
# `trellan --json new NAME ... --replace`.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: configuration
short_description: Create or change one repeater configuration
description:
  - Creates the configuration I(name) in the program folder of the console program
    C(trellan), or gives an existing one these communication settings, as the
    communication settings dialog does with OK.
  - Runs C(trellan --json new NAME ... --replace); with check mode it adds C(--dry-run),
    which writes nothing.
  - The values are checked as the settings dialog checks them; a value it refuses
    fails the task and changes nothing.
  - Reports C(changed) only when the configuration's C(ParGen.xml) changes, that is
    when the configuration is new or one of its values differs. Values are compared,
    not spellings.
  - An option left out takes the dialog's default for a new configuration, so an
    existing configuration gets that default too.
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
      - The configuration's name, as the new-configuration dialog takes it.
      - An existing configuration whose name differs only in case is this one; it
        keeps its spelling.
    type: str
    required: true
  mode:
    description:
      - The wireless M-Bus mode.
    type: str
    choices: [S, T]
  ip:
    description:
      - The repeater's IPv4 address, dotted (C(a.b.c.d)).
    type: str
  mask:
    description:
      - The subnet mask, dotted (C(a.b.c.d)).
    type: str
  gateway:
    description:
      - The gateway's address, dotted, or an empty text for no gateway.
      - Left out, the configuration has no gateway (the dialog's default).
    type: str
  executable:
    description:
      - The console program C(trellan), as a path or a name looked up on C(PATH).
    type: str
    default: trellan
attributes:
  check_mode:
    description: Can run in check mode and return the changed status without changing anything.
    support: full
  diff_mode:
    description: Returns the values before and after in diff mode.
    support: full
notes:
  - The managed machine runs C(trellan) on Linux.
seealso:
  - module: trellan.fleet.update
'''

EXAMPLES = r'''
- name: Hall 1 north in mode S, with a gateway
  trellan.fleet.configuration:
    dir: /opt/trellan
    name: Hall 1 north
    mode: S
    ip: 10.20.1.11
    mask: 255.255.255.0
    gateway: 10.20.1.1

- name: A configuration for each row of the sheet inventory (trellan.fleet.sheet)
  trellan.fleet.configuration:
    dir: /opt/trellan
    name: "{{ configuration }}"
    mode: "{{ (mode | upper) | default(omit, true) }}"
    ip: "{{ ip | default(omit, true) }}"
    mask: "{{ mask | default(omit, true) }}"
    gateway: "{{ gateway | default('') }}"
'''

RETURN = r'''
name:
  description: The configuration's name as it is spelled in the program folder.
  returned: success
  type: str
  sample: Hall 1 north
action:
  description: What was done, or would be done in check mode.
  returned: success
  type: str
  choices: [created, replaced, unchanged]
  sample: created
before:
  description: The configuration's values before; null when it did not exist.
  returned: success
  type: dict
  sample: {mode: S, ip: 192.168.0.100, mask: 255.255.255.0, gateway: ''}
after:
  description: The configuration's values after.
  returned: success
  type: dict
  sample: {mode: S, ip: 10.20.1.11, mask: 255.255.255.0, gateway: 10.20.1.1}
  contains:
    mode:
      description: The mode, C(S) or C(T).
      type: str
    ip:
      description: The address.
      type: str
    mask:
      description: The subnet mask.
      type: str
    gateway:
      description: The gateway, or an empty text for none.
      type: str
errors:
  description: What C(trellan) refused, when it refused.
  returned: failure
  type: list
  elements: dict
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.trellan.fleet.plugins.module_utils.trellan_cli import (
    COMMON_ARGUMENT_SPEC,
    error_text,
    run_trellan,
)


def values_text(values):
    """A configuration's values as lines, for the diff."""
    if not values:
        return ''
    return ''.join('%s: %s\n' % (key, values.get(key, '')) for key in ('mode', 'ip', 'mask', 'gateway'))


def main():
    argument_spec = dict(
        name=dict(type='str', required=True),
        mode=dict(type='str', choices=['S', 'T']),
        ip=dict(type='str'),
        mask=dict(type='str'),
        gateway=dict(type='str'),
    )
    argument_spec.update(COMMON_ARGUMENT_SPEC)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    params = module.params

    arguments = []
    for option in ('mode', 'ip', 'mask'):
        if params[option] is not None:
            arguments += ['--' + option, params[option]]
    gateway = params['gateway']
    if gateway is not None:
        arguments += ['--gateway', gateway if gateway.strip() else 'none']
    arguments.append('--replace')
    if module.check_mode:
        arguments.append('--dry-run')
    # The name after "--": a name may begin with a dash.
    arguments += ['--', params['name']]

    rc, document, stderr = run_trellan(module, 'new', arguments)
    results = document['results']
    if rc != 0 or not document.get('ok') or not results:
        module.fail_json(msg=error_text(document, stderr), rc=rc,
                         errors=document.get('errors') or [])

    result = results[0]
    response = dict(
        changed=bool(result.get('changed')),
        name=result.get('name'),
        action=result.get('action'),
        before=result.get('before'),
        after=result.get('after'),
    )
    if module._diff:
        response['diff'] = dict(
            before_header='%s (before)' % result.get('name'),
            after_header='%s (after)' % result.get('name'),
            before=values_text(result.get('before')),
            after=values_text(result.get('after')),
        )
    module.exit_json(**response)


if __name__ == '__main__':
    main()
