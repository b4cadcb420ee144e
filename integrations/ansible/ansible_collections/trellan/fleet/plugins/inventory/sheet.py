# -*- coding: utf-8 -*-
# The hosts of a sheet of configurations, the sheet the console program
# `trellan import` reads: one host per row.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
name: sheet
short_description: One host per row of a sheet of repeater configurations
description:
  - Reads the sheet that C(trellan import) reads - a header row naming the columns
    C(name), C(mode), C(ip), C(mask) and C(gateway), in any order and any case - with
    the optional columns C(site) and C(device), and yields one host per row.
  - The separator is judged from the header row as C(trellan import) judges it - the
    one of C(,), C(;) and tab that the header row holds most often outside quotes,
    a comma when none is more frequent. Fields are quoted as RFC 4180 says (separators,
    quotes and line breaks inside quotes). The file is UTF-8 with or without a
    byte-order mark, or UTF-16 with a byte-order mark; a file without a mark that is
    not UTF-8 is read as Windows-1252, as C(trellan import) reads it on Linux.
  - The host's name is a safe form of the configuration's name, each character other
    than an ASCII letter, a digit, C(-), C(_) and C(.) replaced by C(_); where two rows
    would give the same host name, the later one gets C(_2), C(_3) and so on.
  - The configuration's name, exactly as written, is the host variable
    C(configuration). Every other column whose header is a valid variable name gives
    the host a variable of that name (lower case) with the row's value, empty where
    the row has none; so C(mode), C(ip), C(mask), C(gateway), C(site) and C(device).
  - A row with a C(site) belongs to the group of that site (the site's name with each
    character other than an ASCII letter, a digit and C(_) replaced by C(_), and C(_)
    before a leading digit).
  - Each host gets C(ansible_connection) (option I(connection), C(local) by default)
    unless the sheet has a column of that name; host_vars files still override it.
  - Rows whose fields are all empty are left out; a row without a name is left out with
    a warning.
  - The source is either the sheet itself (C(-i fleet.csv), with this plugin enabled; the
    file name ends in C(.csv), C(.tsv) or C(.txt) and its header row has a C(name)
    column), or a YAML file whose C(plugin) is C(trellan.fleet.sheet) and whose C(path)
    names the sheet.
version_added: 1.0.0
author:
  - Trellan developers
extends_documentation_fragment:
  - constructed
options:
  plugin:
    description: The name of this plugin, in a YAML inventory file.
    type: str
    required: true
    choices: [trellan.fleet.sheet]
  path:
    description:
      - The sheet, in a YAML inventory file; a relative path is taken from the YAML
        file's folder.
    type: path
    required: true
  connection:
    description:
      - The C(ansible_connection) each host gets, unless the sheet has that column; an
        empty text gives none.
    type: str
    default: local
'''

EXAMPLES = r'''
# fleet.csv, given directly: ansible-inventory -i fleet.csv --graph
# (ansible.cfg: [inventory] enable_plugins = trellan.fleet.sheet, ...)
#
#   name;mode;ip;mask;gateway;site;device
#   Hall 1 north;S;10.20.1.11;255.255.255.0;10.20.1.1;Plant 1;192.168.0.5
#   Hall 1 south;T;10.20.1.12;255.255.255.0;;Plant 1;192.168.0.5

# fleet.sheet.yml, naming the sheet and grouping by mode too:
plugin: trellan.fleet.sheet
path: fleet.csv
keyed_groups:
  - key: mode
    prefix: mode
