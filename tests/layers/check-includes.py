#!/usr/bin/env python3
"""Holds every #include of src/, tools/, tests/, bench/ and fuzz/ to the layer table.

Rules:
- Product layers, lowest first; each includes only itself and layers below it. Layers that share
  a rank (media and db; content and lister) do not include each other.
- hostapi/ (the hosts' plugin interfaces) includes nothing of ours; the layers that answer or call
  the host (content, lister, module) and every host side (tools, tests, bench, fuzz) may include it.
- The lister's portable core never includes its window folders (lister/win32/, lister/gtk2/,
  lister/qt5/).
- script/ (the interpreter) includes only itself: its hosts hand it what it must know of the
  system (the calling thread's stack), so it needs no platform/.
- Only src/platform/ and the lister's window folders include OS or GUI headers: a system header
  is either the C or C++ standard library or one of the portable libraries named below.
  Test files that stand in for a foreign library or drive a window from the host's side are
  listed by name (or live in a win32/, gtk2/ or qt5/ folder of tests/).
- tools/modulehost/ (the host side of the module) speaks only hostapi/ and platform/.
- Nothing includes module/: hosts reach the module only through its exports.
- tests/support/ (what the test and benchmark programs share) is for tests/ and bench/ only.

Usage: check-includes.py ROOT          check the tree, list every breach, exit 1 on any
       check-includes.py --self-test   check a made-up tree with known breaches
"""
import os
import re
import sys
import tempfile

LAYER_RANK = {
    "platform": 0, "log": 1, "config": 2, "media": 3, "db": 3, "script": 4,
    "scripthost": 5, "content": 6, "lister": 6, "module": 7,
}
HOSTAPI_USERS = {"content", "lister", "module"}
WINDOW_FOLDERS = ("src/lister/win32/", "src/lister/gtk2/", "src/lister/qt5/")

