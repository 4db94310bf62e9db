#!/usr/bin/env python3
"""Checks that each folder of src/ includes only the folders below it.

The layers, bottom first. A folder may include itself and the folders named
for it; anything else is reported with its file and line, and the script exits 1.
Only src/platform may include SDL, Dear ImGui, GStreamer, RtMidi, liblo or libsmf headers.
"""
import os
import re
import sys

ALLOWED = {
    "base": set(),
    "platform": {"base"},
    "resources": {"base", "platform"},
    "image": {"base", "platform"},
    "scene": {"base"},
    "tvf": {"base", "scene"},
    "scripting": {"base", "platform"},
    "render": {"base", "platform", "image", "scene"},
    "ui": {"base", "platform", "image", "render", "scripting", "scene"},
    "media": {"base", "platform", "image", "render", "scene", "scripting", "ui"},
    "input": {"base", "platform", "scripting", "scene"},
    "recording": {"base", "platform", "image", "render", "scripting", "input"},
}
ENGINE_BELOW = set(ALLOWED) | {"resources"}
# The Engine reaches the panels only through its own interface
# (engine/DesktopPanels.h), which the panels implement: the panels sit above it.
ALLOWED["engine"] = ENGINE_BELOW
ALLOWED["panels"] = ENGINE_BELOW | {"engine"}
ALLOWED["app"] = ENGINE_BELOW | {"engine", "panels", "convert"}
# The scene converters sit beside the engine: only the program's entry point
# (app) and the tools use them, and only they see Assimp.
ALLOWED["convert"] = {"base", "scene", "tvf", "image"}
SYSTEM_ONLY_IN_PLATFORM = re.compile(r'#\s*include\s*[<"](SDL|imgui|gst/|backends/imgui|rtmidi/|RtMidi|lo/|smf\.h)')
ASSIMP_ONLY_IN_CONVERT = re.compile(r'#\s*include\s*[<"]assimp/')
OWN_INCLUDE = re.compile(r'#\s*include\s*"([a-z]+)/')


def main(root):
    src = os.path.join(root, "src")
    problems = []
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in ALLOWED:
            problems.append(f"src/{folder}: folder has no place in the layers (add it to {__file__})")
            continue
        for dirpath, _, names in os.walk(path):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                file = os.path.join(dirpath, name)
                rel = os.path.relpath(file, root)
                with open(file, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        if folder != "platform" and SYSTEM_ONLY_IN_PLATFORM.search(line):
                            problems.append(f"{rel}:{number}: only src/platform may include {line.strip()}")
                            continue
                        if folder != "convert" and ASSIMP_ONLY_IN_CONVERT.search(line):
                            problems.append(f"{rel}:{number}: only src/convert may include {line.strip()}")
                            continue
                        m = OWN_INCLUDE.search(line)
                        if not m:
                            continue
                        target = m.group(1)
                        if target == folder:
                            continue
                        if target not in ALLOWED.get(folder, set()):
                            problems.append(f"{rel}:{number}: src/{folder} may not include src/{target}: {line.strip()}")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layering", file=sys.stderr)
        return 1
    print("includes follow the layering")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
