#!/usr/bin/env python3
"""Measures the codec against its speed goals and prints the table in Markdown.

The clip is 100 frames of each picture, 625 lines at 50 Mb/s, run through imxhost to /dev/null. The
yardstick is md5sum over the same UYVY clip. Every job runs once a round on one processor, and its
fastest round counts, so a busy moment cannot favour one job over another. Two jobs more write UYVY
to a file instead, which each round replaces and puts on the disk, to show what that costs.
"""

import argparse
import os
import subprocess
import tempfile
import time
from pathlib import Path

PICTURES = ("coffee-625.uyvy", "grass-625.uyvy", "pan-625.uyvy")

UYVY_GOALS = {"decode": 1.0, "encode": 2.4}  # times the yardstick

# Times UYVY in the same direction: name, imxhost's options, goal.
EITHER_WAY = [
    ("UYVY, active lines", "--geometry active", 1.25),
    ("v210", "--pixels v210", 1.25),
    ("8+2-bit", "--pixels uyvy-8+2", 1.25),
    ("YCbCr 2.14", "--pixels uyvy-2.14", 1.25),
    ("8-bit RGB", "--pixels bgra", 1.25),
    ("16-bit RGB", "--pixels bgra-16", 1.5),
    ("RGB 10.6", "--pixels bgra-10.6", 1.5),
    ("RGB 2.14", "--pixels bgra-2.14", 1.5),
]
# Times the same job to /dev/null, with no goal.
TO_A_FILE = "UYVY, to a file"

DECODE_ONLY = [
    ("UYVY, BT.709", "--colour 709", 1.25),
    ("UYVY, half size", "--size half", 1.0),
    ("UYVY, quarter size", "--size quarter", 1.0),
]


def make_jobs(imxhost, media, repeats, folder):
    """Writes the clips into `folder`, and gives the command for each (direction, name)."""

    def command(direction, options, source, target=os.devnull):
        geometry = "" if "--geometry" in options else "--geometry coded"
        stream = "--standard 625 --rate 50" if direction == "encode" else ""
        return [imxhost, direction, *f"{stream} {geometry} {options}".split(), source, target]

    uyvy, imx = folder / "clip.uyvy", folder / "clip.imx"
    uyvy.write_bytes(b"".join((media / name).read_bytes() * repeats for name in PICTURES))
    subprocess.run(command("encode", "", uyvy, imx), check=True)

    jobs = {("md5sum", "UYVY"): ["md5sum", uyvy], ("decode", "UYVY"): command("decode", "", imx)}
    jobs["decode", TO_A_FILE] = command("decode", "", imx, folder / "decoded.uyvy")
    for name, options, _ in EITHER_WAY + DECODE_ONLY:
        jobs["decode", name] = command("decode", options, imx)
    jobs["encode", "UYVY"] = command("encode", "", uyvy)
    jobs["encode", TO_A_FILE] = command("encode", "", uyvy, folder / "encoded.imx")
    for name, options, _ in EITHER_WAY:
        subprocess.run(command("decode", options, imx, folder / name), check=True)
        jobs["encode", name] = command("encode", options, folder / name)
    return jobs


def milliseconds(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return 1000 * (time.perf_counter() - start)


def print_table(times):
    goals = {name: goal for name, _, goal in EITHER_WAY + DECODE_ONLY}
    print("| work | raster | ms a frame | ratio | goal | |\n|---|---|--:|---|---|---|")
    for (work, name), ms in times.items():
        if work == "md5sum":
            print(f"| {work} | {name} | {ms:.2f} | | | |")
            continue
        if name == TO_A_FILE:
            print(f"| {work} | {name} | {ms:.2f} | {ms / times[work, 'UYVY']:.2f} x /dev/null | | |")
            continue
        base, goal = (work, goals[name]) if name in goals else ("md5sum", UYVY_GOALS[work])
        ratio = ms / times[base, "UYVY"]
        unit = "UYVY" if name in goals else base
        verdict = "met" if ratio <= goal else "**missed**"
        print(f"| {work} | {name} | {ms:.2f} | {ratio:.2f} x {unit} | {goal} | {verdict} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("media", type=Path, help="the folder with " + ", ".join(PICTURES))
    parser.add_argument("--imxhost", default=Path(__file__).parent / "../build/release/imxhost")
    parser.add_argument("--repeats", type=int, default=100, help="frames of each picture")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--cpu", type=int, default=max(os.sched_getaffinity(0)))
    arguments = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        jobs = make_jobs(arguments.imxhost, arguments.media, arguments.repeats, Path(folder))
        os.sync()  # or the clips would be written back during the first rounds
        os.sched_setaffinity(0, {arguments.cpu})
        rounds = [list(map(milliseconds, jobs.values())) for _ in range(arguments.rounds)]
    frames = arguments.repeats * len(PICTURES)
    print_table({job: min(times) / frames for job, times in zip(jobs, zip(*rounds))})


if __name__ == "__main__":
    main()