STD_CXX = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal cstdarg
cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected filesystem
format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator
latch limits list locale map memory memory_resource mutex new numbers numeric optional ostream queue random
ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
stop_token streambuf string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
unordered_map unordered_set utility valarray variant vector version
""".split())
STD_C = set("""
assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h math.h setjmp.h
signal.h stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h stdio.h stdlib.h stdnoreturn.h string.h
tgmath.h threads.h time.h uchar.h wchar.h wctype.h
""".split())
PORTABLE_LIBRARIES = ("gtest/", "gmock/", "benchmark/", "pugixml.hpp", "pugiconfig.hpp")

# Test files allowed OS headers, with the reason.
OS_HEADER_TEST_FILES = {
    # The host's side of a modal message box under Wine: finds, reads and dismisses it; starts
    # host processes and watches them with a time limit; writes over a file another handle holds.
    "tests/module_exports/plugin_fixture.cpp",
    # A stand-in for the MediaInfo library (its own DLL/shared object, not Corvina code).
    "tests/media/mediainfo_double.c",
    # A stand-in for SQLite lacking an entry point.
    "tests/db/sqlite_lacking_exec.c",
    # corvina view: the host's window around the lister's, as the file manager makes it (GTK 2,
    # Win32, and Qt 5 in a module of its own).
    "tools/corvina/cmd_view.cpp",
    "tools/corvina/view_qt5.cpp",
    # A stand-in for MediaInfo that notices calls after its teardown at process end.
    "tests/module_exports/mediainfo_teardown_double.c",
    # Makes the files a host may name that are no regular files: FIFOs, sockets, links.
    "tests/module_exports/host_arguments_test.cpp",
    # A stand-in for MediaInfo whose open hangs until released (its own shared object).
    "tests/content/mediainfo_stuck_double.c",
    # Makes a FIFO among the files of a folder read ahead.
    "tests/content/read_ahead_test.cpp",
    # The benchmark's file system with a round trip: a FUSE passthrough (its own program).
    "bench/content/slow_fs.c",
    # Makes threads with the small stacks a host may give its workers.
    "tests/script/stack_test.cpp",
}

SOURCE_EXTENSIONS = (".h", ".hpp", ".c", ".cc", ".cpp")
SCANNED = ("src", "tools", "tests", "bench", "fuzz")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def is_portable_system_header(name):
    return name in STD_CXX or name in STD_C or name.startswith(PORTABLE_LIBRARIES)


def src_layer(rel):
    """The layer of a path under src/ (its first folder), or None."""
    parts = rel.split("/")
    if len(parts) >= 3 and parts[0] == "src":
        return parts[1]
    return None


def os_headers_allowed(rel):
    if rel.startswith("src/platform/") or rel.startswith(WINDOW_FOLDERS):
        return True
    if rel in OS_HEADER_TEST_FILES:
        return True
    return rel.startswith("tests/") and ("/win32/" in rel or "/gtk2/" in rel or "/qt5/" in rel)


def check_quoted(rel, target, root):
    """Breach text for a quoted include of file rel, or None."""
    folder = os.path.dirname(rel)
    if os.path.isfile(os.path.join(root, folder, target)):
        local = os.path.normpath(os.path.join(folder, target)).replace(os.sep, "/")
        if not local.startswith(folder + "/") and local != folder:
            return "reaches outside its folder: " + target
        return None
    top = target.split("/")[0]
    if top == "modulehost":
        if not os.path.isfile(os.path.join(root, "tools", target)):
            return "names no file: " + target
        if rel.startswith("src/"):
            return "a product layer includes the host side: " + target
        return None
    if top == "support":
        if not os.path.isfile(os.path.join(root, "tests", target)):
            return "names no file: " + target
        if not rel.startswith(("tests/", "bench/")):
            return "only tests and benchmarks include the test support: " + target
        return None
    if not os.path.isfile(os.path.join(root, "src", target)):
        return "names no file: " + target
    if top == "module" and src_layer(rel) != "module":
        return "includes the module (hosts reach it through its exports): " + target
    if rel.startswith("tools/modulehost/") and top not in ("hostapi", "platform", "modulehost"):
        return "the module host speaks only hostapi/ and platform/: " + target
    layer = src_layer(rel)
    if layer is None:
        return None  # tools, tests, bench, fuzz include what they test
    if top == "hostapi":
        if layer != "hostapi" and layer not in HOSTAPI_USERS:
            return "layer %s includes the hosts' interfaces: %s" % (layer, target)
        return None
    if layer == "hostapi":
        return "hostapi includes another layer: " + target
    if top not in LAYER_RANK:
        return "unknown layer: " + target
    if layer == "script" and top != "script":
        return "the interpreter includes another layer: " + target
    if top == layer:
        if layer == "lister" and target.startswith(("lister/win32/", "lister/gtk2/", "lister/qt5/")) \
                and not rel.startswith(WINDOW_FOLDERS):
            return "the lister's core includes a window layer: " + target
        return None
    if LAYER_RANK[top] >= LAYER_RANK[layer]:
        return "layer %s includes layer %s above or beside it: %s" % (layer, top, target)
    return None


def check_tree(root):
    breaches = []
    for top in SCANNED:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if d not in ("corpus",))
            for name in sorted(filenames):
                if not name.endswith(SOURCE_EXTENSIONS):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        kind, target = m.groups()
                        if kind == "<":
                            if not is_portable_system_header(target) and not os_headers_allowed(rel):
                                breaches.append("%s:%d: OS, GUI or foreign header <%s>" % (rel, number, target))
                        else:
                            why = check_quoted(rel, target, root)
                            if why:
                                breaches.append("%s:%d: %s" % (rel, number, why))
    return breaches


def self_test():
    files = {
        "src/platform/platform.h": "#include <windows.h>\n",
        "src/config/xml.h": '#include "platform/platform.h"\n#include <pugixml.hpp>\n#include <cstdint>\n',
        "src/media/media.h": '#include "config/xml.h"\n',
        "src/script/s.cpp": '#include "script/s.h"\n#include "platform/platform.h"\n',  # pure
        "src/script/s.h": "",
        "src/db/db.h": '#include "media/media.h"\n',                        # beside it
        "src/content/a.cpp": '#include "content/a.h"\n#include "hostapi/contplug.h"\n',
        "src/content/a.h": '#include "module/exports.h"\n',                  # above it
        "src/content/b.cpp": "#include <unistd.h>\n",                         # OS header
        "src/config/c.cpp": '#include "hostapi/contplug.h"\n',               # hostapi too low
        "src/hostapi/contplug.h": '#include "platform/platform.h"\n',         # hostapi reaches down
        "src/lister/core.cpp": '#include "lister/gtk2/w.h"\n#include "content/a.h"\n',  # two breaches
        "src/lister/gtk2/w.h": "#include <gtk/gtk.h>\n",
        "src/lister/gtk2/w.cpp": '#include "lister/gtk2/w.h"\n#include "lister/core.h"\n',
        "src/lister/core.h": "",
        "src/module/exports.h": '#include "content/a.h"\n#include "hostapi/contplug.h"\n',
        "tools/modulehost/host.h": '#include "hostapi/contplug.h"\n#include "config/xml.h"\n',  # not hostapi
        "tools/corvina/main.cpp": '#include "modulehost/host.h"\n#include "content/a.h"\n#include "local.h"\n',
        "tools/corvina/local.h": '#include "../modulehost/host.h"\n',          # outside its folder
        "tests/content/t.cpp": '#include <gtest/gtest.h>\n#include "content/a.h"\n#include <dlfcn.h>\n',
        "tests/module_exports/m.cpp": '#include "module/exports.h"\n#include "missing/x.h"\n',
        "tests/lister/win32/w.cpp": "#include <windows.h>\n",
        "tests/support/env.h": "#include <cstdlib>\n",
        "bench/b.cpp": '#include "support/env.h"\n',
        "tools/corvina/env.cpp": '#include "support/env.h"\n',             # not a test
    }
    expected = {
        "src/db/db.h:1", "src/script/s.cpp:2", "src/content/a.h:1", "src/content/b.cpp:1", "src/config/c.cpp:1",
        "src/hostapi/contplug.h:1", "src/lister/core.cpp:1", "src/lister/core.cpp:2",
        "tools/modulehost/host.h:2", "tools/corvina/local.h:1", "tests/content/t.cpp:3",
        "tests/module_exports/m.cpp:1", "tests/module_exports/m.cpp:2", "tools/corvina/env.cpp:1",
    }
    with tempfile.TemporaryDirectory() as root:
        for rel, content in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(content)
        found = {":".join(b.split(":")[:2]) for b in check_tree(root)}
    if found != expected:
        print("missed:", sorted(expected - found))
        print("wrongly reported:", sorted(found - expected))
        return 1
    print("self-test: %d breaches found, as expected" % len(expected))
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    breaches = check_tree(argv[1])
    for b in breaches:
        print(b)
    if breaches:
        print("%d includes break the layer table" % len(breaches))
        return 1
    print("every include keeps to the layer table")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
