#!/usr/bin/env python3
"""corvina-doublecmd on its own: which running Double Commander keeps it from editing a
configuration folder, read from real processes.

Usage: register_test.py SOURCE_DIR
"""
import importlib.machinery
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE_DIR = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else \
    os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TOOL = os.path.join(SOURCE_DIR, "scripts", "corvina-doublecmd")
_loader = importlib.machinery.SourceFileLoader("corvina_doublecmd", TOOL)
_spec = importlib.util.spec_from_loader("corvina_doublecmd", _loader)
dc = importlib.util.module_from_spec(_spec)
_loader.exec_module(dc)

SLEEPER = "import time; time.sleep(60)"


def read(path):
    with open(path, "rb") as f:
        return f.read()


class ConfigDirOption(unittest.TestCase):
    def test_command_lines(self):
        cases = [
            ([], None),
            (["--config-dir=/a"], "/a"),
            (["--config-dir", "/a"], "/a"),
            (["--config=/a"], "/a"),             # any part of the name no other option shares
            (["--fig-d", "/a"], "/a"),
            (["--config-dir='/a'"], "/a"),       # quotes around the value are dropped
            (["--config-dir=/a", "--config-dir=/b"], "/b"),
            (["-C", "/a"], None),                # -C is --client; /a is a folder for the panel
            (["-L", "--config-dir=/a"], None),   # the value of -L
            (["-L/x", "--config-dir=/a"], "/a"),
            (["-tL", "/x", "--config-dir", "/a"], "/a"),
            (["--servername", "--config-dir=/a"], None),
            (["--", "--config-dir=/a"], None),
            (["/home/u/films", "--config-dir=/a"], "/a"),
            (["--config-dir="], None),
            (["--config-dir"], None),
        ]
        for args, want in cases:
            with self.subTest(args=args):
                self.assertEqual(dc.dc_config_dir_option(["doublecmd"] + args), want)


class RunningCheck(unittest.TestCase):
    """Stand-ins for Double Commander: processes named doublecmd with its command line."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="corvina-register-test.")
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            p.kill()
            p.wait()
        shutil.rmtree(self.work)

    def start(self, args, executable=sys.executable, **kw):
        p = subprocess.Popen(args, executable=executable, **kw)
        self.procs.append(p)
        for _ in range(100):  # until the new program's command line is in place
            try:
                with open(f"/proc/{p.pid}/cmdline", "rb") as f:
                    if f.read().split(b"\0")[0] == args[0].encode():
                        return p
            except OSError:
                pass
            time.sleep(0.02)
        self.fail("the stand-in did not start")

    def folder(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        return path

    def fake_dc(self, *args, **kw):
        return self.start(["doublecmd", "-c", SLEEPER] + list(args), **kw)

    def test_only_the_folder_being_edited_counts(self):
        mine, other = self.folder("mine"), self.folder("other")
        os.symlink(mine, os.path.join(self.work, "link"))
        p = self.fake_dc(f"--config-dir={other}")
        self.assertIsNone(dc.running_doublecmd(mine))
        self.assertEqual(dc.running_doublecmd(other), p.pid)
        q = self.fake_dc("--config-dir", os.path.join(self.work, "link"))
        self.assertEqual(dc.running_doublecmd(mine), q.pid)

    def test_default_folder_is_the_users_own(self):
        p = self.fake_dc()
        default = dc.dc_default_config_dir(os.getuid())
        self.assertEqual(dc.running_doublecmd(default), p.pid)
        self.assertIsNone(dc.running_doublecmd(self.folder("elsewhere")))

    def test_portable_program_uses_its_own_folder(self):
        program = self.folder("portable")
        shutil.copy(shutil.which("sleep"), os.path.join(program, "doublecmd"))
        open(os.path.join(program, "doublecmd.inf"), "w").close()
        p = self.start([os.path.join(program, "doublecmd"), "60"], executable=None)
        self.assertEqual(dc.running_doublecmd(program), p.pid)
        self.assertIsNone(dc.running_doublecmd(dc.dc_default_config_dir(os.getuid())))

    def test_relative_folder(self):
        cfg = self.folder("cfg")
        p = self.fake_dc("--config-dir=cfg", cwd=self.work)
        self.assertEqual(dc.running_doublecmd(cfg), p.pid)
        self.assertIsNone(dc.running_doublecmd(self.folder("cfg2")))

    @unittest.skipUnless(os.getuid() == 0, "needs root to start a program as another user")
    def test_other_users_programs_do_not_count(self):
        cfg = self.folder("shared")
        os.chmod(self.work, 0o755)
        # The system's interpreter: one in root's home cannot be run by another user.
        system_python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
        self.fake_dc(f"--config-dir={cfg}", executable=system_python, user="nobody")
        self.assertIsNone(dc.running_doublecmd(cfg))

    def test_register_refuses_while_it_runs_and_force_goes_on(self):
        cfg, plug = self.folder("config"), os.path.join(self.work, "plugin")
        xml = os.path.join(cfg, "doublecmd.xml")
        with open(xml, "wb") as f:
            f.write(b"<doublecmd>\n  <Plugins>\n    <WdxPlugins/>\n  </Plugins>\n</doublecmd>\n")
        src = self.folder("from")
        open(os.path.join(src, "Corvina.wdx"), "w").close()
        p = self.fake_dc(f"--config-dir={cfg}")
        args = [sys.executable, TOOL, "register", "--config-dir", cfg, "--plugin-dir", plug, "--from", src]
        r = subprocess.run(args, capture_output=True, text=True)
        self.assertEqual(r.returncode, 1)
        self.assertIn(f"Double Commander (process {p.pid}) uses {cfg}", r.stderr)
        self.assertNotIn(b"Corvina", read(xml))
        r = subprocess.run(args + ["--force"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b"<Name>Corvina</Name>", read(xml))


if __name__ == "__main__":
    unittest.main()
