#!/usr/bin/python3
"""The benchmark table: veldrin-pack end to end against the single-thread floor.

Usage: bench/run.py BUILD_DIR   (bench/run.sh generates the image sets first)
Environment: BENCH_RUNS=N       runs per figure, the best (minimum) is kept; default 5

Every configuration is run once per round and the rounds are interleaved, so
that a burst of load from elsewhere hits all figures alike rather than one.
"""

import hashlib
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

RUNS = int(os.environ.get("BENCH_RUNS", "5"))
CORES = os.cpu_count() or 1
MB = 1024 * 1024

# Targets, as ratios: plain with all cores against the floor per set; with
# --compress against floor + one-shot zlib of the body; one job against either.
PLAIN_ALL_TARGET = {"photos": 0.60, "icons": 0.70}
COMPRESS_ALL_TARGET = 0.75
ONE_JOB_TARGET = 1.10
MEMORY_SLACK = 64 * MB


def cpu_times():
    """(busy, total) jiffies over all cores, from /proc/stat."""
    fields = [int(v) for v in Path("/proc/stat").read_text().splitlines()[0].split()[1:]]
    idle = fields[3] + fields[4]  # idle + iowait
    return sum(fields) - idle, sum(fields)


class OtherLoad:
    """Cores kept busy by other processes while a single-thread run was going on."""

    def __init__(self):
        self.samples = []

    def around(self, action):
        busy0, total0 = cpu_times()
        value = action()
        busy1, total1 = cpu_times()
        if total1 > total0:
            self.samples.append(max(0.0, (busy1 - busy0) / (total1 - total0) * CORES - 1))
        return value

    def mean(self):
        return sum(self.samples) / len(self.samples) if self.samples else 0.0


OTHER_LOAD = OtherLoad()


def key_values(text):
    values = {}
    for line in text.splitlines():
        key, _, value = line.partition(" ")
        if value:
            values[key] = float(value)
    return values


def run_timed(command, keep_output=False):
    """Wall seconds, CPU seconds (user + system), peak resident set size (bytes)
    and, if asked, the standard output of one process."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-v", "-o", report.name, *command], check=True, text=True,
                              stdout=subprocess.PIPE if keep_output else subprocess.DEVNULL)
        wall = time.perf_counter() - start
        rss_kb = 0
        cpu = 0.0
        for line in report.read().splitlines():
            if "Maximum resident set size" in line:
                rss_kb = int(line.rsplit(":", 1)[1])
            elif "User time (seconds)" in line or "System time (seconds)" in line:
                cpu += float(line.rsplit(":", 1)[1])
    return wall, cpu, rss_kb * 1024, done.stdout


def run_floor(build, args):
    """The floor's figures. Its seconds are the process's wall time, taken the
    same way as veldrin-pack's, so that starting a process counts on both sides;
    the floor's own clock stays in "inner_seconds"."""
    wall, cpu, _, output = run_timed([str(build / "bench" / "veldrin_floor"), *args], keep_output=True)
    values = key_values(output)
    if "floor_seconds" in values:
        values["inner_seconds"] = values["floor_seconds"]
        values["floor_seconds"] = wall
        values["cpu_seconds"] = cpu
    return values


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


class SetResult:
    def __init__(self, name, images):
        self.name = name
        self.images = images
        self.floor = None          # the best floor run's key/values
        self.fresh = None          # the best floor run with new buffers per image
        self.zlib = None           # one-shot zlib of the plain body
        self.runs = {}             # (compress, jobs) -> [best wall, its cpu, peak rss, output size]


def configurations():
    jobs = sorted({1, CORES})
    return [(compress, j) for compress in (False, True) for j in jobs]


def output_path(out_dir, set_name, compress, jobs):
    return out_dir / f"{set_name}-{'compress' if compress else 'plain'}-j{jobs}.swf"


