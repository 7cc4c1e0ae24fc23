#!/usr/bin/python3
"""Draws the built-in data of the mask module and writes it as C++ source data.

  src/mask/mask_templates.cpp  the two 200 x 280 face templates (normal and bindi)
  src/mask/skin_table.cpp      the 17 x 17 x 17 skin likelihood table

The templates are drawn around the 103 landmarks of src/mask/template_geometry.cpp: a soft
face oval at about 252 on a border of about 92, a forehead that rises over its first 40 rows,
eyes and lips near 0, brows near 90, the nose near 220 with darker nostrils, and a neck below
the chin that falls from about 250 to about 205 towards the bottom edge and fades out at the
sides. Every edge is softened by a few pixels.

The skin table gives a narrow band of warm colours (dark reddish browns to light pinkish tones)
the highest likelihood and fades it to 0 over one or two nodes.

Run from the repository root with the system Python (numpy, cv2):
  /usr/bin/python3 tools/make_mask_data.py
"""
import math
import re
import sys
from pathlib import Path

import cv2
import numpy as np

ROOT = Path(__file__).resolve().parent.parent
W, H = 200, 280
BORDER = 92.0
FACE = 252.0


def landmarks():
    text = (ROOT / "src/mask/template_geometry.cpp").read_text()
    block = text.split("kTemplateLandmarks")[1].split("};")[0]
    pts = [(int(x), int(y)) for x, y in re.findall(r"\{(\d+), (\d+)\}", block)]
    assert len(pts) == 103, len(pts)
    return np.array(pts, dtype=np.float64)


def polygon_mask(points, scale=4):
    """Anti-aliased coverage (0..1) of a closed polygon, drawn at 4x and averaged down."""
    big = np.zeros((H * scale, W * scale), np.uint8)
    pts = np.round((points + 0.5) * scale - 0.5).astype(np.int32)
    cv2.fillPoly(big, [pts], 255)
    return cv2.resize(big, (W, H), interpolation=cv2.INTER_AREA).astype(np.float64) / 255.0


def soften(coverage, sigma):
    return cv2.GaussianBlur(coverage, (0, 0), sigma)


def face_oval(p):
    """Jaw contour 0..18 closed by an arc over the forehead that leaves the top edge."""
    jaw = p[0:19]
    left, right = p[0], p[18]
    cx = (left[0] + right[0]) / 2
    rx = (right[0] - left[0]) / 2
    arc = []
    for t in np.linspace(0.0, math.pi, 41):
        x = cx + rx * math.cos(t)
        y = left[1] + (right[1] - left[1]) * (1 - math.cos(t)) / 2 - 110 * math.sin(t)
        arc.append((x, y))
    return np.vstack([jaw, np.array(arc)])


def signed_inside(coverage_hard):
    """Distance in pixels to the outside of a hard mask (positive inside)."""
    inside = (coverage_hard > 0.5).astype(np.uint8)
    return cv2.distanceTransform(inside, cv2.DIST_L2, 5)


def draw_template(p, bindi):
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)

    # Face oval: a rise of about 10 pixels from the border level at its edge.
    oval = polygon_mask(face_oval(p))
    depth = signed_inside(oval)
    rise = np.clip(depth / 10.0, 0.0, 1.0)
    rise = rise * rise * (3 - 2 * rise)
    face = BORDER + (FACE - BORDER) * rise
    # Forehead: from the border level at the top edge to about 250 at row 40.
    forehead = BORDER + (FACE - BORDER) * np.clip(y / 40.0, 0.0, 1.0)
    face = np.minimum(face, forehead)

    # Below the chin: about 250 at the chin falling to about 205 at the bottom edge, fading
    # to the border level towards the sides.
    chin_y = np.interp(x, p[0:19, 0], p[0:19, 1], left=H, right=H)
    below = np.clip((y - chin_y) / (H - 1 - chin_y), 0.0, 1.0)
    neck_level = (225.0 - 25.0 * below) if bindi else (250.0 - 45.0 * below)
    side = np.exp(-(((x - p[9, 0]) / 38.0) ** 2))
    neck = BORDER + (neck_level - BORDER) * side
    neck = np.where(y > chin_y - 12, neck, BORDER)  # overlaps the oval's rise
    value = np.maximum(face, soften(neck, 2.0))

    def paint(points, level, sigma=1.2, grow=0):
        cover = polygon_mask(points)
        if grow:
            cover = cv2.dilate(cover, np.ones((2 * grow + 1, 2 * grow + 1)))
        a = np.clip(soften(cover, sigma), 0.0, 1.0)
        return value * (1 - a) + level * a

    value = paint(p[19:29], 86.0, grow=2)
    value = paint(p[29:39], 86.0, grow=2)
    value = paint(p[63:75], 220.0, sigma=1.5)
    for nostril in ((p[66] + p[67] * 2) / 3 + (2, 0), (p[71] + p[70] * 2) / 3 + (-2, 0)):
        blob = np.exp(-(((x - nostril[0]) / 3.0) ** 2 + ((y - nostril[1]) / 2.0) ** 2))
        value = value * (1 - blob) + 150.0 * blob
    value = paint(p[39:51], 0.0, sigma=2.2, grow=1)
    value = paint(p[51:63], 0.0, sigma=2.2, grow=1)
    value = paint(p[75:87], 0.0, sigma=2.2, grow=1)

    if bindi:
        # The outer corner of the left eye lies further out of the mask.
        corner = np.exp(-(((x - 63.5) / 4.0) ** 2 + ((y - 109.0) / 7.0) ** 2))
        value = value * (1 - 0.7 * corner)
        # The bindi spot between the brows: 0 over columns 92-111, rows 74-94, soft outside.
        spot = np.zeros((H, W))
        spot[74:95, 92:112] = 1.0
        ring = np.clip(soften(cv2.dilate(spot, np.ones((5, 5))), 1.2), 0.0, 1.0)
        value = value * (1 - np.maximum(spot, ring))
    return np.clip(np.floor(value + 0.5), 0, 255).astype(np.uint8)


