"""check_files against check_source, its refusals of unreadable paths, and calls from several threads."""

import os
import socket
import tempfile
import threading
import time
import unittest

import quillmarsh_core as core
from module_support import ValidationReplaced, settings, stdlib_files

SAMPLE = stdlib_files(300)


def serial(paths, s):
    results = []
    for path in paths:
        with open(path, "rb") as f:
            results.append(core.check_source(path, f.read(), s))
    return results


class Batches(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.settings = settings(profile="strict")
        cls.expected = serial(SAMPLE, cls.settings)
        cls.folder = tempfile.TemporaryDirectory()
        cls.broken_file = os.path.join(cls.folder.name, "broken.py")
        with open(cls.broken_file, "wb") as f:
            f.write(b"def f(:\n")
        cls.findings_file = os.path.join(cls.folder.name, "findings.py")
        with open(cls.findings_file, "wb") as f:
            f.write(b"def f(a):\n    return a\n" * 5000)  # five findings a function

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_equal_to_check_source_for_every_job_count(self):
        self.assertGreaterEqual(len(SAMPLE), 300)
        self.assertTrue(any(self.expected))
        for jobs in (1, 2, 8, 0):
            with self.subTest(jobs=jobs):
                self.assertEqual(core.check_files(SAMPLE, self.settings, jobs), self.expected)

    def test_input_order_and_repeats(self):
        paths = SAMPLE[:20][::-1] + SAMPLE[:3]
        self.assertEqual(core.check_files(tuple(paths), self.settings, 3), serial(paths, self.settings))

    def test_empty_list(self):
        self.assertEqual(core.check_files([], self.settings), [])

    def test_several_python_threads(self):
        paths = SAMPLE[:120]
        expected = [self.expected[i] for i in range(120)]
        results = {}

        def call(k):
            if k % 2:
                results[k] = core.check_files(paths, self.settings, 2)
            else:
                results[k] = serial(paths, self.settings)

        threads = [threading.Thread(target=call, args=(k,)) for k in range(6)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(sorted(results), list(range(6)))
        for k, result in results.items():
            self.assertEqual(result, expected, k)

    def test_another_thread_waits_for_the_lock_only_while_the_files_are_read(self):
        # A Python thread counts while another calls check_files with one job
        # over a few files with many findings. The files are read with the
        # lock held (a moment), then analysed with the lock free; the hand-back
        # of a file that does not compile comes after the whole analysis and
        # marks its end. Up to that mark the counting thread hardly sleeps
        # (waits for the lock), however many findings the files have. Its
        # sleep is what the kernel's scheduler statistics leave of the time
        # once the time on a processor and the time waiting for one are taken
        # off, so a busy machine does not count.
        paths = [self.broken_file] + [self.findings_file] * 8
        stop = threading.Event()
        counting = threading.Event()
        native_id = []

        def counter():
            native_id.append(threading.get_native_id())
            counting.set()
            n = 0
            while not stop.is_set():
                n += 1

        def scheduled():
            with open("/proc/self/task/%d/schedstat" % native_id[0]) as f:
                running, waiting = f.read().split()[:2]
            return time.monotonic_ns(), int(running) + int(waiting)

        thread = threading.Thread(target=counter)
        thread.start()
        counting.wait()
        marks = []
        start = scheduled()
        with ValidationReplaced(lambda text, path: marks.append(scheduled())):
            core.check_files(paths, self.settings, 1)
        stop.set()
        thread.join()
        elapsed = marks[0][0] - start[0]
        asleep = elapsed - (marks[0][1] - start[1])
        self.assertGreater(elapsed, 0.05e9)
        self.assertLess(asleep / elapsed, 0.1, (asleep, elapsed))

class Unreadable(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.broken = self.path("broken.py", b"def f(:\n")
        self.good = self.path("good.py", b"x = 1\n")

    def path(self, name, content):
        path = os.path.join(self.folder.name, name)
        with open(path, "wb") as f:
            f.write(content)
        return path

    def assert_unreadable(self, paths, culprit, text=None):
        calls = []
        with ValidationReplaced(lambda source, path: calls.append(path)):
            with self.assertRaises(OSError) as caught:
                core.check_files(paths, settings())
        message = str(caught.exception)
        self.assertTrue(message.startswith(culprit + ": "), message)
        if text is not None:
            self.assertEqual(message, culprit + ": " + text)
        self.assertEqual(calls, [], "nothing is analysed")
        self.assertEqual(caught.exception.args, (message,))

    def test_missing_file_after_a_broken_one(self):
        missing = os.path.join(self.folder.name, "missing.py")
        self.assert_unreadable([self.broken, missing, self.good], missing, os.strerror(2))

    def test_paths_that_are_not_regular_files(self):
        fifo = os.path.join(self.folder.name, "fifo.py")
        os.mkfifo(fifo)
        sock_path = os.path.join(self.folder.name, "sock.py")
        sock = socket.socket(socket.AF_UNIX)
        sock.bind(sock_path)
        self.addCleanup(sock.close)
        table = [(self.folder.name, os.strerror(21)), (fifo, "not a regular file"),
                 ("/dev/zero", "not a regular file"), ("/dev/null", "not a regular file"), (sock_path, None)]
        for culprit, text in table:
            with self.subTest(culprit=culprit):
                self.assert_unreadable([self.good, culprit], culprit, text)

    def test_path_with_nul(self):
        cut = self.good + "\0ignored"
        self.assert_unreadable([self.good, cut], cut, "the path holds a NUL character")

    def test_files_read_whole_whatever_their_stated_size(self):
        # /proc files state a size of 0 and hold more; a large file has blocks
        # of its own; small ones share. Each is read whole.
        large = self.path("large.py", b"x = 1\n" * 700_000)
        with open("/proc/version", "rb") as f:
            version = f.read()
        handed = {}
        with ValidationReplaced(lambda text, path: handed.update({path: text})):
            results = core.check_files([self.good, "/proc/version", large, self.broken, self.good], settings())
        self.assertEqual(handed, {"/proc/version": version.decode(), self.broken: "def f(:\n"})
        self.assertEqual(results[2], core.check_source(large, b"x = 1\n" * 700_000, settings()))
        self.assertEqual(results[0], results[4])

    def test_symbolic_link_to_a_file_is_read(self):
        link = os.path.join(self.folder.name, "link.py")
        os.symlink(self.good, link)
        self.assertEqual(core.check_files([link], settings()),
                         [core.check_source(link, b"x = 1\n", settings())])


if __name__ == "__main__":
    unittest.main()
