#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
"""Pictures made by ImageMagick and PIL, placed in picstub copies by mkpicture, shown by the
real copies as PNG files and compared pixel for pixel with PIL's own decoding of the PCX
files; files the stub cannot show must be refused.

usage: tool_pictures_test.py MKPICTURE PICSTUB WORKDIR
"""
import os
import random
import struct
import subprocess
import sys

from PIL import Image

WIDTH, HEIGHT = 320, 200


def shown_level(byte):
    """A palette byte as the screen shows it: divided by 4 into the DAC, widened again."""
    six = byte >> 2
    return (six << 2) | (six >> 4)


def pil_save(image):
    return lambda path: image.save(path, 'PCX')


def magick(*arguments):
    return lambda path: subprocess.run(['convert', *arguments, 'PCX:' + path], check=True)


def noise_picture():
    rng = random.Random(5)
    image = Image.new('P', (WIDTH, HEIGHT))
    image.putpalette([rng.randrange(256) for _ in range(768)])
    image.putdata([rng.randrange(256) for _ in range(WIDTH * HEIGHT)])
    return image


def grey_ramp():
    image = Image.new('L', (319, 117))
    image.putdata([(x * 3 + y) % 256 for y in range(117) for x in range(319)])
    return image


def tiny_picture():
    image = Image.new('P', (17, 5))
    image.putpalette([(k * 37) % 256 for k in range(768)])
    image.putdata([(k * 11) % 256 for k in range(17 * 5)])
    return image


SHOWN = [
    ('pil-noise-320x200 (image data beyond 64 KB)', pil_save(noise_picture())),
    ('pil-grey-319x117 (odd width, greyscale palette)', pil_save(grey_ramp())),
    ('pil-tiny-17x5', pil_save(tiny_picture())),
    ('magick-plasma-320x200', magick('-size', '320x200', 'plasma:fractal', '-colors', '256',
                                     '-type', 'Palette')),
    ('magick-gradient-199x150', magick('-size', '199x150', 'gradient:red-blue',
                                       '-type', 'Palette')),
    ('magick-rose-70x46', magick('rose:', '-colors', '200', '-type', 'Palette')),
]

REFUSED = [
    ('pil-rgb', pil_save(Image.new('RGB', (40, 20), (1, 2, 3))), 'not one colour plane'),
    ('magick-two-colours', magick('-size', '100x50', 'xc:white', '-fill', 'black',
                                  '-draw', 'circle 50,25 60,30', '-type', 'Palette'),
     'not one colour plane'),
    ('pil-bilevel', pil_save(Image.new('1', (40, 20))), 'not a version 5 PCX file'),
    ('pil-640x480', pil_save(Image.new('P', (640, 480))),
     'picture larger than the 320 x 200 screen'),
    ('png', lambda path: noise_picture().save(path, 'PNG'),
     'not a PCX file (no ZSoft mark)'),
]


def pil_colours(pcx):
    """PIL's decoding: the picture's size, its pixels as 8-bit colours, colour 0."""
    image = Image.open(pcx)
    image.load()
    if image.mode == 'L':
        palette = [level for k in range(256) for level in (k, k, k)]
    else:
        palette = image.getpalette()
    shown = [shown_level(b) for b in palette]
    colour = lambda k: tuple(shown[3 * k:3 * k + 3])
    return image.size, [colour(k) for k in image.tobytes()], colour(0)


def header_placement(pcx):
    with open(pcx, 'rb') as f:
        header = f.read(128)
    xmin, = struct.unpack_from('<H', header, 4)
    bytes_per_line, = struct.unpack_from('<H', header, 66)
    return xmin, bytes_per_line


def expected_screen(pcx):
    """Colour per screen pixel; None for the row padding PIL does not return."""
    (width, height), pixels, background = pil_colours(pcx)
    xmin, bytes_per_line = header_placement(pcx)
    screen = [background] * (WIDTH * HEIGHT)
    for y in range(height):
        for x in range(bytes_per_line):
            screen[y * WIDTH + xmin + x] = pixels[y * width + x] if x < width else None
    return screen


def shown_screen(program, png):
    environment = dict(os.environ, PICSTUB_PNG=png)
    subprocess.run([program], env=environment, stdin=subprocess.DEVNULL, check=True, timeout=60)
    image = Image.open(png).convert('RGB')
    if image.size != (WIDTH, HEIGHT):
        raise AssertionError(f'PNG of {image.size}')
    return list(image.getdata())


