#!/usr/bin/env python3
"""Writes demo/show.take.txt, the recorded take that replays the demo performance.

The take is written as the recorder saves one: for each key a key-down, the
character it types and, a little later, the key-up (with the key data a PC
keyboard gives: repeat count 1 and the scan code, the release with its two
top bits set), and the mouse as a stream of moves at about 30 a second, as
fractions of the view. Timings are those of a person: a fixed seed jitters
every press, hold and sweep, so the file is the same on every run.

    scripts/make-demo-take.py [OUT]    (default demo/show.take.txt)

The take is committed; run this only to change the performance, then replay
it with `tovrel --batch build/demo/scenes/show.pde --take ... --dump ...`.
"""
import math
import os
import random
import sys

# Virtual-key code, character and PC scan code of the demo's keys.
KEYS = {
    "W": (87, ord("w"), 0x11),
    "B": (66, ord("b"), 0x30),
    "SPACE": (32, 32, 0x39),
    "S": (83, ord("s"), 0x1F),
    "R": (82, ord("r"), 0x13),
    "C": (67, ord("c"), 0x2E),
    "H": (72, ord("h"), 0x23),
    "L": (76, ord("l"), 0x26),
    "M": (77, ord("m"), 0x32),
    "V": (86, ord("v"), 0x2F),
}

# The performance: (time in seconds, key, held for seconds). The first dozen
# seconds show one of everything (the end-to-end test renders them); the rest
# is the show proper.
PRESSES = [
    (1.2, "W", 0.18),  # a wave to the audience
    (2.4, "B", 0.10),  # a wink before the first blink of its own
    (3.1, "SPACE", 0.85),  # "hello"
    (5.3, "C", 0.14),  # the side camera while the head follows the mouse
    (6.2, "H", 0.12),  # hat off
    (7.4, "S", 0.16),  # a smile
    (8.3, "L", 0.11),  # lights off
    (9.1, "V", 0.13),  # the clip on
    (9.8, "M", 0.09),  # a chime
    (10.6, "SPACE", 0.45),
    (11.3, "H", 0.12),  # hat back on
    (12.0, "C", 0.15),  # front camera
    (12.8, "S", 0.14),  # stop smiling
    # The show proper.
    (14.0, "R", 0.12),
    (15.1, "SPACE", 0.22),  # talking in syllables
    (15.5, "SPACE", 0.18),
    (15.9, "SPACE", 0.30),
    (16.5, "SPACE", 0.20),
    (17.6, "L", 0.10),  # lights back on
    (18.4, "W", 0.20),
    (21.0, "V", 0.12),  # the clip off
    (22.2, "C", 0.13),
    (23.0, "B", 0.09),
    (23.4, "B", 0.09),  # a double blink
    (24.3, "SPACE", 0.60),
    (25.6, "C", 0.12),
    (26.5, "R", 0.11),
    (28.9, "M", 0.10),
    (29.6, "S", 0.15),
    (30.2, "H", 0.13),
    (31.0, "W", 0.19),
    (33.3, "H", 0.12),
    (34.1, "R", 0.14),
    (35.0, "SPACE", 0.25),
    (35.4, "SPACE", 0.21),
    (35.9, "SPACE", 0.40),
    (36.8, "S", 0.13),
    (38.5, "V", 0.12),
    (39.4, "C", 0.14),
    (40.3, "L", 0.10),
    (41.1, "M", 0.09),
    (42.0, "L", 0.11),
    (44.6, "C", 0.12),
    (45.4, "B", 0.10),
    (46.2, "R", 0.13),
    (47.5, "SPACE", 0.70),
    (48.7, "W", 0.21),
    (51.0, "V", 0.11),
    (52.2, "S", 0.15),
    (53.1, "H", 0.12),
    (54.0, "M", 0.10),
    (54.9, "H", 0.12),
    (55.8, "SPACE", 0.30),
    (56.3, "SPACE", 0.50),
    (57.4, "S", 0.14),
    (58.3, "W", 0.20),
    (59.6, "B", 0.10),
]

# Mouse sweeps: (start, end, [horizontal positions visited]) - the head
# follows the pointer left and right.
SWEEPS = [
    (4.5, 7.2, [0.50, 0.15, 0.85, 0.55]),
    (19.0, 22.5, [0.55, 0.90, 0.10, 0.70, 0.45]),
    (42.6, 44.4, [0.45, 0.20, 0.60]),
    (49.6, 51.8, [0.60, 0.95, 0.30, 0.50]),
]


def key_data(scan, release):
    value = 1 | (scan << 16)
    if release:
        value |= (1 << 30) | (1 << 31)
    # Stored as a signed 32-bit int, as the recorder writes it.
    return value - (1 << 32) if value & (1 << 31) else value


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "demo",
                                                             "show.take.txt")
    rnd = random.Random(1207)
    events = []  # (time, order, line without index)
    for n, (t, key, hold) in enumerate(PRESSES):
        vk, ch, scan = KEYS[key]
        t = round(t + rnd.uniform(-0.08, 0.08), 2)
        hold = max(0.06, round(hold + rnd.uniform(-0.03, 0.04), 2))
        down = key_data(scan, False)
        events.append((t, 3 * n, "KBD  0 1 %d %d" % (vk, down)))
        events.append((t, 3 * n + 1, "KBD  0 0 %d %d" % (ch, down)))
        events.append((round(t + hold, 2), 3 * n + 2, "KBD  0 2 %d %d" % (vk, key_data(scan, True))))
    for s, (start, end, xs) in enumerate(SWEEPS):
        y = 0.45 + rnd.uniform(-0.05, 0.05)
        legs = len(xs) - 1
        t = start
        step = 0
        while t <= end:
            # Eased movement along the legs, a little unsteady.
            u = (t - start) / (end - start) * legs
            leg = min(int(u), legs - 1)
            f = u - leg
            f = 0.5 - 0.5 * math.cos(math.pi * f)
            x = xs[leg] + (xs[leg + 1] - xs[leg]) * f + rnd.uniform(-0.004, 0.004)
            y = min(0.9, max(0.1, y + rnd.uniform(-0.008, 0.008)))
            x = min(1.0, max(0.0, x))
            events.append((round(t, 2), 100000 * (s + 1) + step, "MOUSE  0 0 %7.3f %7.3f 0" % (x, y)))
            step += 1
            t += 1.0 / 30 + rnd.uniform(-0.006, 0.006)
    events.sort(key=lambda e: (e[0], e[1]))
    with open(out, "w") as f:
        for i, (t, _, line) in enumerate(events):
            kind, rest = line.split("  ", 1)
            f.write("%5d %7.2f  %s  %s\n" % (i, t, kind, rest))


if __name__ == "__main__":
    main()
