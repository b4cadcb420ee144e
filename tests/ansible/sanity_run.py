"""ansible-test sanity for the collection, offline.

ansible-test runs only inside a path ending in ansible_collections/NS/NAME,
and writes its output inside the collection: the collection is copied to a
temporary tree of that shape first. The tests that install their
requirements from the network are skipped by name (the collection's README
lists them); the module documentation they would check is checked by
docs_test.py instead.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# Each creates a virtual environment and installs its pinned requirements
# (pip, then packages) from the network.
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
        return subprocess.run(command, cwd=copy, check=False).returncode


if __name__ == '__main__':
    sys.exit(main())
