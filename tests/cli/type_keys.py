#!/usr/bin/env python3
"""Types keys into an interactive program as a user at a terminal would.

Usage: type_keys.py READY KEYS PROGRAM [ARG...]

Runs PROGRAM on a pseudo-terminal, waits until READY appears on its screen, types KEYS
and waits for the program to end. Prints everything the program wrote to the terminal and
exits with its status, or 124 when it has not ended within a minute.
"""
import os
import pty
import select
import signal
import sys
import time

ready, keys, argv = sys.argv[1].encode(), sys.argv[2].encode(), sys.argv[3:]
pid, fd = pty.fork()
if pid == 0:
    os.execvp(argv[0], argv)

deadline = time.monotonic() + 60
screen, typed = b"", False
while True:
    left = deadline - time.monotonic()
    if left <= 0:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        sys.stdout.buffer.write(screen)
        sys.exit(124)
    if not select.select([fd], [], [], left)[0]:
        continue
    try:
        chunk = os.read(fd, 4096)
    except OSError:  # the program has ended and closed the terminal
        break
    if not chunk:
        break
    screen += chunk
    if not typed and ready in screen:
        os.write(fd, keys)
        typed = True
sys.stdout.buffer.write(screen)
sys.exit(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))