'''

import codecs
import os
import re

from ansible.errors import AnsibleParserError
from ansible.module_utils.common.text.converters import to_native, to_text
from ansible.plugins.inventory import BaseInventoryPlugin, Constructable

# The columns trellan import reads, and the ones this plugin adds.
SHEET_COLUMNS = ('name', 'mode', 'ip', 'mask', 'gateway')
EXTRA_COLUMNS = ('site', 'device')
SHEET_SUFFIXES = ('.csv', '.tsv', '.txt')
YAML_SUFFIXES = ('.yml', '.yaml')

UNSAFE_HOST_CHARACTERS = re.compile(r'[^A-Za-z0-9._-]')
UNSAFE_GROUP_CHARACTERS = re.compile(r'[^A-Za-z0-9_]')
VARIABLE_NAME = re.compile(r'^[a-z_][a-z0-9_]*$')


def c1_control(error):
    """A byte that Windows-1252 leaves undefined stands for the C1 control
    of its value, as Windows reads it."""
    return (u''.join(chr(b) for b in bytearray(error.object[error.start:error.end])), error.end)


codecs.register_error('trellan_c1_control', c1_control)


def decode_sheet(data):
    """The sheet's text as the console's import reads it: UTF-8 after a UTF-8
    byte-order mark, UTF-16 after a UTF-16 one; without a mark UTF-8, or
    Windows-1252 where the bytes are not UTF-8."""
    if data.startswith(codecs.BOM_UTF8):
        return data[len(codecs.BOM_UTF8):].decode('utf-8', 'replace')
    if data.startswith(codecs.BOM_UTF16_LE) or data.startswith(codecs.BOM_UTF16_BE):
        return data.decode('utf-16', 'replace')
    try:
        return data.decode('utf-8')
    except UnicodeDecodeError:
        return data.decode('cp1252', 'trellan_c1_control')


def sheet_separator(text):
    """The separator the header row uses: the most frequent of ',', ';' and
    tab outside quotes, ',' where none is more frequent than it."""
    counts = {',': 0, ';': 0, '\t': 0}
    quoted = False
    for c in text:
        if c == '"':
            quoted = not quoted
        elif not quoted and c in '\r\n':
            break
        elif not quoted and c in counts:
            counts[c] += 1
    best = ','
    for c in (';', '\t'):
        if counts[c] > counts[best]:
            best = c
    return best


def parse_sheet(text, separator):
    """Records as (line, fields), RFC 4180: a quote opens a quoted field only
    at its start, doubled quotes inside stand for one, records end with CR LF,
    LF or CR, blank lines are no records. Gives (records, torn) where torn is
    the line of a record cut off by a quote never closed."""
    records = []
    fields = []
    field = []
    quoted = False
    begun = False
    line = 1
    record_line = 1
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if quoted:
            if c == '"':
                if i + 1 < n and text[i + 1] == '"':
                    field.append('"')
                    i += 1
                else:
                    quoted = False
            else:
                if c == '\n':
                    line += 1
                field.append(c)
            i += 1
            continue
        if c in '\r\n':
            if c == '\r' and i + 1 < n and text[i + 1] == '\n':
                i += 1
            fields.append(''.join(field))
            if begun or len(fields) > 1 or fields[0]:
                records.append((record_line, fields))
            fields, field, begun = [], [], False
            line += 1
            record_line = line
            i += 1
            continue
        if not begun:
            record_line = line
        begun = True
        if c == '"' and not field:
            quoted = True
        elif c == separator:
            fields.append(''.join(field))
            field = []
        else:
            field.append(c)
        i += 1
    if quoted:
        return records, record_line
    if begun or field or fields:
        fields.append(''.join(field))
        records.append((record_line, fields))
    return records, None


def safe_host_name(name):
    return UNSAFE_HOST_CHARACTERS.sub('_', name)


def safe_group_name(site):
    group = UNSAFE_GROUP_CHARACTERS.sub('_', site.strip())
    if group and group[0].isdigit():
        group = '_' + group
    return group


def header_columns(header):
    """Which variable each column of the header row gives: its index for each
    lower-case name; the first of equal names wins."""
    columns = {}
    for index, title in enumerate(header):
        key = title.strip().lower()
        if key not in columns and (key in SHEET_COLUMNS or VARIABLE_NAME.match(key)):
            columns[key] = index
    return columns


def read_rows(text):
    """The sheet's rows as (line, values) with every column's value; raises
    ValueError for a sheet that cannot be read."""
    records, torn = parse_sheet(text, sheet_separator(text))
    if not records:
        raise ValueError('the sheet has no header row')
    columns = header_columns(records[0][1])
    if 'name' not in columns:
        raise ValueError('the header row has no "name" column')
    rows = []
    for line, fields in records[1:]:
        if all(not f.strip() for f in fields):
            continue
        values = dict((key, fields[index] if index < len(fields) else '')
                      for key, index in columns.items())
        rows.append((line, values))
    return rows, torn


class InventoryModule(BaseInventoryPlugin, Constructable):

    NAME = 'trellan.fleet.sheet'

    def verify_file(self, path):
        if not super(InventoryModule, self).verify_file(path):
            return False
        lower = path.lower()
        if lower.endswith(YAML_SUFFIXES):
            return self._names_this_plugin(path)
        if lower.endswith(SHEET_SUFFIXES):
            return self._has_name_column(path)
        return False

    @staticmethod
    def _names_this_plugin(path):
        try:
            with open(path, 'rb') as f:
                head = to_text(f.read(65536), errors='surrogate_or_replace')
        except (IOError, OSError):
            return False
        return re.search(r'^plugin:\s*["\']?trellan\.fleet\.sheet["\']?\s*$', head, re.M) is not None

    @staticmethod
    def _has_name_column(path):
        try:
            with open(path, 'rb') as f:
                text = decode_sheet(f.read())
        except (IOError, OSError, UnicodeError):
            return False
        records, dummy = parse_sheet(text, sheet_separator(text))
        return bool(records) and 'name' in header_columns(records[0][1])

    def parse(self, inventory, loader, path, cache=True):
        super(InventoryModule, self).parse(inventory, loader, path, cache)
        if path.lower().endswith(YAML_SUFFIXES):
            self._read_config_data(path)
            sheet = self.get_option('path')
            if not os.path.isabs(sheet):
                sheet = os.path.join(os.path.dirname(path), sheet)
        else:
            # The sheet itself: the options take their defaults.
            self._consume_options({'plugin': self.NAME, 'path': path})
            sheet = path

        try:
            with open(sheet, 'rb') as f:
                rows, torn = read_rows(decode_sheet(f.read()))
        except (IOError, OSError) as e:
            raise AnsibleParserError('cannot read the sheet %s: %s' % (sheet, to_native(e)))
        except (UnicodeError, ValueError) as e:
            raise AnsibleParserError('%s: %s' % (sheet, to_native(e)))
        if torn is not None:
            self.display.warning('%s: line %d: a quote is never closed; the rows from there on are left out'
                                 % (sheet, torn))

        connection = self.get_option('connection')
        strict = self.get_option('strict')
        taken = set(self.inventory.hosts)
        for line, values in rows:
            name = values['name']
            if not name.strip():
                self.display.warning('%s: line %d: the row has no name and is left out' % (sheet, line))
                continue
            host = safe_host_name(name)
            number = 1
            while host in taken:
                number += 1
                host = '%s_%d' % (safe_host_name(name), number)
            taken.add(host)

            self.inventory.add_host(host)
            variables = dict(configuration=name)
            for key, value in values.items():
                if key != 'name':
                    variables[key] = value
            if connection and 'ansible_connection' not in values:
                variables['ansible_connection'] = connection
            for key, value in variables.items():
                self.inventory.set_variable(host, key, value)
            group = safe_group_name(values.get('site', ''))
            if group:
                self.inventory.add_group(group)
                self.inventory.add_child(group, host)

            self._set_composite_vars(self.get_option('compose'), variables, host, strict=strict)
            self._add_host_to_composed_groups(self.get_option('groups'), variables, host, strict=strict)
            self._add_host_to_keyed_groups(self.get_option('keyed_groups'), variables, host, strict=strict)
