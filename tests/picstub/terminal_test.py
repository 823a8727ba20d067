#!/usr/bin/env python3
"""picstub copies on a pseudo-terminal: the device attributes query, the picture in sixel
graphics or in half-block characters, the wait for a key or a mouse button, and the
terminal restored on every way out.

usage: terminal_test.py MKPICTURE PICSTUB WORKDIR
"""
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


class Session:
    def __init__(self, program):
        self.master, slave = os.openpty()
        self.slave_mode = termios.tcgetattr(slave)
        environment = {k: v for k, v in os.environ.items() if k != 'PICSTUB_PNG'}
        self.process = subprocess.Popen([program], stdin=slave, stdout=slave, stderr=slave,
                                        env=environment, start_new_session=True)
        self.slave = slave
        self.output = b''

    def read_until(self, wanted):
        while wanted not in self.output:
            ready, _, _ = select.select([self.master], [], [], LONG_WAIT)
            if not ready:
                raise AssertionError(f'no {wanted!r} in {self.output[-200:]!r}')
            self.output += os.read(self.master, 65536)

    def send(self, data):
        os.write(self.master, data)

    def finish(self):
        """Waits for the end; the rest of the output is read meanwhile."""
        code = None
        while code is None:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                self.output += os.read(self.master, 65536)
            code = self.process.poll()
        while select.select([self.master], [], [], 0)[0]:
            self.output += os.read(self.master, 65536)
        if code != 0:
            raise AssertionError(f'exit code {code}')
        if not self.output.endswith(RESTORE):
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


CASES = [
    ('a key ends the wait (half blocks)', key_ends_half_blocks),
    ('a mouse button ends the wait (sixel)', button_ends_sixel),
    ('a terminal that does not answer gets half blocks', silent_terminal_gets_half_blocks),
    ('a key pressed before the picture was drawn does not count',
     key_before_drawing_does_not_count),
    ('SIGTERM restores the terminal and ends with 0', signal_restores),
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


def main():
    copy = make_copy(*sys.argv[1:4])
    failures = 0
    for name, case in CASES:
        session = Session(copy)
        try:
            case(session)
            print(f'ok   {name}')
        except AssertionError as error:
            failures += 1
            print(f'FAIL {name}: {error}')
        finally:
            session.close()
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
