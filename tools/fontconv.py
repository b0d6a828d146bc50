#!/usr/bin/env python3
"""Turn a bitmap font (PCF, optionally gzipped, or BDF) into a kit font source.

The output is a C++ array in the layout of kit/font.h: 95 glyphs for 0x20-0x7E,
each `height` rows of (width + 7) / 8 bytes, high bit leftmost.

Each glyph is first drawn into the source font's own cell (advance width by
ascent + descent), optionally doubled horizontally, then placed into the target
cell at an offset (--fit moves a glyph that would cross the top or bottom edge
back inside, whole, when it is short enough). The conversion fails rather than silently lose ink: a glyph
that would reach outside the target cell, or into its last column (kept blank
so that texts drawn cell after cell never touch), is an error unless the
columns or rows concerned are named for trimming.

    fontconv.py SOURCE --name Font0808 --cell 8x8 [--double] [--dx N] [--dy N]
                [--trim-right] [--trim-rows A-B] [--fit] [--show] [-o FILE]
"""

import argparse
import gzip
import struct
import sys

FIRST, LAST = 0x20, 0x7E


class Glyph:
    def __init__(self, lsb, rsb, width, ascent, descent, rows):
        self.lsb, self.rsb, self.width = lsb, rsb, width
        self.ascent, self.descent = ascent, descent
        self.rows = rows  # list of lists of 0/1, (ascent + descent) x (rsb - lsb)


class Font:
    def __init__(self):
        self.ascent = 0
        self.descent = 0
        self.glyphs = {}  # code -> Glyph


# ---------------------------------------------------------------- PCF

PCF_PROPERTIES = 1 << 0
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8
PCF_COMPRESSED_METRICS = 0x100


class Reader:
    def __init__(self, data, pos):
        self.data, self.pos = data, pos
        self.format = struct.unpack_from('<i', data, pos)[0]
        self.pos += 4
        self.big = bool(self.format & 4)

    def take(self, fmt):
        fmt = ('>' if self.big else '<') + fmt
        values = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += struct.calcsize(fmt)
        return values if len(values) > 1 else values[0]


