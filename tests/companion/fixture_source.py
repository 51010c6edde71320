#!/usr/bin/env python3
"""Independent source of the companion generator's known values.

A second, separate implementation of the seed, the Mulberry32 generator and the rolls, written
from the rules alone, so that the C++ tests compare against numbers the C++ code did not make.
Run it and paste its output into generator_test.cpp:

    python3 tests/companion/fixture_source.py

It also searches for user ids that land on rare paths (shiny, legendary, dump wrap-around), so
the tests exercise those paths with real inputs.
"""

import hashlib
import math

SUFFIX = "mentor-7359-862"
SPECIES = ["duck", "goose", "blob", "cat", "dragon", "octopus", "owl", "penguin", "turtle",
           "snail", "ghost", "axolotl", "capybara", "cactus", "robot", "rabbit", "mushroom",
           "chonk"]
RARITIES = [("common", 60, 5), ("uncommon", 25, 15), ("rare", 10, 25), ("epic", 4, 35),
            ("legendary", 1, 50)]
EYES = ["\u00b7", "\u2726", "\u00d7", "\u25c9", "@", "\u00b0"]
EYE_NAMES = ["Dot", "Star", "Cross", "Target", "At", "Degree"]  # the C++ enumerators, same order
HATS = ["None", "Crown", "Tophat", "Propeller", "Halo", "Wizard", "Beanie", "TinyDuck"]
MASK = 0xFFFFFFFF


def seed(user_id):
    digest = hashlib.sha256((user_id + SUFFIX).encode("utf-8")).digest()
    return int.from_bytes(digest[:4], "little")


class Mulberry32:
    def __init__(self, state):
        self.state = state & MASK

    def next_raw(self):
        self.state = (self.state + 0x6D2B79F5) & MASK
        t = self.state
        t = ((t ^ (t >> 15)) * (t | 1)) & MASK
        t = (t ^ ((t + (((t ^ (t >> 7)) * (t | 61)) & MASK)) & MASK)) & MASK
        return (t ^ (t >> 14)) & MASK

    def next(self):
        return self.next_raw() / 4294967296.0


def clamp(x, lo, hi):
    return max(lo, min(hi, x))


def roll_stats(rarity, rng):
    base = RARITIES[rarity][2]
    peak = math.floor(rng.next() * 5)
    d = math.floor(rng.next() * 5)
    dump = (d + 1) % 5 if d == peak else d
    stats = []
    for i in range(5):
        u = rng.next()
        if i == peak:
            stats.append(min(100, math.floor(clamp(u * 30 + (base + 50), 0, 255))))
        elif i == dump:
            x = u * 15 + (base - 10)
            stats.append(1 if x < 1 else math.floor(clamp(x, 0, 255)))
        else:
            stats.append(math.floor(clamp(u * 40 + base, 0, 255)))
    return peak, d, dump, stats


def roll(user_id):
    rng = Mulberry32(seed(user_id))
    v = rng.next() * 100
    rarity = 0
    for index, (_, weight, _) in enumerate(RARITIES):
        v -= weight
        if v < 0:
            rarity = index
            break
    species = math.floor(rng.next() * 18)
    eye = math.floor(rng.next() * 6)
    hat = 0 if rarity == 0 else math.floor(rng.next() * 8)
    shiny = rng.next() < 0.01
    peak, d, dump, stats = roll_stats(rarity, rng)
    return {"rarity": rarity, "species": species, "eye": eye, "hat": hat, "shiny": shiny,
            "peak": peak, "d": d, "dump": dump, "stats": stats}


def cpp_string(text):
    return '"' + "".join(c if 32 <= ord(c) < 127 and c not in '"\\' else
                         "".join(f"\\x{b:02x}" for b in c.encode("utf-8")) for c in text) + '"'


def find(prefix, wanted):
    n = 0
    while True:
        user_id = f"{prefix}-{n}"
        if wanted(roll(user_id)):
            return user_id
        n += 1


def main():
    print("// Mulberry32: seed -> first five raw 32-bit outputs")
    for s in [0, 1, 0x6D2B79F5, 0xFFFFFFFF, 123456789]:
        rng = Mulberry32(s)
        outs = ", ".join(f"0x{rng.next_raw():08X}U" for _ in range(5))
        print(f"{{0x{s:08X}U, {{{outs}}}}},")

    print("// stats rolled for each rarity from a generator started at seed 2024")
    for rarity, (name, _, _) in enumerate(RARITIES):
        peak, _, dump, stats = roll_stats(rarity, Mulberry32(2024))
        print(f"{{Rarity::{name.capitalize()}, {{{', '.join(str(v) for v in stats)}}}}},  // peak {peak}, dump {dump}")

    ids = ["alice", "bob", "", "anonymous", "Jos\u00e9", "carol", "dave"]
    ids.append(find("shiny-common", lambda r: r["shiny"] and r["rarity"] == 0))
    ids.append(find("shiny-rare", lambda r: r["shiny"] and r["rarity"] != 0))
    ids.append(find("legend", lambda r: r["rarity"] == 4))
    ids.append(find("epic", lambda r: r["rarity"] == 3 and r["hat"] != 0))
    ids.append(find("wrap", lambda r: r["peak"] == 4 and r["d"] == 4))
    ids.append(find("bare", lambda r: r["rarity"] != 0 and r["hat"] == 0))
    print("// user id, seed, rarity, species, eye, hat, shiny, stats")
    for user_id in ids:
        r = roll(user_id)
        stats = ", ".join(str(v) for v in r["stats"])
        print(f"{{{cpp_string(user_id)}, 0x{seed(user_id):08X}U, Rarity::{RARITIES[r['rarity']][0].capitalize()}, "
              f"Species::{SPECIES[r['species']].capitalize()}, Eye::{EYE_NAMES[r['eye']]}, Hat::{HATS[r['hat']]}, "
              f"{'true' if r['shiny'] else 'false'}, {{{stats}}}}},"
              f"  // peak {r['peak']}, dump {r['dump']}")


if __name__ == "__main__":
    main()
