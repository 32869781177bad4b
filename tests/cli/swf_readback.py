#!/usr/bin/python3
"""Packs corpus images with veldrin-pack and reads the movie back with
yaswfp, an independent SWF parser: tags, ids, depths, names, JPEG and alpha
sizes must all be as expected, plain and compressed. The manifest written
with the movie must say what that reading finds (sizes of tags by this
script's own walk over the record headers), and `--list --json` must agree
with the manifest. Animated GIFs packed with --animate must read back as
sprites of as many frames as their delays make."""
import io
import json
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


def tag_sizes(movie_path):
    """Every top-level tag's size, header included, in file order."""
    with open(movie_path, "rb") as f:
        data = f.read()
    body = zlib.decompress(data[8:]) if data[:1] == b"C" else data[8:]
    at = 45  # the stage RECT, frame rate and count, and the three prologue tags
    sizes = []
    while at < len(body):
        head, = struct.unpack_from("<H", body, at)
        length, header = head & 63, 2
        if length == 63:
            length, = struct.unpack_from("<I", body, at + 2)
            header = 6
        sizes.append(header + length)
        at += header + length
    return sizes


def verify_manifest(movie_path, manifest_path, paths, compressed):
    with open(manifest_path) as f:
        manifest = json.load(f)
    with open(movie_path, "rb") as f:
        swf = swfparser.SWFParser(f)
    check(manifest["file_bytes"] == os.path.getsize(movie_path), "manifest: file_bytes")
    check(manifest["compressed"] is compressed, "manifest: compressed")
    sizes = tag_sizes(movie_path)
    entries = manifest["images"]
    check(len(entries) == len(images), "manifest: one entry per image")
    for k, entry in enumerate(entries[:len(images)]):
        bitmap, shape, sprite, place = swf.tags[3 + 4 * k:7 + 4 * k]
        char_id, = struct.unpack_from("<H", bitmap.raw_payload)
        x0, x1, y0, y1 = shape.ShapeBounds
        expected = {
            "name": place.Name, "source": paths[k], "width": (x1 - x0) // 20, "height": (y1 - y0) // 20,
            "bitmap_id": char_id, "shape_id": shape.ShapeId, "sprite_id": sprite.CharacterID, "depth": place.Depth,
            "kind": "jpeg+alpha", "bitmap_bytes": sizes[4 * k], "symbol_bytes": sum(sizes[4 * k:4 * k + 4]),
            "frames": sprite.FrameCount,
        }
        for key, value in expected.items():
            check(entry.get(key) == value, f"manifest image {k}: {key} {entry.get(key)!r}, the movie says {value!r}")


def verify_listing(movie_path, manifest_path):
    listed = json.loads(subprocess.run([pack, "--list", movie_path, "--json"], check=True,
                                       capture_output=True, text=True).stdout)
    with open(manifest_path) as f:
        manifest = json.load(f)
    check(listed["file_bytes"] == manifest["file_bytes"], "--list: file_bytes")
    check(listed["compressed"] == manifest["compressed"], "--list: compressed")
    check(len(listed["placements"]) == len(manifest["images"]), "--list: one placement per image")
    for k, (placement, image) in enumerate(zip(listed["placements"], manifest["images"])):
        for key in image.keys() - {"source"}:
            check(placement.get(key) == image[key], f"--list placement {k}: {key} {placement.get(key)!r}, "
                                                    f"the manifest says {image[key]!r}")


animated = ["gif/chi.gif", "gif/dispose_bgnd.gif", "gif/dispose_bgnd_transparency.gif", "gif/missing_background.gif"]


def gif_delays(path):
    """Each frame's delay in hundredths of a second, walking the GIF's blocks
    by hand (0 for a frame without a Graphic Control Extension)."""
    with open(path, "rb") as f:
        data = f.read()
    at = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
    delays, delay = [], 0

    def skip_blocks(at):
        while data[at]:
            at += data[at] + 1
        return at + 1
    while data[at] != 0x3B:
        if data[at] == 0x21:
            if data[at + 1] == 0xF9:
                delay, = struct.unpack_from("<H", data, at + 4)
            at = skip_blocks(at + 2)
        else:  # an image: its descriptor, a local table, the code size, the data
            flags = data[at + 9]
            at += 10 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
            at = skip_blocks(at + 1)
            delays.append(delay)
            delay = 0
    return delays


def movie_frames(delay):
    """The movie frames a GIF frame lasts at 15 frames per second."""
    delay = 10 if delay <= 1 else delay
    return max(1, (delay * 15 + 50) // 100)


def verify_animated(movie_path, manifest_path, paths):
    """Each animated GIF a sprite: its first picture's shape placed, each next
    one replacing it at the same depth (the image's), one ShowFrame a movie frame, every
    shape defined before the sprite; the manifest's frames are the sprite's."""
    with open(movie_path, "rb") as f:
        swf = swfparser.SWFParser(f)
    with open(manifest_path) as f:
        entries = json.load(f)["images"]
    sprites = [t for t in swf.tags if t.name == "DefineSprite"]
    shapes = {t.ShapeId for t in swf.tags if t.name == "DefineShape"}
    check(len(sprites) == len(paths) == len(entries), "animated: one sprite per image")
    for path, sprite, entry in zip(paths, sprites, entries):
        name = os.path.basename(path)
        expected = sum(movie_frames(d) for d in gif_delays(path))
        shows = [t for t in sprite.ControlTags if t.name == "ShowFrame"]
        places = [t for t in sprite.ControlTags if t.name == "PlaceObject2"]
        check(sprite.FrameCount == expected == len(shows), f"{name}: {sprite.FrameCount} frames, "
                                                           f"{len(shows)} shown, the delays say {expected}")
        check(entry["frames"] == sprite.FrameCount, f"{name}: manifest frames {entry['frames']}")
        check(entry["sprite_id"] == sprite.CharacterID, f"{name}: manifest sprite id")
        check(len(places) >= 2 and not places[0].PlaceFlagMove and all(p.PlaceFlagMove for p in places[1:]),
              f"{name}: placed once, then replaced")
        check(all(p.Depth == entry["depth"] and p.CharacterId in shapes for p in places),
              f"{name}: defined shapes at the image's depth")
        check(places[0].CharacterId == entry["shape_id"], f"{name}: the first picture's shape")


with tempfile.TemporaryDirectory() as tmp:
    paths = [os.path.join(corpus, name) for name, _, _ in images]
    for compressed in (False, True):
        out = os.path.join(tmp, "lib.swf")
        manifest = os.path.join(tmp, "lib.json")
        cmd = [pack, "-o", out, "--manifest", manifest] + (["--compress"] if compressed else []) + paths
        subprocess.run(cmd, check=True)
        verify(out, compressed)
        verify_manifest(out, manifest, paths, compressed)
        verify_listing(out, manifest)
        animated_paths = [os.path.join(corpus, name) for name in animated]
        subprocess.run([pack, "--animate", "-o", out, "--manifest", manifest]
                       + (["--compress"] if compressed else []) + animated_paths, check=True)
        verify_animated(out, manifest, animated_paths)

for f in failures:
    print("FAIL:", f)
print(f"swf_readback: {'ok' if not failures else str(len(failures)) + ' failures'}")
sys.exit(1 if failures else 0)
