#!/usr/bin/env python3
"""tools/build-progress over commands that print as ninja and cmake do: the steps'
progress as the build goes, the whole output in the log, and where the command
fails its status and the first errors of its own output."""
import subprocess
import tempfile
import unittest
from pathlib import Path

PROGRESS = Path(__file__).resolve().parents[2] / "tools" / "build-progress"

STEPS = "".join(f"echo '[{step}/20] Building CXX object src/part{step}.cpp.o'\n" for step in range(1, 21))
FAILED_STEP = STEPS + """
echo 'FAILED: src/part21.cpp.o'
echo '/usr/bin/c++ -Isrc -c src/part21.cpp -o src/part21.cpp.o'
echo "src/part21.cpp:3:5: error: 'undeclared' was not declared in this scope"
echo '    3 |     undeclared();'
echo '[21/22] Building CXX object src/part22.cpp.o'
echo 'src/part22.cpp:9:1: error: a later error'
echo 'ninja: build stopped: subcommand failed.'
exit 1
"""
CONFIGURE_FAILED = """
echo '-- The CXX compiler identification is GNU'
echo 'CMake Error at CMakeLists.txt:12 (find_package):'
echo '  Could not find a package configuration file provided by "Qt6".'
exit 7
"""


class BuildProgressTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.log = Path(self.folder.name) / "build.log"

    def tearDown(self):
        self.folder.cleanup()

    def run_script(self, script):
        return subprocess.run([str(PROGRESS), str(self.log), "bash", "-c", script],
                              capture_output=True, text=True, timeout=60)

    def test_the_steps_show_as_they_go_and_the_log_holds_the_whole_output(self):
        done = self.run_script(STEPS)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines(),
                         [f"  [{step}/20] {step * 5}%" for step in range(2, 21, 2)])
        self.assertEqual(done.stderr, "")
        self.assertEqual(self.log.read_text().count("Building CXX object"), 20)

    def test_a_failed_step_keeps_its_status_and_shows_its_first_errors_without_its_command(self):
        failed = self.run_script(FAILED_STEP)
        self.assertEqual(failed.returncode, 1)
        self.assertEqual(failed.stderr.splitlines(), [
            "The first errors:",
            "  FAILED: src/part21.cpp.o",
            "  src/part21.cpp:3:5: error: 'undeclared' was not declared in this scope",
            "      3 |     undeclared();",
        ])
        self.assertIn("/usr/bin/c++ -Isrc", self.log.read_text())

    def test_a_failed_configure_shows_its_cmake_error(self):
        failed = self.run_script(CONFIGURE_FAILED)
        self.assertEqual(failed.returncode, 7)
        self.assertEqual(failed.stderr.splitlines()[1:], [
            "  CMake Error at CMakeLists.txt:12 (find_package):",
            '    Could not find a package configuration file provided by "Qt6".',
        ])

    def test_only_the_commands_own_output_is_searched_for_its_errors(self):
        self.run_script(FAILED_STEP)
        failed = self.run_script("echo 'the disk is full'; exit 2")
        self.assertEqual(failed.returncode, 2)
        self.assertEqual(failed.stderr.splitlines(), ["The first errors:", "  the disk is full"])
        self.assertIn("'undeclared'", self.log.read_text(), "the log keeps every command's output")


if __name__ == "__main__":
    unittest.main()
