#!/usr/bin/env python3
"""Writes the small hostile movies fuzz_swf starts from (fuzz/seeds/swf/):
zlib bombs inflating to the fuzzing build's 32 MiB cap, a huge tag, a body
that ends early, a header declaring 4 GiB, and named moves by the hundred
thousand. Each file stays a few KiB; run.sh copies them beside the movies it
packs."""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'swf')
START = b'\0\0\x18\x01\0'
END = b'\0\0'
CAP = 32 << 20  # VELDRIN_FUZZ_MAX_MOVIE_BYTES


def tag(code, body):
    if len(body) < 63:
        return struct.pack('<H', code << 6 | len(body)) + body
    return struct.pack('<HI', code << 6 | 63, len(body)) + body


def place(depth, character, name):
    body = struct.pack('<BH', 0x22 if character is not None else 0x21, depth)
    if character is not None:
        body += struct.pack('<H', character)
    return tag(26, body + name + b'\0')


def movie(name, body, declared=None):
    with open(os.path.join(HERE, name), 'wb') as out:
        out.write(b'CWS\x0a' + struct.pack('<I', declared if declared is not None else 8 + len(body)))
        out.write(zlib.compress(body, 9))


def main():
    os.makedirs(HERE, exist_ok=True)
    movie('bomb_zeros.swf', START + bytes(CAP - 8 - len(START)))
    huge = 16 << 20
    movie('bomb_huge_tag.swf', START + struct.pack('<HI', 200 << 6 | 63, huge) + bytes(huge) + place(1, 1, b'a') + END)
    movie('bomb_ends_early.swf', START + bytes(8 << 20), declared=CAP)
    movie('declares_4gib.swf', START + place(1, 1, b'a') + END, declared=0xFFFFFFFF)
    moves = b''.join(place(1, None, b'n%d' % (i % 100)) for i in range(100000))
    movie('named_moves.swf', START + place(1, 1, b'first') + moves + END)


if __name__ == '__main__':
    main()
