"""convoy's inventory reader against hostile inventories, black-box through `convoy hosts`,
and the text it shows on a terminal. Run by CTest with the system's Python:

    /usr/bin/python3 tests/convoy/inventory_test.py [path/to/convoy]
"""

import importlib.machinery
import os
import random
import resource
import subprocess
import sys
import tempfile
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CONVOY = os.environ.get("CONVOY_PROGRAM") or os.path.join(HERE, "..", "..", "convoy", "convoy")

MISSING = "Error: no inventory at {path} (CONVOY_INVENTORY names this file; see the README for an example)\n"

# Nine levels of nine aliases of the level before: 9^9 host entries if walked in full.
ALIAS_BOMB = "g0: &g0 {hosts: {m1: {}}}\n" + "".join(
    f"g{n}: &g{n} {{children: {{" + ", ".join(f"c{n}{i}: *g{n - 1}" for i in range(9)) + "}}\n"
    for n in range(1, 10))

# (name, inventory text or a function that makes the file at `path`, status, stdout,
#  stderr: exact text, or a prefix where it ends in "…")
CASES = [
    ("fifo", lambda path: os.mkfifo(path), 1, "",
     "Warning: ignoring {path}: not a regular file\n" + MISSING),
    ("link to /dev/zero", lambda path: os.symlink("/dev/zero", path), 1, "",
     "Warning: ignoring {path}: not a regular file\n" + MISSING),
    ("folder", lambda path: os.mkdir(path), 1, "",
     "Warning: ignoring {path}: not a regular file\n" + MISSING),
    ("over 1 MiB", "all:\n  hosts:\n    m1: {}\n" + "#" * (1 << 20), 1, "",
     "Warning: ignoring {path}: larger than 1 MiB\n" + MISSING),
    ("dangling link", lambda path: os.symlink(path + ".gone", path), 1, "", MISSING),
    ("not UTF-8", b"all:\n  hosts:\n    m\xff: {}\n", 1, "",
     "Error: cannot read the inventory {path}: not UTF-8 text\n"),
    ("escaped NUL in a value", 'all:\n  hosts:\n    m1: {ansible_host: "gh.local\\0evil"}\n', 1, "",
     "Error: cannot read the inventory {path}: ansible_host of 'm1' holds a control character\n"),
    ("escape in project_dir", 'all:\n  hosts:\n    m1: {project_dir: "/srv/\\e[2J"}\n', 1, "",
     "Error: cannot read the inventory {path}: project_dir of 'm1' holds a control character\n"),
    ("newline in an INI vars value", "[web]\nw1\n[web:vars]\nansible_user=a\\\n", 0, "w1   (login folder)\nweb  group: w1\n", ""),
    ("raw NUL byte", b"all:\n  hosts:\n    m1: {ansible_host: a\x00b}\n", 1, "",
     "Error: cannot read the inventory {path}: …"),
    ("tab is text", 'all:\n  hosts:\n    m1: {project_dir: "/srv/a\\tb"}\n', 0, "m1  /srv/a\tb\n", ""),
    ("key set twice", "all:\n  hosts:\n    m1: {project_dir: /a, project_dir: /b}\n", 0, "m1  /b\n",
     "Warning: {path}: 'project_dir' is set twice; the last value is used\n"),
    ("INI key set twice", "[web]\nw1 project_dir=/a project_dir=/b\n", 0, "w1   /b\nweb  group: w1\n",
     "Warning: {path}: 'project_dir' is set twice; the last value is used\n"),
    ("merge keys are not twice", "all:\n  vars: &v {project_dir: /a}\n  hosts:\n    m1: {<<: *v, project_dir: /b}\n",
     0, "m1  /b\n", ""),
    ("name that is an option", "all:\n  hosts:\n    -oProxyCommand=touch: {}\n", 1, "",
     "Error: cannot read the inventory {path}: -oProxyCommand=touch is not a machine name "
     "(letters, digits, '.', '_', '-', '@' and '+'; no '-' first)\n"),
    ("control character in a group name", "all:\n  children:\n    \"w\\x1b[2J\": {}\n", 1, "",
     "Error: cannot read the inventory {path}: w?[2J is not a group name …"),
    ("port that is not a number", "all:\n  hosts:\n    m1: {ansible_port: '22; touch x'}\n", 1, "",
     "Error: cannot read the inventory {path}: ansible_port of 'm1' must be a port number, not '22; touch x'\n"),
    ("port as a mapping", "all:\n  hosts:\n    m1: {ansible_port: {a: 1}}\n", 1, "",
     "Error: cannot read the inventory {path}: ansible_port of 'm1' must be text, not dict\n"),
    ("open quote in ssh arguments", "all:\n  hosts:\n    m1: {ansible_ssh_common_args: \"-o 'A=b\"}\n", 1, "",
     "Error: cannot read the inventory {path}: ansible_ssh_common_args of 'm1': No closing quotation\n"),
    ("unused keys with anything in them", "all:\n  hosts:\n    m1: {other: \"{{ lookup('pipe', 'touch x') }}\\x07\"}\n",
     0, "m1  (login folder)\n", ""),
    ("alias bomb", ALIAS_BOMB, 1, "",
     "Error: cannot read the inventory {path}: more than 100000 host and group entries\n"),
    ("recursive alias", "all: &a\n  children:\n    x: *a\n", 1, "", "Error: cannot read the inventory {path}: …"),
    ("deep flow nesting", "all: " + "[" * 300000, 1, "", "Error: cannot read the inventory {path}: nested too deeply\n"),
    ("deep block nesting", "all:\n" + "".join(" " * i + f"k{i}:\n" for i in range(1, 1400)), 1, "",
     "Error: cannot read the inventory {path}: nested too deeply\n"),
    ("group that contains itself", "[a:children]\nb\n[b:children]\na\n", 1, "",
     "Error: cannot read the inventory {path}: group 'a' contains itself\n"),
    ("INI line that is not key=value", "[web]\nw1 oops\n", 1, "",
     "Error: cannot read the inventory {path}: line 2: 'oops' is not key=value\n"),
    ("top level a list", "- all\n", 1, "",
     "Error: cannot read the inventory {path}: the top level must be a mapping of groups\n"),
    ("empty file", "", 0, "", ""),
]