def compare(expected, shown):
    wrong = [k for k, colour in enumerate(expected) if colour is not None and colour != shown[k]]
    if wrong:
        k = wrong[0]
        raise AssertionError(f'{len(wrong)} pixels differ, first at x={k % WIDTH} y={k // WIDTH}:'
                             f' shown {shown[k]}, PIL {expected[k]}')


def check_shown(tools, workdir, name, make):
    mkpicture, picstub = tools
    base = os.path.join(workdir, name.split()[0])
    make(base + '.pcx')
    subprocess.run([mkpicture, base + '.pcx', picstub, base + '.copy'], check=True)
    compare(expected_screen(base + '.pcx'), shown_screen(base + '.copy', base + '.png'))


def check_refused(tools, workdir, name, make, problem):
    mkpicture, picstub = tools
    base = os.path.join(workdir, name)
    make(base + '.pcx')
    result = subprocess.run([mkpicture, base + '.pcx', picstub, base + '.copy'],
                            capture_output=True, text=True)
    wanted = f'mkpicture: {base}.pcx: {problem}\n'
    if result.returncode == 0 or result.stderr != wanted or os.path.exists(base + '.copy'):
        raise AssertionError(f'exit {result.returncode}, said {result.stderr!r}')


def check_bare_stub(tools, workdir):
    """The stub without a picture shows a black screen, then says so and ends with 1."""
    png = os.path.join(workdir, 'bare.png')
    result = subprocess.run([tools[1]], env=dict(os.environ, PICSTUB_PNG=png),
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    wanted = (f'{tools[1]} : aucune image n\'est jointe ; mkpicture IMAGE.PCX {tools[1]} COPIE'
              ' en fait une copie qui montre IMAGE.PCX.\n')
    if result.returncode != 1 or result.stderr != wanted:
        raise AssertionError(f'exit {result.returncode}, said {result.stderr!r}')
    compare([(0, 0, 0)] * (WIDTH * HEIGHT), list(Image.open(png).convert('RGB').getdata()))


def check_png_not_written(tools, workdir):
    """A PNG file that cannot be written is reported, and the copy ends with 1."""
    mkpicture, picstub = tools
    base = os.path.join(workdir, 'unwritable')
    pil_save(tiny_picture())(base + '.pcx')
    subprocess.run([mkpicture, base + '.pcx', picstub, base + '.copy'], check=True)
    for png in (os.path.join(workdir, 'missing', 'x.png'), '/dev/full', workdir):
        result = subprocess.run([base + '.copy'], env=dict(os.environ, PICSTUB_PNG=png),
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=60)
        if result.returncode != 1 or not result.stderr.startswith(f'picstub: {png}: '):
            raise AssertionError(f'{png}: exit {result.returncode}, said {result.stderr!r}')


def check_other_executables_refused(tools, workdir):
    """Only the picture stub is taken for the stub: not any ELF executable."""
    mkpicture, _ = tools
    base = os.path.join(workdir, 'not-a-stub')
    pil_save(tiny_picture())(base + '.pcx')
    for program in (mkpicture, sys.executable):
        result = subprocess.run([mkpicture, base + '.pcx', program, base + '.copy'],
                                capture_output=True, text=True)
        wanted = f'mkpicture: {program}: not the picture stub (no picstub mark)\n'
        if result.returncode != 1 or result.stderr != wanted or os.path.exists(base + '.copy'):
            raise AssertionError(f'{program}: exit {result.returncode}, said {result.stderr!r}')


def main():
    tools, workdir = sys.argv[1:3], sys.argv[3]
    os.makedirs(workdir, exist_ok=True)
    checks = [(name, lambda n=name, m=make: check_shown(tools, workdir, n, m))
              for name, make in SHOWN]
    checks += [(name + ' refused', lambda n=name, m=make, p=problem:
                check_refused(tools, workdir, n, m, p)) for name, make, problem in REFUSED]
    checks.append(('bare stub: black screen, a hint and 1',
                   lambda: check_bare_stub(tools, workdir)))
    checks.append(('a PNG that cannot be written: 1', lambda: check_png_not_written(tools, workdir)))
    checks.append(('other executables refused as the stub',
                   lambda: check_other_executables_refused(tools, workdir)))
    failures = 0
    for name, check in checks:
        try:
            check()
            print(f'ok   {name}')
        except (AssertionError, subprocess.SubprocessError, OSError) as error:
            failures += 1
            print(f'FAIL {name}: {error}')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
