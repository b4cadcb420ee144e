"""The example playbook against localhost, with the real trellan and devices in
network namespaces of the test's own.

ansible-playbook runs inside a namespace with no default route; each device
is a namespace behind its own veth pair, holding its addresses, and the
kernel there answers ping. The updater is a stand-in script in the program
folder that records the device it was started for and exits 0. Nothing
leaves the machine.

  1. The configurations are made from a sheet (--tags configuration); a second
     run changes nothing; check and diff mode show a changed row and write
     nothing.
  2. The waves of updates: the first wave is commissioned; a device that does
     not answer fails the second wave beyond the threshold, so the third wave
     never starts; the retry file names the failed host and none of the third
     wave.
  3. A commissioned device is not updated again unless forced; check mode
     runs nothing.

Exit status 77 (skipped) where namespaces cannot be made, or where trellan
has no --json.
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import traceback

SKIP = 77
PREFIX = 'tra%d' % (os.getpid() % 100000)
CONTROL = PREFIX + 'c'

# name, mode, ip, gateway, site, device; the device namespace of each row
# holds its configuration's address (and its present address when that
# differs), except the dead one, which holds none.
ROWS = [
    ('Hall 1 north', 'S', '10.231.1.2', '10.231.1.1', 'Plant 1', '10.231.1.3'),
    ('Hall 1 süd', 'T', '10.231.2.2', '', 'Plant 1', '10.231.2.2'),
    ('Hall 2', 'S', '10.231.3.2', '10.231.3.1', 'Plant 2', '10.231.3.2'),
    ('Hall 3 (dead)', 'S', '10.231.4.2', '', 'Plant 2', '10.231.4.2'),
    ('Hall 4', 'T', '10.231.5.2', '', 'Plant 3', '10.231.5.2'),
    ('Hall 5', 'S', '10.231.6.2', '', 'Plant 3', '10.231.6.2'),
]
DEAD = 'Hall 3 (dead)'
HOSTS = {'Hall 1 north': 'Hall_1_north', 'Hall 1 süd': 'Hall_1_s_d', 'Hall 2': 'Hall_2',
         'Hall 3 (dead)': 'Hall_3__dead_', 'Hall 4': 'Hall_4', 'Hall 5': 'Hall_5'}

UPDATER = """#!/bin/sh
# Stand-in for the updater: records the device it was started for.
printf '%s\\n' "$1" >> "$(dirname "$0")/updater-calls.txt"
echo updating "$1"
exit 0
"""

RECAP = re.compile(r'^(\S+)\s*:\s*ok=(\d+)\s+changed=(\d+)\s+unreachable=(\d+)\s+failed=(\d+)\s+skipped=(\d+)',
                   re.M)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def ip(*args, check_rc=True):
    done = subprocess.run(['ip'] + list(args), capture_output=True, text=True, check=False)
    if check_rc and done.returncode != 0:
        raise Failure('ip %s: %s' % (' '.join(args), done.stderr.strip()))
    return done


class Network:
    """The control namespace and one namespace per device."""

    def __init__(self):
        self.namespaces = []

    def add_namespace(self, name):
        ip('netns', 'add', name)
        self.namespaces.append(name)
        ip('-n', name, 'link', 'set', 'lo', 'up')

    def build(self):
        self.add_namespace(CONTROL)
        for index, (name, _, address, _, _, device) in enumerate(ROWS, start=1):
            namespace = '%sd%d' % (PREFIX, index)
            self.add_namespace(namespace)
            near, far = '%sa%d' % (PREFIX, index), '%sb%d' % (PREFIX, index)
            ip('link', 'add', near, 'netns', CONTROL, 'type', 'veth', 'peer', 'name', far, 'netns', namespace)
            subnet = address.rsplit('.', 1)[0]
            ip('-n', CONTROL, 'addr', 'add', subnet + '.1/24', 'dev', near)
            if name != DEAD:
                for held in sorted({address, device}):
                    ip('-n', namespace, 'addr', 'add', held + '/24', 'dev', far)
            ip('-n', CONTROL, 'link', 'set', near, 'up')
            ip('-n', namespace, 'link', 'set', far, 'up')
        routes = ip('-n', CONTROL, 'route', 'show', 'default').stdout.strip()
        check(routes == '', 'the control namespace has a default route: ' + routes)

    def remove(self):
        for namespace in reversed(self.namespaces):
            ip('netns', 'del', namespace, check_rc=False)


class Run:
    def __init__(self, options, temp):
        self.trellan = os.path.abspath(options.trellan)
        self.temp = temp
        self.program = os.path.join(temp, 'program')
        self.work = os.path.join(temp, 'run')
        self.sheet = os.path.join(temp, 'fleet.csv')
        self.calls = os.path.join(self.program, 'updater-calls.txt')
        os.makedirs(self.program)
        os.makedirs(self.work)
        updater = os.path.join(self.program, 'TCP_48213_Update.exe')
        with open(updater, 'w', encoding='utf-8') as f:
            f.write(UPDATER)
        os.chmod(updater, 0o755)
        for name in ('commission.yml', 'ansible.cfg'):
            shutil.copy(os.path.join(options.examples, name), self.work)
        self.write_sheet(ROWS)
        # The collection as its README installs it, from the tree.
        collections = os.path.join(temp, 'collections')
        done = subprocess.run(['ansible-galaxy', 'collection', 'install', options.collection,
                               '-p', collections], capture_output=True, text=True, check=False)
        check(done.returncode == 0, 'ansible-galaxy collection install failed: ' + done.stdout + done.stderr)
        self.env = dict(os.environ, ANSIBLE_CONFIG=os.path.join(self.work, 'ansible.cfg'),
                        ANSIBLE_COLLECTIONS_PATH=collections, ANSIBLE_NOCOLOR='1',
                        ANSIBLE_FORCE_COLOR='0', ANSIBLE_PYTHON_INTERPRETER=sys.executable,
                        ANSIBLE_LOCAL_TEMP=os.path.join(temp, 'ansible-local'),
                        ANSIBLE_REMOTE_TEMP=os.path.join(temp, 'ansible-remote'))

    def write_sheet(self, rows):
        with open(self.sheet, 'w', encoding='utf-8', newline='') as f:
            f.write('name;mode;ip;mask;gateway;site;device\r\n')
            for name, mode, address, gateway, site, device in rows:
                f.write(';'.join([name, mode, address, '255.255.255.0', gateway, site, device]) + '\r\n')

    def playbook(self, *args):
        """ansible-playbook commission.yml in the control namespace: (exit
        status, output, recap by host)."""
        command = ['ip', 'netns', 'exec', CONTROL, 'ansible-playbook', 'commission.yml',
                   '-i', self.sheet, '-e', 'trellan_dir=' + self.program,
                   '-e', 'trellan_executable=' + self.trellan, '-e', 'wave_size=2',
                   '-e', 'verify_seconds=5'] + list(args)
        done = subprocess.run(command, cwd=self.work, env=self.env, capture_output=True, text=True,
                              check=False, timeout=300)
        output = done.stdout + done.stderr
        recap = dict((m.group(1), dict(ok=int(m.group(2)), changed=int(m.group(3)), failed=int(m.group(5))))
                     for m in RECAP.finditer(done.stdout))
        print('$ ' + ' '.join(args) + '\n' + output, flush=True)
        return done.returncode, output, recap

    def module(self, name, arguments):
        """One module on localhost with `ansible -m`: (exit status, output)."""
        arguments = dict(arguments, dir=self.program, executable=self.trellan)
        command = ['ip', 'netns', 'exec', CONTROL, 'ansible', 'localhost', '-i', 'localhost,', '-c', 'local',
                   '-m', 'trellan.fleet.' + name, '-a', json.dumps(arguments)]
        done = subprocess.run(command, cwd=self.work, env=self.env, capture_output=True, text=True,
                              check=False, timeout=120)
        print('$ ansible -m %s %s\n%s%s' % (name, arguments, done.stdout, done.stderr), flush=True)
        return done.returncode, done.stdout + done.stderr

    def trellan_json(self, *args):
        done = subprocess.run([self.trellan, '--dir', self.program, '--json'] + list(args),
                              capture_output=True, text=True, check=False)
        return json.loads(done.stdout)

    def updater_calls(self):
        if not os.path.exists(self.calls):
            return []
        with open(self.calls, encoding='utf-8') as f:
            return f.read().split()


def make_configurations(run):
    # What the settings dialog refuses fails the task with its reason, and
    # creates nothing.
    rc, output = run.module('configuration', dict(name='Hall 9', ip='10.231.9.300'))
    failed = re.search(r'^localhost \| FAILED! => (\{.*?^\})', output, re.M | re.S)
    check(rc != 0 and failed and '10.231.9.300' in json.loads(failed.group(1)).get('msg', ''),
          'a wrong address was not refused with its reason')
    check(run.trellan_json('list')['results'] == [], 'a refused configuration was created')

    rc, output, recap = run.playbook('--tags', 'configuration')
    check(rc == 0, 'the configuration run failed')
    check(sorted(recap) == sorted(HOSTS.values()), 'hosts in the recap: %s' % sorted(recap))
    check(all(r['changed'] == 1 for r in recap.values()), 'not every configuration was made: %s' % recap)
    names = [r['name'] for r in run.trellan_json('list')['results']]
    check(sorted(names) == sorted(row[0] for row in ROWS), 'configurations made: %s' % names)
    shown = run.trellan_json('show', 'Hall 1 north')['results'][0]['values']
    check(shown == dict(mode='S', ip='10.231.1.2', mask='255.255.255.0', gateway='10.231.1.1'),
          'Hall 1 north holds %s' % shown)

    files = [os.path.join(run.program, 'PROJECTS', row[0], 'ParGen.xml') for row in ROWS]
    written = [os.stat(f).st_mtime_ns for f in files]
    rc, output, recap = run.playbook('--tags', 'configuration')
    check(rc == 0 and all(r['changed'] == 0 for r in recap.values()),
          'a second run changed something: %s' % recap)
    check([os.stat(f).st_mtime_ns for f in files] == written, 'a second run wrote ParGen.xml')

    # A changed row in check and diff mode: reported, not written.
    changed = [list(row) for row in ROWS]
    changed[2][2] = '10.231.3.9'
    run.write_sheet(changed)
    rc, output, recap = run.playbook('--tags', 'configuration', '--check', '--diff', '--limit', 'Hall_2')
    run.write_sheet(ROWS)
    check(rc == 0 and recap['Hall_2']['changed'] == 1, 'check mode did not report the change: %s' % recap)
    check(re.search(r'^-ip: 10\.231\.3\.2$', output, re.M) and re.search(r'^\+ip: 10\.231\.3\.9$', output, re.M),
          'the diff does not show the address changing')
    shown = run.trellan_json('show', 'Hall 2')['results'][0]['values']
    check(shown['ip'] == '10.231.3.2', 'check mode wrote the configuration: %s' % shown)


def update_in_waves(run):
    rc, output, recap = run.playbook()
    check(rc != 0, 'the run with a dead device succeeded')
    for name in ('Hall 1 north', 'Hall 1 süd', 'Hall 2'):
        host = HOSTS[name]
        check(host in recap and recap[host]['failed'] == 0 and recap[host]['changed'] == 1,
              '%s was not commissioned: %s' % (host, recap.get(host)))
        last = run.trellan_json('journal', name)['results'][-1]
        check(last['verification'] == 'answered', '%s journal: %s' % (name, last))
    check(recap.get(HOSTS[DEAD], {}).get('failed') == 1, 'the dead device did not fail: %s' % recap)
    # The failed task's result still holds its verdict.
    fatal = re.search(r'^fatal: \[%s\]: FAILED! => (\{.*\})$' % re.escape(HOSTS[DEAD]), output, re.M)
    check(fatal and json.loads(fatal.group(1)).get('verdict') == 'failed', 'the failure holds no verdict')
    # The threshold stopped the play: the third wave never started.
    check('Hall_4' not in recap and 'Hall_5' not in recap, 'the third wave ran: %s' % sorted(recap))
    # The updater ran for the answering devices only, at their present addresses.
    check(sorted(run.updater_calls()) == ['10.231.1.3', '10.231.2.2', '10.231.3.2'],
          'updater started for %s' % run.updater_calls())
    with open(os.path.join(run.work, 'commission.retry'), encoding='utf-8') as f:
        retry = f.read().split()
    # The failed host, and the rest of its wave, which Ansible marks failed
    # when it stops there; no host of the wave that never started.
    check(HOSTS[DEAD] in retry and set(retry) <= {HOSTS['Hall 2'], HOSTS[DEAD]},
          'the retry file names %s' % retry)


def idempotent_updates(run):
    before = run.updater_calls()
    rc, output, recap = run.playbook('--limit', 'Hall_1_north,Hall_2')
    check(rc == 0 and all(r['changed'] == 0 for r in recap.values()),
          'a commissioned device was updated again: %s' % recap)
    check(run.updater_calls() == before, 'the updater ran again')

    rc, output, recap = run.playbook('--limit', 'Hall_2', '-e', 'force_update=true')
    check(rc == 0 and recap['Hall_2']['changed'] == 1, 'force did not update: %s' % recap)
    check(run.updater_calls() == before + ['10.231.3.2'], 'forced: updater calls %s' % run.updater_calls())

    rc, output, recap = run.playbook('--limit', 'Hall_4', '--check')
    check(rc == 0 and recap['Hall_4']['changed'] == 1, 'check mode: %s' % recap)
    check(run.updater_calls() == before + ['10.231.3.2'], 'check mode started the updater')
    check(run.trellan_json('journal', 'Hall 4')['results'] == [], 'check mode wrote a journal record')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--collection', required=True)
    parser.add_argument('--examples', required=True)
    parser.add_argument('--trellan', required=True)
    options = parser.parse_args()

    for program in ('ip', 'ansible-playbook', 'ansible-galaxy'):
        if shutil.which(program) is None:
            print('skipped: %s is not installed' % program)
            return SKIP
    probe = PREFIX + 'p'
    made = subprocess.run(['ip', 'netns', 'add', probe], capture_output=True, text=True, check=False)
    if made.returncode != 0:
        print('skipped: no network namespace can be made here: ' + made.stderr.strip())
        return SKIP
    ip('netns', 'del', probe, check_rc=False)

    with tempfile.TemporaryDirectory() as temp:
        listed = subprocess.run([options.trellan, '--dir', temp, '--json', 'list'],
                                capture_output=True, text=True, check=False)
        try:
            json.loads(listed.stdout)
        except ValueError:
            print('skipped: this trellan has no --json')
            return SKIP

    # A test ended from outside (ctest's timeout) still removes its namespaces.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(1))
    network = Network()
    try:
        with tempfile.TemporaryDirectory() as temp:
            network.build()
            run = Run(options, temp)
            for step in (make_configurations, update_in_waves, idempotent_updates):
                print('== ' + step.__name__, flush=True)
                step(run)
    except Failure as failure:
        print('FAILED: %s' % failure)
        return 1
    except Exception:  # pylint: disable=broad-except
        traceback.print_exc()
        return 1
    finally:
        network.remove()
    print('passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
