"""The layering checker on a copy of the real tree: clean as it is, and failing once a file
includes a header of a layer above its own."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECKER = pathlib.Path(sys.argv.pop(1)).resolve()
REPO = CHECKER.parent.parent


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.copy = pathlib.Path(self.folder.name)
        for part in ("src", "libs", "tools"):
            shutil.copytree(REPO / part, self.copy / part,
                            ignore=shutil.ignore_patterns("node_modules", "dist"))

    def tearDown(self):
        self.folder.cleanup()

    def check(self):
        return subprocess.run([sys.executable, CHECKER, self.copy], capture_output=True, text=True)

    def add_include(self, file, header):
        path = self.copy / file
        path.write_text(f'#include "{header}"\n' + path.read_text())

    def test_the_tree_as_it_is_passes(self):
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_an_include_against_the_layering_fails(self):
        cases = [
            ("src/platform/event_sink.hpp", "relay/relay_commands.hpp"),   # platform -> feature
            ("src/platform/shell.hpp", "app/router.hpp"),                 # platform -> commands
            ("src/platform/navigation.cpp", "platform/gtk/web_views.hpp"),  # interface -> backend
            ("src/app/router.cpp", "engine/app_state.hpp"),               # commands -> feature
            ("src/app/router.cpp", "streaming/query_table.hpp"),          # commands -> streaming
            ("src/streaming/query_table.cpp", "engine/app_state.hpp"),    # streaming -> feature
            ("src/relay/failover.cpp", "startup/core.hpp"),               # feature -> start-up
            ("src/relay/failover.cpp", "platform/gtk/main_thread.hpp"),   # feature -> backend
            ("libs/net/src/url.cpp", "platform/environment.hpp"),         # library -> core
        ]
        for file, header in cases:
            with self.subTest(file=file, header=header):
                original = (self.copy / file).read_text()
                self.add_include(file, header)
                result = self.check()
                (self.copy / file).write_text(original)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f"{file}: includes {header}", result.stdout)


if __name__ == "__main__":
    unittest.main()
