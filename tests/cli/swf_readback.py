#!/usr/bin/python3
"""Packs corpus images with veldrin-pack and reads the movie back with
yaswfp, an independent SWF parser: tags, ids, depths, names, JPEG and alpha
sizes must all be as expected, plain and compressed."""
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from yaswfp import swfparser

pack, corpus = sys.argv[1], sys.argv[2]
images = [  # file, width, height
    ("pngsuite/basn6a08.png", 32, 32),
    ("jpeg/hopper.jpg", 128, 128),
    ("gif/transparent.gif", 200, 150),
    ("pngsuite/basi3p02.png", 32, 32),
]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def verify(movie_path, compressed):
    with open(movie_path, "rb") as f:
        swf = swfparser.SWFParser(f)
    check(swf.header.Signature == ("CWS" if compressed else "FWS"), "signature")
    check(swf.header.Version == 9, "version")
    check(swf.header.FrameCount == 1, "frame count")
    check(swf.header.FrameSize == (0, 11000, 0, 8000), "stage size")
    names = [t.name for t in swf.tags]
    check(names[:3] == ["FileAttributes", "SetBackgroundColor", "DefineSceneAndFrameLabelData"], "prologue tags")
    check(names[-1] == "ShowFrame", "closing ShowFrame")
    symbols = swf.tags[3:-1]
    check(len(symbols) == 4 * len(images), "four tags per image")
    for k, (name, width, height) in enumerate(images):
        bitmap, shape, sprite, place = symbols[4 * k:4 * k + 4]
        c, d = 3 * k + 1, k + 1
        check(type(bitmap).__name__ == "UnknownObject" and bitmap.name == "DefineBitsJPEG3", f"{name}: bitmap tag")
        char_id, offset = struct.unpack_from("<HI", bitmap.raw_payload)
        jpeg = bitmap.raw_payload[6:6 + offset]
        check(char_id == c, f"{name}: bitmap id")
        check(jpeg[:2] == b"\xff\xd8" and jpeg[-2:] == b"\xff\xd9", f"{name}: whole JPEG stream")
        alpha = zlib.decompress(bitmap.raw_payload[6 + offset:])
        check(len(alpha) == width * height, f"{name}: alpha plane of {len(alpha)} bytes")
        check(shape.name == "DefineShape" and shape.ShapeId == c + 1, f"{name}: shape id")
        check(shape.ShapeBounds == (0, 20 * width, 0, 20 * height), f"{name}: shape bounds")
        check(sprite.name == "DefineSprite" and sprite.CharacterID == c + 2, f"{name}: sprite id")
        inner = sprite.ControlTags[0]
        check(inner.name == "PlaceObject2" and inner.CharacterId == c + 1 and inner.Depth == d, f"{name}: inner placement")
        check(place.name == "PlaceObject2", f"{name}: placement tag")
        check(place.CharacterId == c + 2 and place.Depth == d, f"{name}: placement id and depth")
        expected = os.path.splitext(os.path.basename(name))[0]
        check(place.Name == expected, f"{name}: instance name {place.Name!r}")


with tempfile.TemporaryDirectory() as tmp:
    paths = [os.path.join(corpus, name) for name, _, _ in images]
    for compressed in (False, True):
        out = os.path.join(tmp, "lib.swf")
        cmd = [pack, "-o", out] + (["--compress"] if compressed else []) + paths
        subprocess.run(cmd, check=True)
        verify(out, compressed)

for f in failures:
    print("FAIL:", f)
print(f"swf_readback: {'ok' if not failures else str(len(failures)) + ' failures'}")
sys.exit(1 if failures else 0)