def skin_table():
    """Skin likelihood per colour node (B node i, G node j, R node k, node n = 16 n)."""
    n = np.arange(17)
    i, j, k = np.meshgrid(n, n, n, indexing="ij")
    # Band centre: R leads G by about 3 nodes and G leads B by about 1; the band narrows
    # towards the dark end.
    dg = (j - i) - 1.0
    dr = (k - j) - 3.2 + 0.1 * i
    # Only warm colours take part: R at least G and two nodes above B, B at most one node
    # above G (greys and pale near-greys such as a light wall stay out).
    warm = (k >= j) & (k >= i + 2) & (i <= j + 1)
    score = np.exp(-(dg ** 2) / 1.1 - (dr ** 2) / 4.0) * warm
    table = np.zeros((17, 17, 17), dtype=np.int32)
    strict = (k > j) & (j > i)
    level = (k > j) & (j == i)

    # Entries the band must contain, with their levels.
    fixed = {}
    for kk in (2, 3, 4):
        fixed[(0, 0, kk)] = 250 + kk
    for kk in range(6, 13):
        fixed[(4, 4, kk)] = 250 + (kk % 6)
    for kk in range(8, 13):
        fixed[(4, 6, kk)] = 245 + 2 * (kk - 8)
    for kk in range(10, 17):
        fixed[(8, 8, kk)] = 240 + 2 * (kk - 10)
    for kk in range(12, 15):
        fixed[(8, 10, kk)] = 253 + (kk - 12)
    for kk in range(14, 17):
        fixed[(12, 12, kk)] = 250 + 2 * (kk - 14)
    fade = {(4, 4, 4): 55, (4, 4, 14): 48}

    def pick(kind, count):
        cand = [(score[c], c) for c in zip(*np.nonzero(kind)) if c not in fixed and c not in fade]
        cand.sort(reverse=True)
        return [c for _, c in cand[:count]]

    fixed_strict = sum(1 for c in fixed if strict[c])
    high = list(fixed) + pick(strict, 341 - fixed_strict) + pick(level, 103 - (len(fixed) - fixed_strict))
    assert len(high) == 444
    # 80 entries at 255 in all: the fixed ones and the highest scores outside them.
    free = sorted((c for c in high if c not in fixed), key=lambda c: -score[c])
    top = 80 - sum(1 for v in fixed.values() if v == 255)
    for c in free[:top]:
        table[c] = 255
    rest = free[top:]
    for rank, c in enumerate(rest):
        table[c] = 250 - (122 * rank) // len(rest)  # 250 down to 128
    for c, v in fixed.items():
        table[c] = v
    # The fade: 398 entries below 128 around the band, falling with the score.
    taken = set(high) | set(fade)
    cand = sorted(((score[c], c) for c in zip(*np.nonzero(warm)) if c not in taken), reverse=True)
    low = [c for _, c in cand[:398 - len(fade)]]
    for rank, c in enumerate(low):
        table[c] = 120 - (119 * rank) // len(low)  # 120 down to 1
    for c, v in fade.items():
        table[c] = v
    flat = table.reshape(-1).astype(np.uint8)
    assert (flat == 0).sum() == 4071 and (flat >= 128).sum() == 444 and (flat == 255).sum() == 80
    return flat


def c_array(name, data, per_line=20):
    rows = []
    for s in range(0, len(data), per_line):
        rows.append("    " + ", ".join(str(int(v)) for v in data[s:s + per_line]) + ",")
    return "const uint8_t %s[] = {\n%s\n};\n" % (name, "\n".join(rows))


def write(path, comment, body):
    text = comment + '#include "mask/mask_data.h"\n\nnamespace zelto {\n\n' + body + "\n}  // namespace zelto\n"
    (ROOT / path).write_text(text)


def main():
    p = landmarks()
    normal = draw_template(p, bindi=False)
    bindi = draw_template(p, bindi=True)
    header = "// Drawn by tools/make_mask_data.py; rerun the script to change it, do not edit by hand.\n"
    write("src/mask/mask_templates.cpp",
          header + "// The two 200 x 280 face templates, row after row.\n",
          c_array("kNormalMask", normal.reshape(-1)) + "\n" + c_array("kBindiMask", bindi.reshape(-1)))
    write("src/mask/skin_table.cpp",
          header + "// Skin likelihood table, entry 289 B + 17 G + R by colour node.\n",
          c_array("kSkinTable", skin_table(), per_line=17))
    if "--preview" in sys.argv:
        cv2.imwrite("/tmp/normal_mask.png", normal)
        cv2.imwrite("/tmp/bindi_mask.png", bindi)


if __name__ == "__main__":
    main()