def read_pcf(data):
    if data[:4] != b'\x01fcp':
        raise ValueError('not a PCF file')
    count = struct.unpack_from('<i', data, 4)[0]
    tables = {}
    for i in range(count):
        kind, _fmt, _size, offset = struct.unpack_from('<iiii', data, 8 + 16 * i)
        tables[kind] = offset
    for need in (PCF_METRICS, PCF_BITMAPS, PCF_BDF_ENCODINGS):
        if need not in tables:
            raise ValueError('PCF file lacks table %d' % need)

    font = Font()
    acc = tables.get(PCF_BDF_ACCELERATORS, tables.get(PCF_ACCELERATORS))
    if acc is None:
        raise ValueError('PCF file has no accelerators')
    r = Reader(data, acc)
    r.pos += 8  # the eight one-byte flags
    font.ascent, font.descent = r.take('ii')

    r = Reader(data, tables[PCF_METRICS])
    metrics = []
    if r.format & PCF_COMPRESSED_METRICS:
        n = r.take('h')
        for _ in range(n):
            m = [b - 0x80 for b in r.data[r.pos:r.pos + 5]]
            r.pos += 5
            metrics.append(m)
    else:
        n = r.take('i')
        for _ in range(n):
            metrics.append(list(r.take('hhhhhH')[:5]))

    r = Reader(data, tables[PCF_BITMAPS])
    n = r.take('i')
    offsets = [r.take('i') for _ in range(n)]
    sizes = [r.take('i') for _ in range(4)]
    base = r.pos
    pad = 1 << (r.format & 3)
    unit = 1 << ((r.format >> 4) & 3)
    msb_bit = bool(r.format & 8)
    msb_byte = bool(r.format & 4)
    del sizes

    def bitmap(index):
        lsb, rsb, _w, asc, desc = metrics[index]
        w, h = rsb - lsb, asc + desc
        stride = ((w + 7) // 8 + pad - 1) // pad * pad
        raw = bytearray(data[base + offsets[index]:base + offsets[index] + stride * h])
        if msb_byte != msb_bit and unit > 1:
            for i in range(0, len(raw), unit):
                raw[i:i + unit] = raw[i:i + unit][::-1]
        rows = []
        for y in range(h):
            row = raw[y * stride:(y + 1) * stride]
            bits = []
            for x in range(w):
                byte = row[x // 8]
                bit = (byte >> (7 - x % 8)) if msb_bit else (byte >> (x % 8))
                bits.append(bit & 1)
            rows.append(bits)
        return rows

    r = Reader(data, tables[PCF_BDF_ENCODINGS])
    min2, max2, min1, max1, _default = r.take('hhhhh')
    span = max2 - min2 + 1
    for b1 in range(min1, max1 + 1):
        for b2 in range(min2, max2 + 1):
            index = r.take('H')
            if index == 0xFFFF:
                continue
            code = (b1 << 8) | b2
            lsb, rsb, w, asc, desc = metrics[index]
            font.glyphs[code] = Glyph(lsb, rsb, w, asc, desc, bitmap(index))
    del span
    return font


# ---------------------------------------------------------------- BDF

def read_bdf(text):
    font = Font()
    lines = iter(text.splitlines())
    code = None
    for line in lines:
        words = line.split()
        if not words:
            continue
        key = words[0]
        if key == 'FONT_ASCENT':
            font.ascent = int(words[1])
        elif key == 'FONT_DESCENT':
            font.descent = int(words[1])
        elif key == 'ENCODING':
            code = int(words[1])
        elif key == 'DWIDTH':
            advance = int(words[1])
        elif key == 'BBX':
            bw, bh, bx, by = (int(v) for v in words[1:5])
        elif key == 'BITMAP':
            rows = []
            for _ in range(bh):
                value = int(next(lines).strip() or '0', 16)
                nbits = ((bw + 7) // 8) * 8
                rows.append([(value >> (nbits - 1 - x)) & 1 for x in range(bw)])
            if code is not None and code >= 0:
                font.glyphs[code] = Glyph(bx, bx + bw, advance, by + bh, -by, rows)
            code = None
    return font


def load(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:2] == b'\x1f\x8b':
        data = gzip.decompress(data)
    if data[:4] == b'\x01fcp':
        return read_pcf(data)
    if data.startswith(b'STARTFONT'):
        return read_bdf(data.decode('latin-1'))
    raise ValueError('%s: neither PCF nor BDF' % path)


# ---------------------------------------------------------------- placing

def source_cell(font, glyph, cell_w):
    """The glyph drawn into the source font's cell, as rows of 0/1."""
    h = font.ascent + font.descent
    cell = [[0] * cell_w for _ in range(h)]
    top = font.ascent - glyph.ascent
    for y, row in enumerate(glyph.rows):
        for x, bit in enumerate(row):
            cx, cy = glyph.lsb + x, top + y
            if bit:
                if not (0 <= cx < cell_w and 0 <= cy < h):
                    raise ValueError('ink outside the source cell')
                cell[cy][cx] = 1
    return cell


def convert(font, width, height, double=False, dx=None, dy=None,
            trim_right=False, trim_rows=None, fit=False):
    advances = {font.glyphs[c].width for c in range(FIRST, LAST + 1) if c in font.glyphs}
    if len(advances) != 1:
        raise ValueError('source is not fixed pitch: advances %s' % sorted(advances))
    src_w = advances.pop()
    src_h = font.ascent + font.descent
    scale = 2 if double else 1
    if dx is None:
        dx = (width - src_w * scale) // 2
    if dy is None:
        dy = (height - src_h) // 2
    trimmed = {}
    out = []
    for code in range(FIRST, LAST + 1):
        glyph = font.glyphs.get(code)
        if glyph is None:
            raise ValueError('source has no glyph for 0x%02X' % code)
        cell = source_cell(font, glyph, src_w)
        if trim_rows is not None:
            lo, hi = trim_rows
            for y in range(lo, hi + 1):
                if any(cell[y]):
                    trimmed.setdefault(code, set()).add('row %d' % y)
                    cell[y] = [0] * src_w
        shift = 0
        if fit:
            inked = [y for y, row in enumerate(cell) if any(row)]
            if inked:
                top, bottom = dy + inked[0], dy + inked[-1]
                if top < 0 and bottom - top < height:
                    shift = -top
                elif bottom >= height and bottom - top < height:
                    shift = height - 1 - bottom
            if shift:
                trimmed.setdefault(code, set()).add('moved %s %d' % ('down' if shift > 0 else 'up', abs(shift)))
        rows = [[0] * width for _ in range(height)]
        for y, row in enumerate(cell):
            for x, bit in enumerate(row):
                if not bit:
                    continue
                for k in range(scale):
                    tx, ty = dx + x * scale + k, dy + y + shift
                    if not (0 <= tx < width and 0 <= ty < height):
                        raise ValueError('0x%02X %r: ink at (%d, %d) falls outside the %dx%d cell'
                                         % (code, chr(code), tx, ty, width, height))
                    rows[ty][tx] = 1
        if any(row[width - 1] for row in rows):
            if not trim_right:
                raise ValueError('0x%02X %r: ink in the last column, which keeps texts apart'
                                 % (code, chr(code)))
            for row in rows:
                row[width - 1] = 0
            trimmed.setdefault(code, set()).add('last column')
        out.append(rows)
    return out, trimmed


def pack(rows, width):
    nbytes = (width + 7) // 8
    data = []
    for row in rows:
        value = 0
        for x, bit in enumerate(row):
            value |= bit << (nbytes * 8 - 1 - x)
        data.extend((value >> (8 * (nbytes - 1 - i))) & 0xFF for i in range(nbytes))
    return data


def char_name(code):
    c = chr(code)
    return {' ': 'space', '\\': 'backslash', "'": 'quote'}.get(c, c)


def emit(name, width, height, glyphs, origin, notice=None):
    nbytes = (width + 7) // 8
    lines = [
        '// Generated by tools/fontconv.py from %s; regenerate, do not edit.' % origin,
    ]
    if notice:
        lines.append('// %s' % notice)
    lines += [
        '// Cells %d x %d, glyphs 0x20-0x7E, %d byte(s) a row, high bit leftmost.'
        % (width, height, nbytes),
        '#include "kit/font.h"',
        '',
        'const unsigned char %s[] = {' % name,
    ]
    for i, rows in enumerate(glyphs):
        code = FIRST + i
        lines.append('    // 0x%02X %s' % (code, char_name(code)))
        for row, byte_values in zip(rows, (pack([r], width) for r in rows)):
            art = ''.join('#' if b else '.' for b in row)
            values = ' '.join('0x%02X,' % v for v in byte_values)
            lines.append('    %s  // %s' % (values, art))
    lines.append('};')
    return '\n'.join(lines) + '\n'


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    p.add_argument('source')
    p.add_argument('--name', required=True, help='C++ array name, such as Font0808')
    p.add_argument('--cell', required=True, help='target cell, WIDTHxHEIGHT')
    p.add_argument('--double', action='store_true', help='double every column')
    p.add_argument('--dx', type=int, help='left offset in the cell (default: centred)')
    p.add_argument('--dy', type=int, help='target row of source row 0 (default: centred)')
    p.add_argument('--trim-right', action='store_true',
                   help='clear ink in the last column instead of failing')
    p.add_argument('--trim-rows', help='source rows A-B to clear before placing')
    p.add_argument('--fit', action='store_true',
                   help='move a glyph that would cross the top or bottom edge back inside, whole')
    p.add_argument('--origin', help='source description for the header comment')
    p.add_argument('--notice', help='copyright line for the header comment')
    p.add_argument('--show', action='store_true', help='print the glyphs as text art')
    p.add_argument('-o', '--output', help='C++ file to write (default: standard output)')
    args = p.parse_args(argv)

    width, height = (int(v) for v in args.cell.lower().split('x'))
    trim_rows = None
    if args.trim_rows:
        lo, hi = args.trim_rows.split('-')
        trim_rows = (int(lo), int(hi))
    font = load(args.source)
    try:
        glyphs, trimmed = convert(font, width, height, args.double, args.dx, args.dy,
                                  args.trim_right, trim_rows, args.fit)
    except ValueError as e:
        sys.exit('fontconv: %s: %s' % (args.source, e))
    for code in sorted(trimmed):
        print('fontconv: changed 0x%02X %r: %s' % (code, chr(code), ', '.join(sorted(trimmed[code]))),
              file=sys.stderr)
    if args.show:
        for i, rows in enumerate(glyphs):
            print('0x%02X %r' % (FIRST + i, chr(FIRST + i)))
            for row in rows:
                print('  ' + ''.join('#' if b else '.' for b in row))
        return
    text = emit(args.name, width, height, glyphs, args.origin or args.source, args.notice)
    if args.output:
        with open(args.output, 'w') as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == '__main__':
    main(sys.argv[1:])
