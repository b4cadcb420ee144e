"""ansible-test sanity for the collection, offline.

ansible-test runs only inside a path ending in ansible_collections/NS/NAME,
and writes its output inside the collection: the collection is copied to a
temporary tree of that shape first. The tests that install their
requirements from the network are skipped by name (the collection's README
lists them); the module documentation they would check is checked by
docs_test.py instead.

Two of them, pep8 and yamllint, are then run as ansible-test runs them (its
settings, its linter script) with the Debian packages pycodestyle and
yamllint in place of the downloaded ones.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

# Each creates a virtual environment and installs its pinned requirements
# (pip, then packages) from the network. pep8 and yamllint run below.
NEEDS_DOWNLOADS = ('ansible-doc', 'changelog', 'import', 'pep8', 'pylint',
                   'runtime-metadata', 'validate-modules', 'yamllint')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--collection', required=True)
    parser.add_argument('--python', default='3.11')
    options = parser.parse_args()
    if shutil.which('ansible-test') is None:
        print('ansible-test is not installed')
        return 77
    with tempfile.TemporaryDirectory() as temp:
        copy = os.path.join(temp, 'ansible_collections', 'trellan', 'fleet')
        shutil.copytree(options.collection, copy,
                        ignore=shutil.ignore_patterns('tests/output', '__pycache__', '*.tar.gz'))
        command = ['ansible-test', 'sanity', '--python', options.python, '--color', 'no']
        for test in NEEDS_DOWNLOADS:
            command += ['--skip-test', test]
        print(' '.join(command), flush=True)
        status = subprocess.run(command, cwd=copy, check=False).returncode
        for test in (pep8, yamllint):
            status = test(copy) or status
        return status


def sources(root, extensions):
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in ('tests', '__pycache__')]
        found += [os.path.relpath(os.path.join(folder, f), root) for f in files if f.endswith(extensions)]
    return sorted(found)


def ansible_test_data():
    import ansible_test
    return os.path.join(os.path.dirname(ansible_test.__file__), '_util', 'controller', 'sanity')


def pep8(root):
    """pycodestyle with ansible-test's pep8 settings."""
    with open(os.path.join(ansible_test_data(), 'pep8', 'current-ignore.txt'), encoding='utf-8') as f:
        ignore = ','.join(f.read().split())
    command = [sys.executable, '-m', 'pycodestyle', '--max-line-length', '160', '--config', '/dev/null',
               '--ignore', ignore] + sources(root, ('.py',))
    print('pep8: ' + ' '.join(command[1:6]) + ' ...', flush=True)
    return subprocess.run(command, cwd=root, check=False).returncode


def yamllint(root):
    """ansible-test's yamllint script: the YAML files and the documentation
    blocks of the plugins."""
    script = os.path.join(ansible_test_data(), 'yamllint', 'yamllinter.py')
    done = subprocess.run([sys.executable, script] + sources(root, ('.yml', '.yaml', '.py')), cwd=root,
                          capture_output=True, text=True, check=False)
    print('yamllint: ' + script, flush=True)
    if done.returncode != 0:
        print(done.stdout + done.stderr)
        return 1
    messages = json.loads(done.stdout)['messages']
    for m in messages:
        print('%s:%s:%s: %s (%s)' % (m['path'], m['line'], m['column'], m['message'], m['code']))
    return 1 if messages else 0


if __name__ == '__main__':
    sys.exit(main())
