#!/usr/bin/env python3
"""Turns builder key scripts into inputs of the builder_keys fuzz target:
one byte a key, the character code for a character key and 80h + scan code
for a key without a character. Commands (<tick N>, <snap NAME>) and line
breaks are left out.

    python3 fuzz/seed_keys.py routes/YARD.keys fuzz/corpus/builder_keys/yard
"""
import re
import sys

NAMED = {
    "Esc": 27, "Enter": 13, "Backspace": 8, "Tab": 9, "Space": 32, "lt": ord("<"),
    "Home": 0x80 + 71, "Up": 0x80 + 72, "PgUp": 0x80 + 73, "KP-": 0x80 + 74,
    "Left": 0x80 + 75, "KP5": 0x80 + 76, "Right": 0x80 + 77, "KP+": 0x80 + 78,
    "End": 0x80 + 79, "Down": 0x80 + 80, "PgDn": 0x80 + 81, "Ins": 0x80 + 82,
    "Del": 0x80 + 83,
}
BASES = {"": 59, "S-": 84, "C-": 94, "A-": 104}


def key_bytes(text):
    out = bytearray()
    i = 0
    while i < len(text):
        ch = text[i]
        if ch in "\r\n":
            i += 1
            continue
        if ch != "<":
            out.append(ord(ch))
            i += 1
            continue
        end = text.index(">", i)
        name = text[i + 1:end]
        i = end + 1
        if name in NAMED:
            out.append(NAMED[name])
            continue
        m = re.fullmatch(r"([SCA]-)?F([1-9]|10)", name)
        if m:
            out.append(0x80 + BASES[m.group(1) or ""] + int(m.group(2)) - 1)
            continue
        if name.startswith("tick ") or name.startswith("snap "):
            continue
        raise SystemExit(f"unknown token <{name}>")
    return bytes(out)


if __name__ == "__main__":
    with open(sys.argv[1], encoding="latin-1") as f:
        data = key_bytes(f.read())
    with open(sys.argv[2], "wb") as f:
        f.write(data)
