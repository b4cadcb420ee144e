"""The collection's documentation, as ansible-doc reads it, against the code.

Each module's documented options must be its argument spec (names, types,
defaults, whether required, choices, elements), which is what the sanity
test validate-modules checks and cannot check offline; every plugin must have
its DOCUMENTATION, EXAMPLES (valid YAML) and, for modules, RETURN.

Run with the Python that runs Ansible; the collection tree is the argument.
"""

import argparse
import importlib.util
import json
import os
import subprocess
import sys
import unittest

import yaml

COLLECTION = None  # .../ansible_collections/trellan/fleet
MODULES = ('configuration', 'update')


def ansible_doc(kind, name):
    env = dict(os.environ, ANSIBLE_COLLECTIONS_PATH=os.path.dirname(os.path.dirname(os.path.dirname(COLLECTION))),
               ANSIBLE_NOCOLOR='1')
    done = subprocess.run(['ansible-doc', '-t', kind, '-j', name], env=env,
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise AssertionError('ansible-doc -t %s %s failed: %s' % (kind, name, done.stderr))
    document = json.loads(done.stdout)
    if name not in document:
        raise AssertionError('ansible-doc -t %s %s gave no documentation: %s' % (kind, name, done.stderr))
    return document[name]


class SpecCaught(Exception):
    def __init__(self, argument_spec, kwargs):
        super().__init__('argument spec')
        self.argument_spec = argument_spec
        self.kwargs = kwargs


def argument_spec_of(module_name):
    """The argument spec the module hands to AnsibleModule, caught as
    validate-modules catches it: the module runs until it builds one."""
    import ansible.module_utils.basic as basic

    sys.dont_write_bytecode = True  # nothing written into the source tree

    root = os.path.dirname(os.path.dirname(os.path.dirname(COLLECTION)))
    if root not in sys.path:
        sys.path.insert(0, root)
    path = os.path.join(COLLECTION, 'plugins', 'modules', module_name + '.py')
    spec = importlib.util.spec_from_file_location('trellan_fleet_' + module_name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)

    def catch(*args, **kwargs):
        raise SpecCaught(kwargs.get('argument_spec', args[0] if args else None), kwargs)

    saved = basic.AnsibleModule
    module.AnsibleModule = catch
    try:
        module.main()
    except SpecCaught as caught:
        return caught.argument_spec, caught.kwargs
    finally:
        basic.AnsibleModule = saved
    raise AssertionError('%s built no AnsibleModule' % module_name)


class ModuleDocsTest(unittest.TestCase):

    def test_documented_options_are_the_argument_spec(self):
        for name in MODULES:
            with self.subTest(module=name):
                doc = ansible_doc('module', 'trellan.fleet.' + name)
                options = doc['doc']['options']
                spec, kwargs = argument_spec_of(name)
                self.assertEqual(sorted(options), sorted(spec), 'option names')
                for option, entry in spec.items():
                    documented = options[option]
                    with self.subTest(option=option):
                        self.assertEqual(documented.get('type', 'str'), entry.get('type', 'str'), 'type')
                        self.assertEqual(bool(documented.get('required', False)),
                                         bool(entry.get('required', False)), 'required')
                        self.assertEqual(documented.get('default'), entry.get('default'), 'default')
                        self.assertEqual(documented.get('choices'), entry.get('choices'), 'choices')
                        self.assertEqual(documented.get('elements'), entry.get('elements'), 'elements')
                        self.assertEqual(sorted(documented.get('aliases', [])),
                                         sorted(entry.get('aliases', [])), 'aliases')
                        self.assertTrue(documented.get('description'), 'description')
                # Check mode as the attributes say.
                check_mode = doc['doc']['attributes']['check_mode']['support']
                self.assertEqual(kwargs.get('supports_check_mode', False), check_mode != 'none')

    def test_examples_and_return_blocks(self):
        for name in MODULES:
            with self.subTest(module=name):
                doc = ansible_doc('module', 'trellan.fleet.' + name)
                tasks = yaml.safe_load(doc['examples'])
                self.assertIsInstance(tasks, list)
                self.assertTrue(any('trellan.fleet.' + name in task for task in tasks),
                                'no example uses the module')
                self.assertTrue(doc['return'], 'RETURN')
                for key, value in doc['return'].items():
                    self.assertTrue(value.get('description') and value.get('returned') and value.get('type'),
                                    'RETURN %s' % key)

    def test_inventory_plugin_documentation(self):
        doc = ansible_doc('inventory', 'trellan.fleet.sheet')
        self.assertEqual(doc['doc']['name'], 'sheet')
        self.assertIn('path', doc['doc']['options'])
        self.assertIn('keyed_groups', doc['doc']['options'])  # from the constructed fragment
        example = yaml.safe_load(doc['examples'])
        self.assertEqual(example['plugin'], 'trellan.fleet.sheet')


if __name__ == '__main__':
    parser = argparse.ArgumentParser()
    parser.add_argument('--collection', required=True)
    options, rest = parser.parse_known_args()
    COLLECTION = os.path.abspath(options.collection)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