def measure_set(build, out_dir, name, images):
    result = SetResult(name, images)
    pack = str(build / "cli" / "veldrin-pack")
    files = [str(i) for i in images]
    for _ in range(RUNS):
        floor = OTHER_LOAD.around(lambda: run_floor(build, files))
        if result.floor is None or floor["floor_seconds"] < result.floor["floor_seconds"]:
            result.floor = floor
        fresh = run_floor(build, ["--fresh", *files])
        if result.fresh is None or fresh["floor_seconds"] < result.fresh["floor_seconds"]:
            result.fresh = fresh
        for compress, jobs in configurations():
            out = output_path(out_dir, name, compress, jobs)
            command = [pack, "-j", str(jobs), *(["--compress"] if compress else []), "-o", str(out), *files]
            wall, cpu, rss, _ = run_timed(command)
            best = result.runs.setdefault((compress, jobs), [wall, cpu, rss, 0])
            if wall < best[0]:
                best[0:2] = [wall, cpu]
            best[2] = max(best[2], rss)  # the worst peak: memory is a bound, not a best case
            best[3] = out.stat().st_size
    body = output_path(out_dir, name, False, 1)
    for _ in range(RUNS):
        zlib = run_floor(build, ["--zlib-body", str(body)])
        if result.zlib is None or zlib["zlib_seconds"] < result.zlib["zlib_seconds"]:
            result.zlib = zlib
    return result


def verdict(ok):
    return "met" if ok else "MISSED"


def print_set(result, out_dir):
    f = result.floor
    floor_s = f["floor_seconds"]
    zlib_s = result.zlib["zlib_seconds"]
    megapixels = f["pixels"] / 1e6
    largest = f["largest_rgba"]
    print(f"\n== {result.name}: {int(f['images'])} images, {megapixels:.1f} MP, "
          f"largest decoded image {largest / MB:.1f} MB ==")
    print(f"floor, 1 thread (libpng + TurboJPEG q80 + zlib alpha): {floor_s:.3f} s (cpu {f['cpu_seconds']:.3f},"
          f" process start excluded {f['inner_seconds']:.3f})\n   [read {f['read_seconds']:.3f}, decode {f['decode_seconds']:.3f}, jpeg {f['jpeg_seconds']:.3f},"
          f" alpha plane {f['alpha_seconds']:.3f}, zlib {f['zlib_alpha_seconds']:.3f}]")
    fresh = result.fresh["floor_seconds"]
    print(f"floor with new buffers for every image: {fresh:.3f} s"
          f"   (touching new memory costs {fresh - floor_s:+.3f} s here)")
    print(f"one-shot zlib of the plain body ({result.zlib['zlib_body_bytes'] / MB:.1f} MB): {zlib_s:.3f} s"
          f"   floor + zlib = {floor_s + zlib_s:.3f} s")
    header = (f"{'run':<11}{'jobs':>5}{'best s':>9}{'cpu s':>8}{'ratio':>8}{'  of':<9}{'target':>8}{'':>8}"
              f"{'img/s':>9}{'MP/s':>8}{'peak RSS':>10}{'bound':>9}{'':>8}{'output':>10}")
    print(header)
    for (compress, jobs), (wall, cpu, rss, size) in sorted(result.runs.items()):
        base = floor_s + zlib_s if compress else floor_s
        ratio = wall / base
        if jobs == 1:
            target = ONE_JOB_TARGET
        else:
            target = COMPRESS_ALL_TARGET if compress else PLAIN_ALL_TARGET[result.name]
        bound = 2 * size + (jobs + 1) * largest + MEMORY_SLACK
        print(f"{'--compress' if compress else 'plain':<11}{jobs:>5}{wall:>9.3f}{cpu:>8.3f}{ratio:>8.3f}"
              f"{'  F+zlib' if compress else '  F':<9}{'<= ' + format(target, '.2f'):>8}{verdict(ratio <= target):>8}"
              f"{f['images'] / wall:>9.1f}{megapixels / wall:>8.1f}{rss / MB:>8.1f}MB{bound / MB:>7.1f}MB"
              f"{verdict(rss <= bound):>8}{size / MB:>8.2f}MB")
    for compress in (False, True):
        digests = {digest(output_path(out_dir, result.name, compress, j)) for c, j in configurations() if c == compress}
        print(f"{'--compress' if compress else 'plain'} output identical across job counts: "
              f"{'yes' if len(digests) == 1 else 'NO'}")


