#!/usr/bin/env python3
"""The include graph of the tree, by folder: no file names a header of a folder its layer may not see
(cmake/layers.cmake's table, handed over as arguments), and no two folders include each other, however
far round. The compile check (layers_test.sh) proves the include roots refuse what is above; this one
reads every file, headers that no source of their own folder compiles among them.

    include_graph_test.py SOURCE_DIR LAYER=SEEN,SEEN,... ...
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([A-Za-z_]\w*)/[^>"]+[>"]', re.M)


def main():
    root = sys.argv[1]
    table = {}
    for arg in sys.argv[2:]:
        layer, seen = arg.split("=")
        table[layer] = set(seen.split(","))
    bad, edges = [], {}
    for layer in table:
        for folder, _, names in os.walk(os.path.join(root, layer)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                text = open(path, encoding="utf-8", errors="replace").read()
                for m in INCLUDE.finditer(text):
                    target = m.group(1)
                    if target not in table or target == layer:
                        continue  # a system or library header, or the folder's own
                    edges.setdefault(layer, set()).add(target)
                    if target not in table[layer]:
                        line = text.count("\n", 0, m.start()) + 1
                        bad.append(f"{os.path.relpath(path, root)}:{line}: {layer}/ may not include {target}/")
    # A loop between folders, found by a walk from each folder along its includes.
    loops = []
    for start in sorted(edges):
        stack = [(start, [start])]
        while stack:
            node, trail = stack.pop()
            for nxt in sorted(edges.get(node, ())):
                if nxt == start and start == min(trail):  # each loop once, from its first folder
                    loops.append(" -> ".join(trail + [start]))
                elif nxt not in trail:
                    stack.append((nxt, trail + [nxt]))
    for b in bad:
        print("FAIL:", b)
    for loop in sorted(set(loops)):
        print("FAIL: folders include each other:", loop)
    if bad or loops:
        return 1
    print(f"ok: {sum(len(v) for v in edges.values())} folder edges, all downward, no loop")
    return 0


if __name__ == "__main__":
    sys.exit(main())
