#!/usr/bin/env python3
"""The program's folders are layers: a file may include headers only from its
own folder and the folders below it. Fails, naming each offending line, when
an include points up (or into tests/ or bench/).

    layers_test.py ROOT            check the tree
    layers_test.py ROOT --matrix   also print which folder includes which

Before checking ROOT it checks itself on a small generated tree, so that a
checker that finds nothing cannot pass for a clean tree.
"""

import collections
import os
import re
import sys
import tempfile

# Bottom first.
LAYERS = ["platform", "resources", "core", "engine", "ui", "decks", "mixers", "frame"]
# May include anything; nothing in a layer may include them.
FREE = ["tests", "bench"]
SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".inc", ".c", ".cc", ".cpp", ".cxx")
INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')


def included_folder(root, source, target):
    """Top-level folder of an include target, or None for a library header."""
    if target.startswith("."):
        path = os.path.normpath(os.path.join(os.path.dirname(source), target))
        rel = os.path.relpath(path, root)
    else:
        rel = os.path.normpath(target)
    first = rel.split(os.sep)[0]
    return first if first in LAYERS or first in FREE else None


def scan(root):
    """Yields (folder, file, line number, included folder) for every include
    of a program folder, from every source file under a program folder."""
    for folder in LAYERS + FREE:
        top = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = included_folder(root, path, m.group(1))
                        if target is not None:
                            yield folder, os.path.relpath(path, root), number, target


def violations(root):
    found = []
    for folder, path, number, target in scan(root):
        if folder in FREE:
            continue
        if target in FREE or LAYERS.index(target) > LAYERS.index(folder):
            found.append(f"{path}:{number}: {folder}/ includes from {target}/, which is above it")
    return found


def matrix(root):
    counts = collections.Counter()
    for folder, _path, _number, target in scan(root):
        if target != folder:
            counts[(folder, target)] += 1
    order = LAYERS + FREE
    return sorted(counts.items(), key=lambda kv: (order.index(kv[0][0]), order.index(kv[0][1])))


def self_test():
    with tempfile.TemporaryDirectory() as root:
        def write(path, text):
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)

        write("platform/a.h", "#include <vector>\n")
        write("core/b.h", '#include "platform/a.h"\n')
        write("engine/c.cpp", '#include "core/b.h"\n#include "engine/c.h"\n')
        write("tests/engine/t.cpp", '#include "frame/x.h"\n')
        if violations(root):
            return "a tree whose includes all point down was reported"
        cases = [
            ("engine/up.cpp", '#include "decks/deck.h"\n'),
            ("core/up.h", '  #  include <mixers/x.h>\n'),
            ("decks/sub/up.cpp", '#include "../../frame/app.h"\n'),
            ("frame/test.cpp", '#include "tests/support/test_window.h"\n'),
        ]
        for path, text in cases:
            write(path, text)
            if len(violations(root)) != 1:
                return f"the include in {path} was not reported alone"
            os.remove(os.path.join(root, path))
    return None


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    root = argv[1]
    problem = self_test()
    if problem:
        print(f"layers_test: self-test failed: {problem}")
        return 1
    if "--matrix" in argv[2:]:
        for (folder, target), count in matrix(root):
            print(f"{folder:>10} -> {target:<10} {count}")
    found = violations(root)
    for line in found:
        print(line)
    if found:
        print(f"layers_test: {len(found)} include(s) point up; bottom first the layers are "
              + " -> ".join(LAYERS))
        return 1
    print("layers_test: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
