#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
"""picstub copies on a pseudo-terminal: the device attributes query, the picture in sixel
graphics or in half-block characters, the wait for a key or a mouse button, and the
terminal restored on every way out.

usage: terminal_test.py MKPICTURE PICSTUB WORKDIR
"""
import fcntl
import os
import select
import signal
import subprocess
import sys
import termios

from PIL import Image

QUERY = b'\x1b[c'
MOUSE_ON = b'\x1b[?1000h\x1b[?1006h'
RESTORE = b'\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l'
SIXEL_START = b'\x1bP'
HALF_BLOCK = '\u2580'.encode()
NO_SIXEL = b'\x1b[?62;22c'
SIXEL = b'\x1b[?62;4;22c'
LONG_WAIT = 20  # seconds; only reached when something is wrong


ENTER = b'\x1b[?1049h'
BLACK = b'\x1b[48;2;0;0;0m'


def environment():
    return {k: v for k, v in os.environ.items() if k != 'PICSTUB_PNG'}


def controlling_terminal(slave):
    """In the child: the pseudo-terminal becomes its controlling terminal."""
    return lambda: fcntl.ioctl(slave, termios.TIOCSCTTY, 0)


class Session:
    def __init__(self, program, command=None):
        self.master, slave = os.openpty()
        self.slave_mode = termios.tcgetattr(slave)
        self.process = subprocess.Popen(command or [program], stdin=slave, stdout=slave,
                                        stderr=slave, env=environment(), start_new_session=True,
                                        preexec_fn=controlling_terminal(slave))
        self.slave = slave
        self.output = b''

    def read_until(self, wanted, since=0):
        while wanted not in self.output[since:]:
            ready, _, _ = select.select([self.master], [], [], LONG_WAIT)
            if not ready:
                raise AssertionError(f'no {wanted!r} in {self.output[-200:]!r}')
            self.output += os.read(self.master, 65536)

    def send(self, data):
        os.write(self.master, data)

    def finish(self, wanted_code=0):
        """Waits for the end; the rest of the output is read meanwhile."""
        code = None
        while code is None:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                self.output += os.read(self.master, 65536)
            code = self.process.poll()
        while select.select([self.master], [], [], 0)[0]:
            self.output += os.read(self.master, 65536)
        if code != wanted_code:
            raise AssertionError(f'exit code {code}')
        if wanted_code == 0 and not self.output.endswith(RESTORE):
            raise AssertionError(f'terminal not restored: {self.output[-80:]!r}')
        if termios.tcgetattr(self.slave) != self.slave_mode:
            raise AssertionError('terminal mode not restored')

    def still_waiting(self):
        try:
            self.process.wait(timeout=0.3)
            return False
        except subprocess.TimeoutExpired:
            return True

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        os.close(self.slave)


def shows(session, answer, sixel):
    session.read_until(QUERY)
    session.send(answer)
    session.read_until(MOUSE_ON)
    drawn = session.output[:session.output.index(MOUSE_ON)]
    if (SIXEL_START in drawn) != sixel or (HALF_BLOCK in drawn) == sixel:
        raise AssertionError(f"{'sixel' if sixel else 'half blocks'} expected")


def key_ends_half_blocks(s):
    shows(s, NO_SIXEL, sixel=False)
    s.send(b'q')
    s.finish()


def button_ends_sixel(s):
    shows(s, SIXEL, sixel=True)
    s.send(b'\x1b[<0;10;5M')
    s.finish()


def silent_terminal_gets_half_blocks(s):
    s.read_until(QUERY)
    s.read_until(MOUSE_ON)
    if HALF_BLOCK not in s.output:
        raise AssertionError('half blocks expected')
    s.send(b'\x1b[A')
    s.finish()


def key_before_drawing_does_not_count(s):
    s.read_until(QUERY)
    s.send(NO_SIXEL + b'x')
    s.read_until(MOUSE_ON)
    if not s.still_waiting():
        raise AssertionError('the early key ended the wait')
    s.send(b' ')
    s.finish()


def signal_restores(s):
    shows(s, NO_SIXEL, sixel=False)
    s.process.send_signal(signal.SIGTERM)
    s.finish()


def fatal_signal_restores(s):
    shows(s, NO_SIXEL, sixel=False)
    s.process.send_signal(signal.SIGUSR1)
    s.finish(wanted_code=-signal.SIGUSR1)
    if not s.output.endswith(RESTORE) or termios.tcgetattr(s.slave) != s.slave_mode:
        raise AssertionError('terminal not restored')


def picture_on_black(s):
    shows(s, SIXEL, sixel=True)
    drawn = s.output[s.output.rindex(QUERY):]
    if drawn.find(BLACK) < 0 or drawn.find(BLACK) > drawn.find(SIXEL_START):
        raise AssertionError('the screen is not black under the picture')
    s.send(b' ')
    s.finish()