LARGE_JOBS = 2
LARGE_BOUND = 96 * MB
LARGE_MIN_MOVIE = 500 * 1000 * 1000
LINEAR_TARGET = 10.5


def measure_large(build, out_dir, images):
    """Peak memory on a movie of over 500 MB: it must not grow with the movie."""
    print(f"\n== memory on a large movie: the photos x{len(images) // 12} ({len(images)} images), "
          f"{LARGE_JOBS} jobs, one run ==")
    print(f"{'run':<11}{'jobs':>5}{'wall s':>9}{'img/s':>9}{'peak RSS':>11}{'bound':>9}{'':>8}{'output':>11}")
    for compress in (False, True):
        out = out_dir / f"large-{'compress' if compress else 'plain'}.swf"
        command = [str(build / "cli" / "veldrin-pack"), "-j", str(LARGE_JOBS), *(["--compress"] if compress else []),
                   "-o", str(out), *map(str, images)]
        try:
            wall, _, rss, _ = run_timed(command)
            size = out.stat().st_size
        finally:
            out.unlink(missing_ok=True)
        big_enough = "" if size >= LARGE_MIN_MOVIE else "   (movie under 500 MB: the bound proves nothing)"
        print(f"{'--compress' if compress else 'plain':<11}{LARGE_JOBS:>5}{wall:>9.3f}{len(images) / wall:>9.1f}"
              f"{rss / MB:>8.1f}MiB{LARGE_BOUND / MB:>6.0f}MiB{verdict(rss <= LARGE_BOUND):>8}{size / MB:>8.1f}MiB"
              f"{big_enough}", flush=True)


def measure_linear(build, out_dir, sets):
    """Ten times the list against the list once, plain, all cores, interleaved rounds."""
    print(f"\n== time in a straight line: each set packed once and ten times over, {CORES} jobs, "
          f"best of {RUNS} ==")
    pack = str(build / "cli" / "veldrin-pack")
    best = {}
    for _ in range(RUNS):
        for name in ("icons", "photos"):
            for folder in (name, f"{name}-x10"):
                images = sorted((sets / folder).glob("*.png"))
                out = out_dir / f"linear-{folder}.swf"
                wall = run_timed([pack, "-j", str(CORES), "-o", str(out), *map(str, images)])[0]
                best[folder] = min(best.get(folder, wall), wall)
                out.unlink(missing_ok=True)
    print(f"{'set':<8}{'x1 s':>9}{'x10 s':>9}{'ratio':>8}{'target':>10}")
    for name in ("icons", "photos"):
        ratio = best[f"{name}-x10"] / best[name]
        print(f"{name:<8}{best[name]:>9.3f}{best[f'{name}-x10']:>9.3f}{ratio:>8.2f}{'<= ' + str(LINEAR_TARGET):>10}"
              f"{verdict(ratio <= LINEAR_TARGET):>8}", flush=True)


WINDOW_ICONS = 1000
# Targets of the window's background work (ratios, and seconds where absolute).
ADD_RETURN_TARGET = 0.100
THUMBNAILS_TARGET = 1.5      # against veldrin-pack packing the same files
PREVIEW_TARGET = 2.0         # against the floor's decode + encode of the one photo
WARM_CONVERT_TARGET = 0.2    # against a conversion without the cache
STALL_TARGET = 0.050


