#!/usr/bin/env python3
"""Runs a command with its standard error on a pseudo-terminal (80 columns) and
its standard output on a pipe; writes what reached the terminal to standard
error and passes the output through; exits with the command's status."""
import fcntl
import os
import pty
import struct
import subprocess
import sys
import termios

master, slave = pty.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
env = dict(os.environ, TERM="xterm")
child = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=slave, env=env)
os.close(slave)
terminal = b""
while True:
    try:
        chunk = os.read(master, 4096)
    except OSError:  # the child closed its end
        break
    if not chunk:
        break
    terminal += chunk
output = child.communicate()[0]
sys.stdout.buffer.write(output)
sys.stderr.buffer.write(terminal)
sys.exit(child.returncode)
