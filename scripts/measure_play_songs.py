#!/usr/bin/env python3
"""The songs and the arithmetic of scripts/measure-play.sh.

  edits SONG ENTRY        writes SONG's edits beside it: song.volume.txt (the
                          master volume lowered) and song.pattern.txt (that,
                          and every note of the pattern order entry ENTRY
                          plays a semitone higher, on every track, so that
                          something sounding changes wherever the save
                          falls; rendered from the entry's first row)
  heard VORNEL ENTRY      reads capture.raw and events.txt of a run from
                          ENTRY and prints, as one JSON line, how many ms
                          after each event its sound was heard
  report RESULTS          prints the median and the runs of each figure
"""

import json
import re
import statistics
import subprocess
import sys
from array import array

RATE = 44100
# The null device is fed 50 ms ahead of the clock: the capture holds that
# much more than has been heard.
AHEAD = RATE * 50 // 1000


def edits(song, entry):
    text = open(song).read()
    volume = re.sub(r"^volume \d+$", "volume 60", text, flags=re.M)
    order = [int(n) for n in re.search(r"^order (.*)$", volume, re.M).group(1).split()]
    lines = volume.split("\n")
    start = lines.index(next(line for line in lines if line.startswith(f"pattern {order[entry]} ")))
    names = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]
    def higher(match):
        step = names.index(match.group(2)) + 1
        return f"{match.group(1)}{names[step % 12]}{int(match.group(3)) + step // 12}"

    for i in range(start + 1, len(lines)):
        if not re.match(r"^\d\d \|", lines[i]):
            break
        lines[i] = re.sub(r"(\| )([A-G][-#])(\d)", higher, lines[i])
    open("song.volume.txt", "w").write(volume)
    open("song.pattern.txt", "w").write("\n".join(lines))


def render(vornel, song, entry):
    subprocess.run([vornel, "render", "--quiet", "--raw", "--start", str(entry), song, "render.raw"], check=True,
                   stdout=subprocess.DEVNULL)
    samples = array("h")
    samples.frombytes(open("render.raw", "rb").read())
    return samples


def first_difference(a, b, start):
    for i in range(start, min(len(a), len(b))):
        if a[i] != b[i]:
            return i
    return None


def find(capture, part, start):
    """The first index at or after `start` where `part` lies in `capture`."""
    for i in range(max(0, start), len(capture) - len(part)):
        if capture[i] == part[0] and capture[i:i + len(part)] == part:
            return i
    return None


def heard(vornel, entry):
    capture = array("h")
    capture.frombytes(open("capture.raw", "rb").read())
    events = dict(line.split() for line in open("events.txt"))
    events = {name: int(size) for name, size in events.items()}
    old = render(vornel, "song.orig.txt", entry)
    volume = render(vornel, "song.volume.txt", entry)
    # None when the sound of the event was not found in the capture.
    ms = lambda index, event: None if index is None else round((index - (events[event] - AHEAD)) * 1000 / RATE)
    result = {"entry": entry}
    at = first_difference(capture, old, events["volume"] - 2 * AHEAD)
    result["volume"] = ms(at, "volume")
    at = first_difference(capture, volume, at if at is not None else events["pattern"])
    result["pattern"] = ms(at, "pattern")
    back = render(vornel, "song.pattern.txt", max(0, entry - 1))
    at = find(capture, back[:4096], events["left"] - 2 * AHEAD)
    result["left"] = ms(at, "left")
    return result


def report(results):
    runs = [json.loads(line) for line in open(results)]
    for what, name in [("volume", "save of a master volume edit"), ("pattern", "save of an edit of the pattern playing"),
                       ("left", "left arrow")]:
        for entry in sorted({run["entry"] for run in runs}):
            values = [run[what] for run in runs if run["entry"] == entry]
            found = [v for v in values if v is not None]
            median = f"median {statistics.median(found):.0f} ms" if found else "never found"
            print(f"{name} at entry {entry}, until heard: {median} (runs: {', '.join(str(v) for v in values)})")


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "edits":
        import shutil
        shutil.copy(sys.argv[2], "song.orig.txt")
        edits(sys.argv[2], int(sys.argv[3]))
    elif command == "heard":
        print(json.dumps(heard(sys.argv[2], int(sys.argv[3]))))
    else:
        report(sys.argv[2])
