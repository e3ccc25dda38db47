#!/usr/bin/env python3
"""Measures songs in stereo: each side's integrated loudness (LUFS, as
`vornel render --stereo` reports it) and RMS level (dBFS), and the
correlation of the left and right sides (1: the same sound on both, 0:
unrelated, -1: opposed), over the whole song.

    scripts/stereo_measures.py [--vornel TOOL] SONG...

TOOL defaults to build/tools/vornel. Prints one line a song.
"""
import argparse
import array
import math
import os
import re
import subprocess
import sys
import tempfile


def render(tool, song, raw):
    """Renders the song's stereo sides into `raw`; returns the summary line."""
    done = subprocess.run([tool, "render", "--stereo", "--raw", song, raw], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{song}: {done.stderr.strip()}")
    return done.stdout.strip().splitlines()[-1]


def sides(raw):
    samples = array.array("h")
    with open(raw, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    return samples[0::2], samples[1::2]


def rms_dbfs(side):
    power = math.fsum(s * s for s in side) / max(len(side), 1)
    return 10 * math.log10(power / 32768.0**2) if power > 0 else -math.inf


def correlation(left, right):
    n = len(left)
    mean_l = math.fsum(left) / n
    mean_r = math.fsum(right) / n
    cov = math.fsum((l - mean_l) * (r - mean_r) for l, r in zip(left, right))
    var_l = math.fsum((l - mean_l) ** 2 for l in left)
    var_r = math.fsum((r - mean_r) ** 2 for r in right)
    return cov / math.sqrt(var_l * var_r) if var_l > 0 and var_r > 0 else math.nan


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vornel", default=os.path.join(os.path.dirname(__file__), "..", "build", "tools", "vornel"))
    parser.add_argument("songs", nargs="+")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        raw = os.path.join(work, "song.raw")
        for song in arguments.songs:
            summary = render(arguments.vornel, song, raw)
            loudness = re.search(r"loudness left (\S+) LUFS, right (\S+) LUFS", summary)
            left, right = sides(raw)
            print(f"{os.path.basename(song)}: loudness left {loudness.group(1)} LUFS, right {loudness.group(2)} LUFS; "
                  f"RMS left {rms_dbfs(left):.1f} dBFS, right {rms_dbfs(right):.1f} dBFS; "
                  f"correlation {correlation(left, right):.3f}")


if __name__ == "__main__":
    main()
