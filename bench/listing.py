#!/usr/bin/env python3
"""bench/listing.py VELDRIN_PACK: seconds and peak memory of `veldrin-pack --list`
on movies made to hurt a reader, generated in a temporary folder:
one sprite (5,000 inner placements) moved under 10,000 names, a zlib bomb
inflating to 1 GiB, 3.5 million named placements (text and JSON, rows
written to /dev/null), and 8 GiB of no movie (sparse)."""
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib


def tag(code, body):
    if len(body) < 63:
        return struct.pack('<H', code << 6 | len(body)) + body
    return struct.pack('<HI', code << 6 | 63, len(body)) + body


def place(depth, character, name):
    flags = 0x22 if character is not None else 0x21
    body = struct.pack('<BH', flags, depth)
    if character is not None:
        body += struct.pack('<H', character)
    return tag(26, body + name + b'\0')


START = b'\0\0\x18\x01\0'
END = b'\0\0'


def write_movie(path, chunks, declared=None):
    """chunks: an iterable of body pieces, deflated as they come."""
    packer = zlib.compressobj(9)
    size = 0
    with open(path, 'wb') as out:
        out.write(b'CWS\x0a' + b'\0\0\0\0')
        for chunk in chunks:
            size += len(chunk)
            out.write(packer.compress(chunk))
        out.write(packer.flush())
        out.seek(4)
        out.write(struct.pack('<I', declared if declared is not None else 8 + size))


def moves(path):
    sprite = struct.pack('<HH', 2, 1) + tag(26, b'\x02\x01\x00\x01\x00') * 5000 + b'\x40\x00' + END
    write_movie(path, [START + tag(39, sprite) + place(1, 2, b'first'),
                       b''.join(place(1, None, b'n%d' % i) for i in range(10000)), END])


def bomb(path):
    zeros = bytes(1 << 20)
    write_movie(path, [START] + [zeros] * 1024, declared=0xFFFFFFFF)


def many(path):
    write_movie(path, [START + place(1, 7, b'a')] + [place(1, None, b'a') * 100000] * 35 + [END])


def noise(path):
    with open(path, 'wb') as out:
        out.write(os.urandom(64))
        out.truncate(8 << 30)


def measure(pack, args, cwd):
    with open(os.devnull, 'wb') as sink:
        began = time.monotonic()
        child = subprocess.Popen([pack] + args, cwd=cwd, stdout=sink, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.monotonic() - began
    child.returncode = os.waitstatus_to_exitcode(status)
    return seconds, usage.ru_maxrss / 1024, child.returncode


def main():
    pack = os.path.abspath(sys.argv[1])
    rows = [
        ('one sprite under 10,000 names', moves, 'moves.swf', []),
        ('1 GiB bomb declaring 4 GiB (refused)', bomb, 'bomb.swf', []),
        ('3.5 million named placements, text', many, 'many.swf', []),
        ('3.5 million named placements, JSON', None, 'many.swf', ['--json']),
        ('8 GiB of no movie (refused)', noise, 'noise.bin', []),
    ]
    with tempfile.TemporaryDirectory() as folder:
        print('%-40s %10s %10s %12s %6s' % ('--list of', 'file', 'seconds', 'peak MiB', 'exit'))
        for label, make, name, extra in rows:
            path = os.path.join(folder, name)
            if make is not None:
                make(path)
            seconds, peak, status = measure(pack, ['--list', name] + extra, folder)
            size = os.path.getsize(path)
            print('%-40s %10s %10.2f %12.1f %6d' % (label, '%.1f MB' % (size / 1e6), seconds, peak, status))


if __name__ == '__main__':
    main()
