# SPDX-License-Identifier: MIT
"""What the fault tests share: the e2e harness, and checks that a run ended by itself and not by a crash."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import E2ETest, Capture, create_null_sink, loud, node_id, run  # noqa: E402,F401

SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "WARNING: ThreadSanitizer")


def settings_bytes(device):
    """The settings file as the program writes it: GBK names, CR LF."""
    return f"[设置]\r\n通道={device}\r\n".encode("gbk")


def assert_not_crashed(test, p, code):
    """An exit of its own: no signal, no sanitizer report."""
    test.assertGreaterEqual(code, 0, f"killed by signal {-code}: {p.stderr()[-2000:]}")
    for report in SANITIZER_REPORTS:
        test.assertNotIn(report, p.stderr())


def close_quickly(test, p, limit=1.0):
    """Asks the window to close as a window manager would; the time counts from the request's delivery."""
    run(os.environ["QL_XCLOSE"], str(p.window))
    started = time.time()
    try:
        code = p.process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        # Ended here, so that one hang does not leave a second program listening to the next test's keys.
        p.process.kill()
        p.process.wait()
        test.fail(f"the process hangs after the close request: {p.stderr()[-2000:]}")
    elapsed = time.time() - started
    assert_not_crashed(test, p, code)
    test.assertEqual(code, 0, p.stderr()[-2000:])
    test.assertLess(elapsed, limit, "the process ends within a second of the close request")
    return elapsed


def sink_heard(sinks, play, seconds=1.2, env=None):
    """Which of the sinks carry sound while play() runs."""
    captures = {sink: capture(sink, seconds, env) for sink in sinks}
    time.sleep(0.3)
    play()
    return {sink: loud(rms(c)) for sink, c in captures.items()}


def capture(sink, seconds, env=None):
    """Starts recording a sink's monitor on the given server (the shared one when env is None)."""
    size = int(48000 * 4 * seconds)
    return subprocess.Popen(f"parec --latency-msec=10 -d {sink}.monitor --format=s16le --rate=48000 --channels=2"
                            f" --raw | head -c {size}", shell=True, stdout=subprocess.PIPE, env=env)


def rms(proc):
    import array
    import math
    data, _ = proc.communicate(timeout=30)
    samples = array.array("h", data[: len(data) // 2 * 2])
    return math.sqrt(sum(v * v for v in samples) / max(1, len(samples)))