def stop_and_continue(s):
    shows(s, NO_SIXEL, sixel=False)
    drawn = len(s.output)
    s.process.send_signal(signal.SIGTSTP)
    s.read_until(RESTORE, since=drawn)
    wait_for(lambda: termios.tcgetattr(s.slave) == s.slave_mode, 'line mode while stopped')
    stopped = len(s.output)
    s.process.send_signal(signal.SIGCONT)
    s.read_until(MOUSE_ON, since=stopped)
    after = s.output[stopped:]
    if ENTER not in after or HALF_BLOCK not in after:
        raise AssertionError('the picture is not shown again')
    if termios.tcgetattr(s.slave)[3] & termios.ICANON:
        raise AssertionError('still in line mode')
    s.send(b'q')  # one key still ends it
    s.finish()


def wait_for(condition, what):
    for _ in range(200):
        if condition():
            return
        select.select([], [], [], 0.01)
    raise AssertionError(f'no {what}')


def bare_stub_says_so(s):
    shows(s, NO_SIXEL, sixel=False)
    s.send(b'q')
    s.finish(wanted_code=1)
    hint = b' : aucune image n\'est jointe ; mkpicture IMAGE.PCX '
    if s.output.rfind(RESTORE) < 0 or hint not in s.output[s.output.rfind(RESTORE):]:
        raise AssertionError(f'no hint after the restore: {s.output[-200:]!r}')


def redirected(copy):
    """Shown on the process's terminal with its output in a file or its input empty."""
    out = copy + '.out'
    for redirect in (f' > {out}', ' < /dev/null'):
        s = Session(copy, ['/bin/sh', '-c', f'exec "$0"{redirect}', copy])
        try:
            shows(s, NO_SIXEL, sixel=False)
            s.send(b'q')
            s.finish()
        finally:
            s.close()
    if os.path.getsize(out) != 0:
        raise AssertionError('output written to the file')


def no_terminal(copy):
    """Without any terminal: one line, exit code 1, nothing on the output."""
    result = subprocess.run([copy], stdin=subprocess.DEVNULL, capture_output=True,
                            env=environment(), start_new_session=True, timeout=LONG_WAIT)
    wanted = f'{copy} : aucun terminal pour l\'affichage.\n'.encode()
    if result.returncode != 1 or result.stdout or result.stderr != wanted:
        raise AssertionError(f'exit {result.returncode}, {result.stdout!r}, {result.stderr!r}')


CASES = [
    ('a key ends the wait (half blocks)', key_ends_half_blocks),
    ('a mouse button ends the wait (sixel)', button_ends_sixel),
    ('a terminal that does not answer gets half blocks', silent_terminal_gets_half_blocks),
    ('a key pressed before the picture was drawn does not count',
     key_before_drawing_does_not_count),
    ('SIGTERM restores the terminal and ends with 0', signal_restores),
    ('SIGUSR1 restores the terminal and ends the stub', fatal_signal_restores),
    ('the picture stands on black', picture_on_black),
    ('stopped, the shell gets the terminal; continued, the picture again',
     stop_and_continue),
]

# Cases that start the program themselves.
RUNS = [
    ('redirected output or input: the terminal still shows it', redirected),
    ('without any terminal: one line and 1', no_terminal),
]


def make_copy(mkpicture, picstub, workdir):
    os.makedirs(workdir, exist_ok=True)
    pcx = os.path.join(workdir, 'terminal.pcx')
    image = Image.new('P', (320, 200))
    image.putpalette([(k * 5) % 256 for k in range(768)])
    image.putdata([(x + y) % 256 for y in range(200) for x in range(320)])
    image.save(pcx, 'PCX')
    copy = os.path.join(workdir, 'terminal.copy')
    subprocess.run([mkpicture, pcx, picstub, copy], check=True)
    return copy


def run_case(name, case, program):
    session = Session(program)
    try:
        case(session)
        print(f'ok   {name}')
        return 0
    except AssertionError as error:
        print(f'FAIL {name}: {error}')
        return 1
    finally:
        session.close()


def main():
    mkpicture, picstub, workdir = sys.argv[1:4]
    copy = make_copy(mkpicture, picstub, workdir)
    failures = sum(run_case(name, case, copy) for name, case in CASES)
    failures += run_case('the bare stub says it has no picture', bare_stub_says_so, picstub)
    for name, run in RUNS:
        try:
            run(copy)
            print(f'ok   {name}')
        except (AssertionError, subprocess.SubprocessError) as error:
            failures += 1
            print(f'FAIL {name}: {error}')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