class HostileInventories(unittest.TestCase):
    def test_each_ends_with_a_clear_line(self):
        for name, content, status, out, err in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "hosts.yml")
                if callable(content):
                    content(path)
                else:
                    with open(path, "wb") as file:
                        file.write(content if isinstance(content, bytes) else content.encode())
                env = {"PATH": "/usr/bin:/bin", "HOME": folder, "CONVOY_INVENTORY": path}
                # The timeout only keeps a reader that never ends from holding the suite.
                result = subprocess.run([CONVOY, "hosts"], env=env, capture_output=True, timeout=60)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(result.stdout.decode(), out)
                expected = err.format(path=path)
                if expected.endswith("…"):
                    self.assertTrue(result.stderr.decode().startswith(expected[:-1]), result.stderr)
                    self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
                else:
                    self.assertEqual(result.stderr.decode(), expected)
        # Every case together stayed small.
        self.assertLess(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, 50 * 1024)


class FailedOutput(unittest.TestCase):
    """Text that cannot be written is a failure, said in one line; a reader that goes away is not."""

    def test_a_full_disk_fails_the_command(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "hosts.yml")
            with open(path, "w") as file:
                file.write("all:\n  hosts:\n    m1: {}\n")
            env = {"PATH": "/usr/bin:/bin", "HOME": folder, "CONVOY_INVENTORY": path}
            for args in (["--help"], ["hosts"]):
                with self.subTest(args), open("/dev/full", "wb") as full:
                    result = subprocess.run([CONVOY] + args, env=env, stdout=full, stderr=subprocess.PIPE, timeout=60)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr.decode(), "Error: cannot write the output: No space left on device\n")


def load_convoy():
    loader = importlib.machinery.SourceFileLoader("convoy_program", CONVOY)
    module = types.ModuleType(loader.name)
    loader.exec_module(module)
    return module