def window_icons(sets):
    """WINDOW_ICONS names for the icons (links, each icon under several names)."""
    folder = sets / f"icons-x{WINDOW_ICONS}"
    folder.mkdir(exist_ok=True)
    icons = sorted((sets / "icons").glob("*.png"))
    for index in range(WINDOW_ICONS):
        icon = icons[index % len(icons)]
        link = folder / f"{icon.stem}_{index:04}.png"
        if not link.is_symlink():
            link.symlink_to(Path("..") / "icons" / icon.name)
    return folder


def measure_window(build, sets, out_dir):
    """The window's thumbnails, sizes, preview and warm conversion (veldrin_preview_bench)."""
    tool = build / "bench" / "veldrin_preview_bench"
    if not tool.exists():
        print("\n== window: veldrin_preview_bench not built (no Qt), skipped ==")
        return
    icons = window_icons(sets)
    files = sorted(str(f) for f in icons.glob("*.png"))
    pack = str(build / "cli" / "veldrin-pack")
    pack_s = min(run_timed([pack, "-o", str(out_dir / "window-icons.swf"), *files])[0] for _ in range(RUNS))
    photo = sorted((sets / "photos").glob("*.png"))[0]
    floor_s = min(run_floor(build, [str(photo)])["inner_seconds"] for _ in range(RUNS))
    # The movies go to memory where there is a tmpfs: the disk's flush (the
    # same for a warm and a cold conversion) is not what is compared.
    movies = Path("/dev/shm") if Path("/dev/shm").is_dir() else out_dir
    movies = Path(tempfile.mkdtemp(prefix="veldrin-preview-bench-", dir=movies))
    best = {}
    rss = 0
    for _ in range(max(1, min(RUNS, 3))):
        _, _, peak, output = run_timed([str(tool), str(icons), str(sets / "photos"), str(movies)], keep_output=True)
        values = key_values(output)
        rss = max(rss, peak)
        for key, value in values.items():
            worst = "stall" in key or "rss" in key or key.startswith("cache")
            if key not in best or (value > best[key] if worst else value < best[key]):
                best[key] = value
    for movie in movies.glob("*.swf"):
        movie.unlink()
    movies.rmdir()
    print(f"\n== window: {int(best['icons'])} icons, then the photos (best of {max(1, min(RUNS, 3))};"
          f" movies written to {movies.parent}) ==")
    rows = [
        ("control back after adding the icons", best["add_return_seconds"], None, ADD_RETURN_TARGET, "s"),
        ("all thumbnails in", best["thumbnails_seconds"], pack_s, THUMBNAILS_TARGET, "veldrin-pack"),
        ("all sizes in", best["sizes_seconds"], pack_s, None, "veldrin-pack"),
        ("preview of a photo after a quality change", best["preview_seconds"], floor_s, PREVIEW_TARGET,
         "floor 1 photo"),
        ("convert, cache warm (photos)", best["warm_convert_seconds"], best["cold_convert_seconds"],
         WARM_CONVERT_TARGET, "cold convert"),
        ("longest event-loop stall, icons filling in", best["add_longest_stall_seconds"], None, STALL_TARGET, "s"),
        ("longest stall, icons re-encoded", best["icons_quality_longest_stall_seconds"], None, STALL_TARGET, "s"),
        ("longest stall, photos re-encoded", best["photos_longest_stall_seconds"], None, STALL_TARGET, "s"),
    ]
    print(f"{'figure':<44}{'seconds':>9}{'against':>9}{'ratio':>8}  {'target':<22}")
    for name, seconds, base, target, unit in rows:
        if base is None:
            verdict_text = "" if target is None else f"<= {target * 1000:.0f} ms {verdict(seconds <= target)}"
            print(f"{name:<44}{seconds:>9.3f}{'':>9}{'':>8}  {verdict_text}")
        else:
            ratio = seconds / base
            verdict_text = "" if target is None else f"<= {target:.2f} x {unit} {verdict(ratio <= target)}"
            print(f"{name:<44}{seconds:>9.3f}{base:>9.3f}{ratio:>8.3f}  {verdict_text}")
    print(f"preview job alone (no window, cold cache): {best['preview_job_seconds']:.3f} s")
    print(f"warm and cold conversions identical: {'yes' if best['warm_cold_identical'] == 1 else 'NO'}")
    print(f"peak RSS with {int(best['icons'])} icons listed and previewed: {best['icons_peak_rss_bytes'] / MB:.1f} MB"
          f" (whole run {rss / MB:.1f} MB); bitmap cache bound {best['cache_bound_bytes'] / MB:.0f} MB,"
          f" held {best['cache_held_bytes'] / MB:.1f} MB")


