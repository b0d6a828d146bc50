"""What the pty tests share: failures counted as they come, a wait for a condition with a
deadline, and the run of the cases in a work directory that goes with them."""
import shutil
import tempfile
import time

FAILS = []


def fail(what):
    print("FAIL: " + what, flush=True)
    FAILS.append(what)


def until(check, timeout_s=10, step_s=0.02):
    end = time.monotonic() + timeout_s
    while time.monotonic() < end:
        if check():
            return True
        time.sleep(step_s)
    return check()


def run_cases(prefix, cases, passed="ok"):
    """Runs each case on one work directory; the exit status, 1 when any case failed."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        for case in cases:
            case(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILS:
        print("%d failed" % len(FAILS))
        return 1
    print(passed)
    return 0