class ShownText(unittest.TestCase):
    """What reaches a terminal."""

    def test_terminal_text(self):
        shown = load_convoy().shown
        for raw, sgr, expected in [
            (b"plain \xc3\xa9 \xe2\x9c\x93", False, "plain é ✓"),
            (b"a\xffb", False, "a\ufffdb"),
            (b"\x1b[31mred\x1b[0m", True, "\x1b[31mred\x1b[0m"),
            (b"\x1b[31mred\x1b[0m", False, "?[31mred?[0m"),
            (b"\x1b]0;title\x07", True, "?]0;title?"),
            (b"\x1b[2J\x1b[1;31m", True, "?[2J\x1b[1;31m"),
            (b"tab\there\rcr\x7fdel\xc2\x9bcsi", False, "tab\there?cr?del?csi"),
            ("typed \udcff name", False, "typed \ufffd name"),
        ]:
            with self.subTest(raw=raw, sgr=sgr):
                self.assertEqual(shown(raw, sgr), expected)


class RemoteFolder(unittest.TestCase):
    """project_dir reaches the machine's shell as one word: ~ still means the login
    folder, and nothing else in it is expanded."""

    def test_the_shell_reads_back_the_folder(self):
        remote_path = load_convoy().remote_path
        for folder, expected in [
            ("~", "/h"), ("~/", "/h/"), ("~/src/app", "/h/src/app"), ("~/my dir", "/h/my dir"),
            ("/srv/it's $(x) `y` {{ z }}", "/srv/it's $(x) `y` {{ z }}"), ("~not a user", "~not a user"),
            ("-n", "-n"),
        ]:
            with self.subTest(folder):
                result = subprocess.run(["sh", "-c", "printf '%s' " + remote_path(folder)],
                                        env={"HOME": "/h", "PATH": "/usr/bin:/bin"}, capture_output=True, text=True)
                self.assertEqual(result.stdout, expected)


SEEDS = [
    b"all:\n  vars:\n    ansible_user: deploy\n  children:\n    web:\n      hosts:\n"
    b"        web1: {ansible_host: 10.0.0.11, project_dir: /srv/app}\n"
    b"        web2: {ansible_host: 10.0.0.12, ansible_port: 2222}\n  hosts:\n    build: {project_dir: ~/src}\n",
    b"build:2222 ansible_host=b.example project_dir=~/src\n[web]\nweb1 ansible_host=10.0.0.11\n"
    b"[web:vars]\nansible_user='deploy'\n[site:children]\nweb\n",
]
PIECES = [b"[", b"]", b"{", b"}", b":", b": ", b"&a ", b"*a", b"<<: ", b"!!python/object ", b"\"", b"'", b"\\",
          b"\n", b"\t", b"\x00", b"\x1b", b"\xff", b"=", b"#", b";", b"-", b"children", b"hosts", b"vars",
          b"ansible_port: x", b"[a:children]\na\n"]


class Mutations(unittest.TestCase):
    """Mangled inventories: the reader answers with an inventory or one clear failure,
    never another exception, and its warnings are single clean lines."""

    def test_mangled_inventories(self):
        convoy = load_convoy()
        rng = random.Random(20261216)
        for round in range(1500):
            data = bytearray(rng.choice(SEEDS))
            for _ in range(rng.randint(1, 4)):
                at = rng.randrange(len(data) + 1)
                choice = rng.random()
                if choice < 0.5:
                    data[at:at] = rng.choice(PIECES)
                elif choice < 0.8:
                    del data[at:at + rng.randint(1, 8)]
                else:
                    data[at:at] = data[at:at + rng.randint(1, 40)]
            warnings = []
            try:
                inventory = convoy.Inventory("hosts.yml", bytes(data), warnings.append)
            except convoy.Failure as failure:
                self.assertNotIn("\n", str(failure), bytes(data))
                continue
            except Exception as error:  # noqa: BLE001 - any other kind is the fault sought
                self.fail(f"{type(error).__name__}: {error} on {bytes(data)!r}")
            for host in inventory.hosts:
                self.assertRegex(host, convoy.NAME.pattern, bytes(data))
                for value in inventory.vars[host].values():
                    self.assertIsNone(convoy.CONTROL.search(value.replace("\t", " ")), bytes(data))
            for warning in warnings:
                self.assertIsNone(convoy.CONTROL.search(warning), bytes(data))


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        CONVOY = sys.argv.pop(1)
    unittest.main()
