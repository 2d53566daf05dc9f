#!/usr/bin/env python3
"""corvina-doublecmd on its own: the columns set it adds to and removes from Double Commander
1.0.10's own doublecmd.xml (and the forms other files take), and which running Double Commander
keeps it from editing a configuration folder, read from real processes.

Usage: register_test.py SOURCE_DIR
"""
import importlib.machinery
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

SOURCE_DIR = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else \
    os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TOOL = os.path.join(SOURCE_DIR, "scripts", "corvina-doublecmd")
_loader = importlib.machinery.SourceFileLoader("corvina_doublecmd", TOOL)
_spec = importlib.util.spec_from_loader("corvina_doublecmd", _loader)
dc = importlib.util.module_from_spec(_spec)
_loader.exec_module(dc)

SLEEPER = "import time; time.sleep(60)"
REAL_CONFIG = os.path.join(SOURCE_DIR, "tests", "package", "doublecmd-1.0.10.xml")
SAMPLE = os.path.join(SOURCE_DIR, "dist", "Corvina.Sample.xml")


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


class ColumnsSet(unittest.TestCase):
    """register and unregister through the command, on a configuration folder of their own."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="corvina-columns-test.")
        self.cfg = os.path.join(self.work, "config")
        self.src = os.path.join(self.work, "from")
        os.makedirs(self.cfg)
        os.makedirs(self.src)
        open(os.path.join(self.src, "Corvina.wdx"), "w").close()
        self.xml = os.path.join(self.cfg, "doublecmd.xml")

    def tearDown(self):
        shutil.rmtree(self.work)

    def run_tool(self, action):
        r = subprocess.run([sys.executable, TOOL, action, "--config-dir", self.cfg, "--plugin-dir",
                            os.path.join(self.work, "plugin"), "--from", self.src], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def sets(self):
        return ET.parse(self.xml).getroot().findall("./ColumnsSets/ColumnsSet")

    def corvina_set(self):
        found = [c for c in self.sets() if c.findtext("Name") == "Corvina"]
        self.assertEqual(len(found), 1)
        return found[0]

    def test_round_trip_in_every_form_of_the_file(self):
        real = read(REAL_CONFIG)
        # (file, whether unregister gives back its bytes: an empty <Plugins/> it opened stays open)
        cases = {
            "Double Commander's own file": (real, True),
            "the same with CRLF line ends": (real.replace(b"\n", b"\r\n"), True),
            "no ColumnsSets": (b"<doublecmd>\n  <Plugins>\n    <WdxPlugins/>\n  </Plugins>\n</doublecmd>\n", True),
            "an empty ColumnsSets and Plugins":
                (b'<doublecmd>\n  <ColumnsSets DefaultTitleHash="0"/>\n  <Plugins/>\n</doublecmd>\n', False),
        }
        for name, (before, same_bytes) in cases.items():
            with self.subTest(name):
                with open(self.xml, "wb") as f:
                    f.write(before)
                self.assertIn("added the columns set Corvina", self.run_tool("register"))
                after = read(self.xml)
                if b"\r\n" in before:
                    self.assertNotIn(b"\n", after.replace(b"\r\n", b""))
                names = [c.findtext("Name") for c in self.sets()]
                # A file without a set gets Double Commander's own first: a panel whose set is
                # missing shows the first one there is.
                self.assertEqual(names, ["Default", "Corvina"])
                self.assertEqual(b"DefaultTitleHash" in after, b"DefaultTitleHash" in before)
                self.assertIn("kept the columns set Corvina", self.run_tool("register"))
                self.assertEqual(read(self.xml), after)
                self.assertIn("removed the columns set Corvina", self.run_tool("unregister"))
                if same_bytes:
                    self.assertEqual(read(self.xml), before)
                else:
                    self.assertNotIn(b"Corvina", read(self.xml))
                    self.assertIn(b'<ColumnsSets DefaultTitleHash="0"/>', read(self.xml))

    def test_set_reads_as_double_commander_reads_it(self):
        shutil.copy(REAL_CONFIG, self.xml)
        self.run_tool("register")
        cs = self.corvina_set()
        self.assertEqual(cs.findtext("FileSystem"), "<General>")  # the header menu lists only these
        self.assertEqual(cs.findtext("CustomView"), "False")
        columns = cs.findall("./Columns/Column")
        titles = [c.findtext("Title") for c in columns]
        self.assertEqual(titles[:4], ["Name", "Ext", "Size", "Date"])
        default = [c.findtext("FuncString") for c in self.sets()[0].findall("./Columns/Column")]
        self.assertEqual([c.findtext("FuncString") for c in columns[:4]], default[:4])
        # Every plugin column names a field, and a unit where it has units, of the sample.
        sample = ET.parse(SAMPLE).getroot().find("columns")
        fields = {c.get("name"): [u.get("name") for u in c.findall("unit")] for c in sample.findall("column")}
        for c in columns[4:]:
            m = re.fullmatch(r"\[Plugin\(Corvina\)\.([^{]+)\{([^}]*)\}\]", c.findtext("FuncString"))
            self.assertIsNotNone(m, c.findtext("FuncString"))
            self.assertIn(m.group(1), fields)
            self.assertEqual(m.group(2) in fields[m.group(1)], bool(fields[m.group(1)]), m.group(0))
            # The title fits at Double Commander's default font (10 points, about 7 pixels a letter).
            self.assertGreaterEqual(int(c.findtext("Width")), 7 * len(c.findtext("Title")) + 10)
            self.assertIn(c.findtext("Align"), ("0", "1", "2"))
        self.assertEqual([m for m in titles[4:] if m not in ("Video codec", "Audio codec")],
                         ["Duration", "Resolution", "Title", "Artist"])

    def test_a_set_of_that_name_is_kept_and_removed_with_a_word_on_panels_using_it(self):
        text = read(REAL_CONFIG).decode()
        # The user's own set of that name (Double Commander matches set names ignoring case),
        # chosen in the left panel.
        text = text.replace("<ColumnsSet>Default</ColumnsSet>", "<ColumnsSet>CORVINA</ColumnsSet>", 1)
        text = text.replace("  </ColumnsSets>", "    <ColumnsSet>\n      <Name>corvina</Name>\n    </ColumnsSet>\n"
                                                "  </ColumnsSets>")
        with open(self.xml, "w") as f:
            f.write(text)
        self.assertIn("kept the columns set Corvina", self.run_tool("register"))
        self.assertEqual([c.findtext("Name") for c in self.sets()], ["Default", "corvina"])
        out = self.run_tool("unregister")
        self.assertIn("the left panel (/usr/lib/doublecmd/) still uses the columns set Corvina: Double Commander "
                      "shows its first columns set (Default) there", out)
        self.assertEqual([c.findtext("Name") for c in self.sets()], ["Default"])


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
