#!/usr/bin/python3
"""Movies packed with classes, compiled against by a real compiler: Haxe's
-swf-lib reads the classes of the movie's code and their constructors. The
README's Haxe program must compile against a top-level library; a program
that builds every class with its types must compile against a library with
classes at top level and one with a package, each as a movie and as a SWC; a class that is not there and
a class of the wrong kind must fail to compile, which shows the check is real.
Exit status 77 (skipped) when haxe is not installed."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

pack, corpus, readme = sys.argv[1], sys.argv[2], sys.argv[3]
haxe = shutil.which("haxe")
if haxe is None:
    print("haxe is not installed: skipped")
    sys.exit(77)

images = {  # file name in the library -> corpus image
    "logo.png": "pngsuite/basn6a08.png",
    "two words.gif": "gif/transparent.gif",
    "09 start.jpg": "jpeg/hopper.jpg",
}
failures = []


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def readme_program():
    text = open(readme, encoding="utf-8").read()
    section = text[text.index("## Using a library"):]
    return re.search(r"```haxe\n(.*?)```", section, re.S).group(1)


def every_class(imports):
    lines = [f"import {name};" for name in imports]
    lines += ["class Main {", "    static function main() {"]
    for name in ["Logo", "TwoWords", "Image09Start"]:
        lines.append(f"        var s{name}:flash.display.MovieClip = new {name}();")
        lines.append(f"        var b{name}:flash.display.BitmapData = new {name}BitmapData(0, 0);")
        lines.append(f"        var c{name}:flash.display.BitmapData = new {name}BitmapData(4, 4, false, 0xFF00FF00);")
    lines += ["    }", "}", ""]
    return "\n".join(lines)


def wrong(body, imports=()):
    lines = [f"import {name};" for name in imports]
    return "\n".join(lines + ["class Main {", "    static function main() {", "        " + body, "    }", "}", ""])


def compile_main(work, program, libs):
    src = os.path.join(work, "src")
    os.makedirs(src, exist_ok=True)
    with open(os.path.join(src, "Main.hx"), "w", encoding="utf-8") as f:
        f.write(program)
    args = [haxe, "-cp", src, "-main", "Main", "-swf", os.path.join(work, "main.swf")]
    for lib in libs:
        args += ["-swf-lib", lib]
    return run(args, work)


def main():
    with tempfile.TemporaryDirectory() as work:
        art = os.path.join(work, "art")
        os.makedirs(art)
        for name, source in images.items():
            shutil.copyfile(os.path.join(corpus, source), os.path.join(art, name))
        top = os.path.join(work, "top.swf")
        packaged = os.path.join(work, "packaged.swf")
        # SWC libraries, which have the classes without being asked.
        library = os.path.join(work, "lib.swc")
        packaged_library = os.path.join(work, "packaged.swc")
        for args in (["--classes", "-o", top, art], ["--package=com.example.art", "-c", "-o", packaged, art],
                     ["-o", library, art], ["--package=com.example.art", "-c", "-o", packaged_library, art]):
            packed = run([pack] + args, work)
            if packed.returncode != 0:
                print("veldrin-pack failed:", packed.stdout)
                return 1
        rows = [  # name, program, libraries, whether it compiles, what the error must name
            ("ReadmeProgram", readme_program(), [top], True, None),
            ("EveryClassAtTopLevel", every_class([]), [top], True, None),
            ("EveryClassInAPackage",
             every_class([f"com.example.art.{n}{k}" for n in ["Logo", "TwoWords", "Image09Start"]
                          for k in ["", "BitmapData"]]), [packaged], True, None),
            ("MissingClass", wrong("var s:flash.display.MovieClip = new Missing();"), [top], False,
             "Type not found : Missing"),
            ("SpriteClassIsNoBitmapData", wrong("var b:flash.display.BitmapData = new Logo();"), [top], False,
             "Logo should be flash.display.BitmapData"),
            ("BitmapClassIsNoMovieClip", wrong("var s:flash.display.MovieClip = new LogoBitmapData(0, 0);"), [top],
             False, "LogoBitmapData should be flash.display.MovieClip"),
            ("BitmapClassNeedsItsSize", wrong("var b:flash.display.BitmapData = new LogoBitmapData();"), [top],
             False, "Not enough arguments"),
            ("PackagedClassNotAtTopLevel", wrong("var s:flash.display.MovieClip = new Logo();"), [packaged], False,
             "Type not found : Logo"),
            ("EveryClassFromALibrary", every_class([]), [library], True, None),
            ("EveryClassFromAPackagedLibrary",
             every_class([f"com.example.art.{n}{k}" for n in ["Logo", "TwoWords", "Image09Start"]
                          for k in ["", "BitmapData"]]), [packaged_library], True, None),
            ("SpriteClassFromALibraryIsNoBitmapData", wrong("var b:flash.display.BitmapData = new Logo();"),
             [library], False, "Logo should be flash.display.BitmapData"),
        ]
        for name, program, libs, compiles, named in rows:
            result = compile_main(os.path.join(work, name), program, libs)
            ok = (result.returncode == 0) == compiles and (named is None or named in result.stdout)
            print(("ok   " if ok else "FAIL ") + name)
            if not ok:
                failures.append(name)
                print(result.stdout)
    return 1 if failures else 0


sys.exit(main())