ANIMATION_FRAMES = (50, 500)


def measure_animation(build, out_dir):
    """--animate on a generated GIF: time in proportion to its frames, memory
    that of one frame, so the longer GIF must cost as little memory."""
    print(f"\n== --animate: a generated 320 x 240 GIF, {' and '.join(map(str, ANIMATION_FRAMES))} frames, "
          f"best of {RUNS} ==")
    print(f"{'frames':>7}{'wall s':>9}{'ms/frame':>10}{'peak RSS':>11}{'output':>11}")
    pack = str(build / "cli" / "veldrin-pack")
    for frames in ANIMATION_FRAMES:
        gif = out_dir / f"animated-{frames}.gif"
        out = out_dir / f"animated-{frames}.swf"
        subprocess.run([str(build / "bench" / "veldrin_animated_gif"), str(frames), str(gif)], check=True)
        best_wall, best_rss = None, None
        try:
            for _ in range(RUNS):
                wall, _, rss, _ = run_timed([pack, "--quiet", "--animate", "-o", str(out), str(gif)])
                best_wall = wall if best_wall is None else min(best_wall, wall)
                best_rss = rss if best_rss is None else min(best_rss, rss)
            size = out.stat().st_size
        finally:
            out.unlink(missing_ok=True)
            gif.unlink(missing_ok=True)
        print(f"{frames:>7}{best_wall:>9.3f}{best_wall / frames * 1000:>10.2f}{best_rss / MB:>8.1f}MiB"
              f"{size / MB:>8.2f}MiB", flush=True)


def process_start(build):
    best = min(run_timed([str(build / "cli" / "veldrin-pack"), "--version"])[0] for _ in range(RUNS))
    return best


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bench/run.py BUILD_DIR")
    build = Path(sys.argv[1]).resolve()
    sets = build / "bench-sets"
    out_dir = build / "bench-out"
    out_dir.mkdir(exist_ok=True)
    print(f"Veldrin benchmarks: {CORES} cores, best of {RUNS} runs, wall time. "
          f"Load average at start: {os.getloadavg()[0]:.2f}")
    print(f"veldrin-pack process start (--version): {process_start(build) * 1000:.1f} ms")
    results = []
    for name in ("photos", "icons"):
        images = sorted((sets / name).glob("*.png"))
        results.append(measure_set(build, out_dir, name, images))
    for result in results:
        print_set(result, out_dir)
    measure_linear(build, out_dir, sets)
    measure_large(build, out_dir, sorted((sets / "large").glob("*.png")))
    measure_window(build, sets, out_dir)
    measure_animation(build, out_dir)
    other = OTHER_LOAD.mean()
    print(f"\nOther processes kept {other:.2f} of the {CORES - 1} spare core(s) busy during the floor runs"
          + ("   (busy machine: the all-core figures are pessimistic, rerun when idle)" if other > 0.15 else ""))
    sys.stdout.flush()
    print("\n== micro-benchmarks ==", flush=True)
    subprocess.run([str(build / "bench" / "veldrin_micro")], check=True)
    print("\n== stop latency ==", flush=True)
    subprocess.run([str(build / "bench" / "veldrin_stop_latency")], check=True)


if __name__ == "__main__":
    main()
