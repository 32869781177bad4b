#!/usr/bin/python3
"""Packs images into a SWC library with veldrin-pack and reads it back as a
library path does, with Python's own zip and XML readers: the zip holds
catalog.xml then library.swf, dated 1980-01-01; the catalog is the SWC
catalog (versions, one library "library.swf"); every script of the catalog
is one DoABC tag of the movie, named alike, and defines a class the movie's
SymbolClass links to a symbol. Packing the same images again, later and in
another time zone, gives the same bytes."""
import os
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
import zipfile
import zlib

pack, corpus = sys.argv[1], sys.argv[2]
NS = "{http://www.adobe.com/flash/swccatalog/9}"
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def tags(movie):
    """(code, body) of every top-level tag."""
    body = zlib.decompress(movie[8:]) if movie[:1] == b"C" else movie[8:]
    nbits = body[0] >> 3
    at = (5 + 4 * nbits + 7) // 8 + 4  # stage RECT, frame rate and count
    while at < len(body):
        head, = struct.unpack_from("<H", body, at)
        code, length, at = head >> 6, head & 63, at + 2
        if length == 63:
            length, = struct.unpack_from("<I", body, at)
            at += 4
        yield code, body[at:at + length]
        at += length


def abc_names_and_symbols(movie):
    names, symbols = [], {}
    for code, body in tags(movie):
        if code == 82:  # DoABC: flags, name, code
            names.append(body[4:body.index(b"\0", 4)].decode())
        elif code == 76:  # SymbolClass: count, then (id, name) pairs
            count, = struct.unpack_from("<H", body)
            at = 2
            for _ in range(count):
                ident, = struct.unpack_from("<H", body, at)
                end = body.index(b"\0", at + 2)
                symbols[body[at + 2:end].decode()] = ident
                at = end + 1
    return names, symbols


def run(args, env=None):
    result = subprocess.run([pack, *args], capture_output=True, env=env)
    check(result.returncode == 0, f"veldrin-pack {args}: status {result.returncode}: {result.stderr!r}")


with tempfile.TemporaryDirectory() as tmp:
    images = [os.path.join(corpus, name) for name in ("pngsuite/basn6a08.png", "jpeg/hopper.jpg")]
    swc = os.path.join(tmp, "art.swc")
    run(["--quiet", "--package=com.example.art", "-o", swc, *images])
    with zipfile.ZipFile(swc) as z:
        check(z.testzip() is None, "every member's CRC")
        members = z.infolist()
        check([m.filename for m in members] == ["catalog.xml", "library.swf"], "catalog.xml, then library.swf")
        check(all(m.date_time == (1980, 1, 1, 0, 0, 0) for m in members), "fixed dates")
        catalog = ET.fromstring(z.read("catalog.xml"))
        movie = z.read("library.swf")
    check(catalog.tag == NS + "swc", "root element swc in the catalog namespace")
    check(catalog.find(f"{NS}versions/{NS}swc").get("version") == "1.2", "versions/swc")
    libraries = catalog.findall(f"{NS}libraries/{NS}library")
    check([lib.get("path") for lib in libraries] == ["library.swf"], "one library, library.swf")
    scripts = libraries[0].findall(f"{NS}script") if libraries else []
    abc_names, symbols = abc_names_and_symbols(movie)
    check(movie[:3] == b"FWS", "library.swf is a movie")
    check([s.get("name") for s in scripts] == abc_names, f"one script per DoABC tag, named alike: {abc_names}")
    check(len(scripts) == 4, "two classes per image")
    for script in scripts:
        check(script.get("mod") is not None, f"{script.get('name')}: mod")
        defs = [d.get("id") for d in script.findall(f"{NS}def")]
        check(len(defs) == 1 and defs[0].replace(":", ".") in symbols, f"{script.get('name')}: def {defs}")
        named = defs and defs[0].replace(".", "/").replace(":", "/") == script.get("name")
        check(named, f"{script.get('name')}: def names the script")
        deps = {(d.get("id"), d.get("type")) for d in script.findall(f"{NS}dep")}
        check(("AS3", "n") in deps, f"{script.get('name')}: AS3 namespace")
        base = "flash.display:BitmapData" if script.get("name").endswith("BitmapData") else "flash.display:MovieClip"
        check((base, "i") in deps, f"{script.get('name')}: extends {base}")
    check(sorted(symbols) == sorted(
        ["com.example.art.Basn6a08", "com.example.art.Basn6a08BitmapData", "com.example.art.Hopper",
         "com.example.art.HopperBitmapData"]), f"classes {sorted(symbols)}")

    # Later, in another time zone: the same bytes.
    with open(swc, "rb") as f:
        first = f.read()
    time.sleep(2.1)  # past a zip date's two-second step
    env = dict(os.environ, TZ="Pacific/Kiritimati")
    again = os.path.join(tmp, "again.swc")
    run(["--quiet", "--package=com.example.art", "-o", again, *images], env)
    with open(again, "rb") as f:
        check(f.read() == first, "the same images give the same bytes")

for failure in failures:
    print("swc_readback: " + failure, file=sys.stderr)
print(f"swc_readback: {'ok' if not failures else str(len(failures)) + ' failures'}")
sys.exit(1 if failures else 0)
