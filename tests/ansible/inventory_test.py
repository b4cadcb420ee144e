"""The inventory plugin trellan.fleet.sheet through the real ansible-inventory.

Sheets in each separator, encoding and line ending the console's import
reads; names made safe and kept apart; sites as groups; the connection; the
YAML form with the constructed options; what cannot be read.

Run with the Python that runs Ansible; the collection tree is the argument.
"""

import argparse
import codecs
import json
import os
import subprocess
import sys
import tempfile
import unittest

COLLECTIONS_ROOT = None  # the folder holding ansible_collections/

# The plugin first, as the example's ansible.cfg enables it: otherwise the
# ini plugin reads a CSV file as host names.
ENABLED = 'trellan.fleet.sheet,host_list,script,auto,yaml,ini,toml'


class InventoryTest(unittest.TestCase):

    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.dir = self.temp.name

    def tearDown(self):
        self.temp.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, 'wb') as f:
            f.write(data)
        return path

    def inventory(self, source, fatal=True):
        """ansible-inventory --list of the source: (inventory, stderr)."""
        env = dict(os.environ, ANSIBLE_COLLECTIONS_PATH=COLLECTIONS_ROOT,
                   ANSIBLE_INVENTORY_ENABLED=ENABLED, ANSIBLE_NOCOLOR='1',
                   ANSIBLE_INVENTORY_UNPARSED_FAILED='1' if fatal else '0',
                   ANSIBLE_INVENTORY_ANY_UNPARSED_IS_FAILED='1' if fatal else '0')
        done = subprocess.run(['ansible-inventory', '-i', source, '--list'], env=env, cwd=self.dir,
                              capture_output=True, text=True, check=False)
        if done.returncode != 0:
            return None, done.stderr
        return json.loads(done.stdout), done.stderr

    def hostvars(self, inventory):
        return inventory['_meta']['hostvars']

    def test_every_spelling_of_a_sheet_gives_the_same_hosts(self):
        # The header decides the separator; a comma in a quoted data field or
        # in a quoted column title does not.
        rows = [
            ['name', 'MODE', ' Ip ', 'mask', 'gateway', 'Site', 'device', 'note, free'],
            ['Hall 1, north', 'S', '10.20.1.11', '255.255.255.0', '10.20.1.1', 'Plant 1', '192.168.0.5',
             'says "hi"'],
            ['Hall 1 south', 't', '10.20.1.12', '255.255.255.0', '', 'Plant 1', '', 'two\nlines'],
            ['Halle Süd', '', '', '', '', '', '', ''],
        ]

        def field(text, separator):
            if any(c in text for c in (separator, '"', '\n', ',')):
                return '"' + text.replace('"', '""') + '"'
            return text

        def sheet(separator, newline):
            return ''.join(separator.join(field(f, separator) for f in row) + newline for row in rows)

        spellings = {
            'comma.csv': sheet(',', '\n').encode('utf-8'),
            'semicolon-bom-crlf.csv': codecs.BOM_UTF8 + sheet(';', '\r\n').encode('utf-8'),
            'tab-utf16le.tsv': codecs.BOM_UTF16_LE + sheet('\t', '\r\n').encode('utf-16-le'),
            'semicolon-utf16be.txt': codecs.BOM_UTF16_BE + sheet(';', '\n').encode('utf-16-be'),
        }
        expected = {
            'Hall_1__north': dict(configuration='Hall 1, north', mode='S', ip='10.20.1.11',
                                  mask='255.255.255.0', gateway='10.20.1.1', site='Plant 1',
                                  device='192.168.0.5', ansible_connection='local'),
            'Hall_1_south': dict(configuration='Hall 1 south', mode='t', ip='10.20.1.12',
                                 mask='255.255.255.0', gateway='', site='Plant 1', device='',
                                 ansible_connection='local'),
            'Halle_S_d': dict(configuration='Halle Süd', mode='', ip='', mask='', gateway='', site='',
                              device='', ansible_connection='local'),
        }
        for name, data in spellings.items():
            with self.subTest(sheet=name):
                inventory, stderr = self.inventory(self.write(name, data))
                self.assertIsNotNone(inventory, stderr)
                hostvars = self.hostvars(inventory)
                # The column "note, free" is no variable name: left out.
                self.assertEqual(hostvars, expected)
                self.assertEqual(inventory['Plant_1']['hosts'], ['Hall_1__north', 'Hall_1_south'])
                self.assertEqual(inventory['ungrouped']['hosts'], ['Halle_S_d'])

    def test_names_kept_apart_rows_left_out_and_the_connection(self):
        sheet = self.write('fleet.csv', (
            'name;ip;site;ansible_connection;Extra\n'
            'Hall 1;10.0.0.1;2nd site;;a\n'
            'Hall_1;10.0.0.2;2nd site;ssh;b\n'
            '"Hall?1";10.0.0.3;Nord-Ost;;\n'
            ';;;;\n'
            '\n'
            ';10.0.0.9;x;;\n'
            'Hall_1_2;10.0.0.4;;;\n'
        ).encode('utf-8'))
        inventory, stderr = self.inventory(sheet)
        self.assertIsNotNone(inventory, stderr)
        hostvars = self.hostvars(inventory)
        self.assertEqual(sorted(hostvars), ['Hall_1', 'Hall_1_2', 'Hall_1_2_2', 'Hall_1_3'])
        self.assertEqual(hostvars['Hall_1']['configuration'], 'Hall 1')
        self.assertEqual(hostvars['Hall_1_2']['configuration'], 'Hall_1')
        self.assertEqual(hostvars['Hall_1_3']['configuration'], 'Hall?1')
        self.assertEqual(hostvars['Hall_1_2_2']['configuration'], 'Hall_1_2')
        self.assertEqual(hostvars['Hall_1']['extra'], 'a')
        # The sheet's own connection column decides, even when empty.
        self.assertEqual(hostvars['Hall_1_2']['ansible_connection'], 'ssh')
        self.assertEqual(hostvars['Hall_1']['ansible_connection'], '')
        self.assertEqual(sorted(inventory['_2nd_site']['hosts']), ['Hall_1', 'Hall_1_2'])
        self.assertEqual(inventory['Nord_Ost']['hosts'], ['Hall_1_3'])
        self.assertIn('line 7: the row has no name', ' '.join(stderr.split()))

    def test_yaml_source_with_constructed_groups(self):
        os.mkdir(os.path.join(self.dir, 'sheets'))
        self.write('sheets/plant.csv', b'name,mode,ip\nA,S,10.0.0.1\nB,T,10.0.0.2\n')
        source = self.write('plant.sheet.yml', (
            'plugin: trellan.fleet.sheet\n'
            'path: sheets/plant.csv\n'
            'connection: ""\n'
            'keyed_groups:\n'
            '  - key: mode\n'
            '    prefix: mode\n'
            'compose:\n'
            '  ansible_host: ip\n').encode('utf-8'))
        inventory, stderr = self.inventory(source)
        self.assertIsNotNone(inventory, stderr)
        hostvars = self.hostvars(inventory)
        self.assertEqual(inventory['mode_S']['hosts'], ['A'])
        self.assertEqual(inventory['mode_T']['hosts'], ['B'])
        self.assertEqual(hostvars['B']['ansible_host'], '10.0.0.2')
        self.assertNotIn('ansible_connection', hostvars['A'])

    def test_other_sources_are_left_to_their_plugins(self):
        # An ini inventory, a CSV that is no sheet and another plugin's YAML:
        # not taken by the plugin although it comes first.
        ini = self.write('hosts.ini', b'[plant]\nrepeater-1 ansible_connection=local\n')
        inventory, stderr = self.inventory(ini)
        self.assertIsNotNone(inventory, stderr)
        self.assertEqual(inventory['plant']['hosts'], ['repeater-1'])
        other_yaml = self.write('other.yml', b'plugin: constructed\n')
        inventory, stderr = self.inventory(self.write('other.csv', b'host,ip\na,1\n'))
        self.assertIsNotNone(inventory, stderr)
        self.assertEqual(inventory['ungrouped']['hosts'], ['host,ip', 'a,1'])  # as ini reads it
        inventory, stderr = self.inventory(other_yaml, fatal=False)
        self.assertNotIn('trellan', stderr)

    def test_sheets_that_cannot_be_read(self):
        cases = {
            'no name column': (b'plugin: trellan.fleet.sheet\npath: noname.csv\n',
                               'noname.csv', b'mode,ip\nS,10.0.0.1\n', 'no "name" column'),
            'missing': (b'plugin: trellan.fleet.sheet\npath: nowhere.csv\n', None, None, 'nowhere.csv'),
        }
        for case, (yaml_text, sheet, data, message) in cases.items():
            with self.subTest(case=case):
                if sheet:
                    self.write(sheet, data)
                inventory, stderr = self.inventory(self.write('s.yml', yaml_text))
                self.assertIsNone(inventory)
                self.assertIn(message, stderr)
        # Not UTF-8 and no byte-order mark: Windows-1252, as the import reads it.
        inventory, stderr = self.inventory(self.write('ansi.csv', b'name;site\nHalle S\xfcd;Stra\xdfe \x80\n'))
        self.assertIsNotNone(inventory, stderr)
        self.assertEqual(self.hostvars(inventory)['Halle_S_d']['configuration'], 'Halle Süd')
        self.assertEqual(self.hostvars(inventory)['Halle_S_d']['site'], 'Straße €')
        # A quote never closed: the rows before it are read, with a warning.
        inventory, stderr = self.inventory(self.write('torn.csv', b'name\nA\n"B\nC\n'))
        self.assertIsNotNone(inventory, stderr)
        self.assertEqual(sorted(self.hostvars(inventory)), ['A'])
        self.assertIn('line 3', stderr)


if __name__ == '__main__':
    parser = argparse.ArgumentParser()
    parser.add_argument('--collection', required=True)
    options, rest = parser.parse_known_args()
    COLLECTIONS_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(options.collection))))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
