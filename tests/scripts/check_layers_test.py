#!/usr/bin/env python3
"""Runs scripts/check-layers over small trees of its own: a clean tree passes, and each way of
breaking the layers is refused."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "check-layers")


def lines(n):
    return "".join(f"int v{i};\n" for i in range(n))


# records/ sits below home/ in the layer order.
BASE = {
    "records/record.h": "#pragma once\n#include <string>\n#include \"platform/core/log.h\"\n",
    "records/record.cpp": "#include \"records/record.h\"\n#include \"record.h\"\n",
    "platform/core/log.h": "#pragma once\n",
    "home/home_view_controller.h": "#pragma once\n#include \"records/record.h\"\n",
    "home/home_view_controller.cpp": "#include \"home_view_controller.h\"\n"
                                     "#include \"../records/record.h\"\n",
    "tests/records/fixture.h": "#pragma once\n#include \"home/home_view_controller.h\"\n",
}


class CheckLayersTest(unittest.TestCase):
    def check(self, extra):
        with tempfile.TemporaryDirectory(prefix=f"check_layers_{os.getpid()}_") as root:
            for rel, text in {**BASE, **extra}.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            run = subprocess.run([sys.executable, CHECKER, "--root", root], capture_output=True,
                                 text=True, timeout=60)
            return run.returncode, run.stdout + run.stderr

    def test_a_clean_tree_passes(self):
        status, out = self.check({})
        self.assertEqual(status, 0, out)

    def test_each_breach_is_refused(self):
        cases = [
            ("a quoted path from the root",
             {"records/a.cpp": "#include \"home/home_view_controller.h\"\n"},
             "records/a -> home/home_view_controller"),
            ("a quoted path with ..",
             {"records/a.cpp": "#include \"../home/home_view_controller.h\"\n"},
             "records/a -> home/home_view_controller"),
            ("a quoted path with .. that comes back",
             {"records/a.cpp": "#include \"../records/../home/home_view_controller.h\"\n"},
             "records/a -> home/home_view_controller"),
            ("an angle-bracket include of the tree's header",
             {"records/a.cpp": "#include <home/home_view_controller.h>\n"},
             "records/a -> home/home_view_controller"),
            ("a name beside the including file",
             {"home/sub.h": "#pragma once\n",
              "records/sub.cpp": "#include \"../home/sub.h\"\n"},
             "records/sub -> home/sub"),
            ("from an .inl file", {"records/record.inl": "#include \"../home/home_view_controller.h\"\n"},
             "records/record -> home/home_view_controller"),
            ("from an .ipp file", {"records/b.ipp": "#include <home/home_view_controller.h>\n"},
             "records/b -> home/home_view_controller"),
            ("from a .cc file", {"records/c.cc": "#include \"home/home_view_controller.h\"\n"},
             "records/c -> home/home_view_controller"),
            ("from a .hpp file", {"records/d.hpp": "# include \"home/home_view_controller.h\"\n"},
             "records/d -> home/home_view_controller"),
            ("a header under tests/",
             {"records/e.cpp": "#include \"tests/records/fixture.h\"\n"},
             "records/e.cpp -> tests/records/fixture.h"),
            ("a header under tests/ by a relative path",
             {"home/f.cpp": "#include \"../tests/records/fixture.h\"\n"},
             "home/f.cpp -> tests/records/fixture.h"),
            ("a header under fuzz/", {"fuzz/support.h": "#pragma once\n",
                                      "home/g.cpp": "#include <fuzz/support.h>\n"},
             "home/g.cpp -> fuzz/support.h"),
            ("a circle across folders by a relative path",
             {"records/record.h": "#pragma once\n#include \"../home/home_view_controller.h\"\n"},
             "2 units in 2 folders (home, records)"),
            ("a unit over 800 lines in header and source together",
             {"home/long.h": "#pragma once\n" + lines(450),
              "home/long.cpp": "#include \"long.h\"\n" + lines(400)},
             "home/long: 852 (not named"),
            ("a folder with no place in the layers", {"platform/extras/x.cpp": "", "platform/extras/x.h": ""},
             "folders without a place in the layer order: platform/extras"),
        ]
        for name, files, shows in cases:
            with self.subTest(name):
                status, out = self.check(files)
                self.assertEqual(status, 1, out)
                if shows:
                    self.assertIn(shows, out)

    def test_what_is_not_a_breach(self):
        cases = [
            ("tests include every layer",
             {"tests/home/t.cpp": "#include \"home/home_view_controller.h\"\n"
                                  "#include \"tests/records/fixture.h\"\n"}),
            ("a system header in angle brackets", {"home/h.cpp": "#include <vector>\n"}),
            ("a generated header missing from the tree",
             {"home/i.cpp": "#include \"tav_build_paths.h\"\n"}),
            ("a lower folder by a relative path",
             {"home/j.cpp": "#include \"../platform/core/log.h\"\n"}),
            ("a unit of 800 lines", {"home/k.h": lines(400), "home/k.cpp": lines(400)}),
            ("an include in a comment or a string",
             {"records/l.cpp": "// #include \"home/home_view_controller.h\"\n"
                               "const char* s = \"#include <home/home_view_controller.h>\";\n"}),
        ]
        for name, files in cases:
            with self.subTest(name):
                status, out = self.check(files)
                self.assertEqual(status, 0, out)


if __name__ == "__main__":
    unittest.main()
