#!/usr/bin/python3
"""Draws the library's four built-in colour tables and writes them as C++ data.

    /usr/bin/python3 tools/make_color_tables.py src/color/builtin_tables.cpp

Each table has 17 x 17 x 17 entries of 4 bytes (B, G, R, 255); entry (i, j, k) lies at byte
4 * (289 i + 17 j + k) and belongs to the input colour B = 16 i, G = 16 j, R = 16 k (node 16
standing for 256, where the identity holds 255).

The three adjustment tables are the identity plus a smooth offset: a broad shape that says what
the table is for (whiter, paler and cooler, rosier), and a narrow correction, interpolated with
Gaussian radial functions, that makes the shape hit the table's anchor colours exactly. The
corners of the colour cube are anchors with no correction, so black stays black.
"""
import sys

import numpy as np

NODES = 17
SIGMA = 48.0  # reach of the correction around an anchor, in levels

# Anchor colours (B, G, R) -> entry (B, G, R) of each adjustment table.
ANCHORS = {
    "white": [
        ((128, 128, 128), (139, 139, 139)),
        ((128, 144, 192), (143, 160, 197)),
        ((64, 96, 160), (77, 107, 166)),
        ((256, 256, 256), (255, 255, 255)),
    ],
    "lower": [
        ((128, 128, 128), (132, 124, 122)),
        ((128, 144, 192), (132, 144, 186)),
        ((96, 128, 176), (99, 129, 171)),
        ((256, 256, 256), (255, 247, 243)),
    ],
    "upper": [
        ((128, 128, 128), (128, 127, 131)),
        ((128, 144, 192), (124, 140, 199)),
        ((96, 128, 176), (95, 126, 185)),
        ((256, 256, 256), (255, 255, 255)),
    ],
}


def input_colours(points):
    return np.asarray(points, dtype=np.float64)


def identity(colours):
    return np.minimum(colours, 255.0)


def brightness(colours):
    return colours.sum(axis=-1, keepdims=True) / 768.0


def white_shape(colours):
    """Every channel lifted most in the middle tones, not at all at 0 and 256."""
    return 11.0 * colours * (256.0 - colours) / (128.0 * 128.0)


def lower_shape(colours):
    """Paler and cooler, growing with brightness: more blue, less green and red."""
    return brightness(colours) * np.array([8.0, -8.0, -12.0])


def upper_shape(colours):
    """Rosier in the middle tones: more red, less blue and green; black and white unchanged."""
    l = brightness(colours)
    return 4.0 * l * (1.0 - l) * np.array([-2.0, -2.0, 6.0])


SHAPES = {"white": white_shape, "lower": lower_shape, "upper": upper_shape}


def cube_corners():
    return [(b, g, r) for b in (0, 256) for g in (0, 256) for r in (0, 256)]


def gaussian(a, b):
    d2 = ((a[:, None, :] - b[None, :, :]) ** 2).sum(axis=-1)
    return np.exp(-d2 / (2.0 * SIGMA * SIGMA))


def correction(shape, anchors, colours):
    """Gaussian interpolation of what the shape misses at the anchors (none at the corners)."""
    anchor_in = [a for a, _ in anchors]
    centres = input_colours(anchor_in + [c for c in cube_corners() if c not in anchor_in])
    wanted = np.zeros_like(centres)
    for n, (a, out) in enumerate(anchors):
        a = input_colours([a])
        wanted[n] = np.asarray(out) - (identity(a) + shape(a))[0]
    weights = np.linalg.solve(gaussian(centres, centres), wanted)
    flat = colours.reshape(-1, 3)
    return (gaussian(flat, centres) @ weights).reshape(colours.shape)


def grid():
    v = 16.0 * np.arange(NODES)
    b, g, r = np.meshgrid(v, v, v, indexing="ij")
    return np.stack([b, g, r], axis=-1)


def to_bytes(values):
    out = np.clip(np.rint(values), 0, 255).astype(np.uint8)
    alpha = np.full(out.shape[:-1] + (1,), 255, dtype=np.uint8)
    return np.concatenate([out, alpha], axis=-1)


def draw(name, colours):
    if name == "identity":
        return to_bytes(identity(colours))
    shape = SHAPES[name]
    anchors = ANCHORS[name]
    table = to_bytes(identity(colours) + shape(colours) + correction(shape, anchors, colours))
    for a, out in anchors:
        i, j, k = (c // 16 for c in a)
        assert tuple(table[i, j, k, :3]) == out, (name, a, table[i, j, k, :3], out)
    check_smooth(name, table)
    return table


def check_smooth(name, table):
    """No channel falls along its own axis, and no step between neighbours jumps."""
    t = table[..., :3].astype(np.int32)
    for axis in range(3):
        steps = np.diff(t, axis=axis)
        assert steps[..., axis].min() >= 0, (name, "falls along axis", axis)
        assert np.abs(steps).max() <= 24, (name, "jumps along axis", axis, np.abs(steps).max())
    assert tuple(table[0, 0, 0, :3]) == (0, 0, 0), (name, "black")


NAMES = [
    ("identity", "kIdentityTable"),
    ("white", "kSkinWhiteTable"),
    ("lower", "kSkinColorLowerTable"),
    ("upper", "kSkinColorUpperTable"),
]


def cpp_array(symbol, table):
    rows = table.reshape(NODES * NODES, NODES * 4)
    lines = [f"const uint8_t {symbol}[kColorTableBytes] = {{"]
    lines += ["    " + ",".join(str(int(v)) for v in row) + "," for row in rows]
    lines.append("};")
    return "\n".join(lines)


def main(path):
    colours = grid()
    parts = [
        "// The four built-in colour tables (B, G, R, 255 per entry), drawn by",
        "// tools/make_color_tables.py. Regenerate them with that script rather than by hand.",
        '#include "color/builtin_tables.h"',
        "",
        "namespace zelto {",
        "",
    ]
    for name, symbol in NAMES:
        parts.append(cpp_array(symbol, draw(name, colours)))
        parts.append("")
    parts.append("}  // namespace zelto")
    with open(path, "w") as f:
        f.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "src/color/builtin_tables.cpp")
