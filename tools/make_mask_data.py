#!/usr/bin/python3
"""Draws the built-in data of the mask module and writes it as C++ source data.

  src/mask/mask_templates.cpp  the two 200 x 280 face templates (normal and bindi)
  src/mask/skin_table.cpp      the 17 x 17 x 17 skin likelihood table

The templates are drawn around the 103 landmarks of src/mask/template_geometry.cpp: a soft
face oval at about 252 on a border of about 92, a forehead that rises over its first 40 rows,
eyes and lips near 0 (34), brows near 90 (86), the nose near 220 with darker nostrils, and a
neck below the chin that falls from about 250 to about 205 towards the bottom edge and fades
out at the sides. Every edge is softened by a few pixels.

Eyes, brows and lips hold their level over the whole landmark polygon and rise to the face
level over a soft edge that lies just outside it: the lid margins with their lashes, the brow
line and the lip border keep the feature's level, and the skin of the cheeks, under the eyes
and around the mouth is at the face level a few pixels further out (4 below an eye and 3 from
the lips; 6 above an eye, where the upper lashes and the lid crease lie).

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
# Feature levels, flat inside the landmark polygons.
EYE, LIPS, BROW = 34.0, 34.0, 86.0
# Widths in template pixels of the soft edge just outside each feature, from its level up to
# the level around it: above the eyes it also takes in the upper lashes and the lid crease.
EYE_EDGE_ABOVE, EYE_EDGE_BELOW, BROW_EDGE, LIP_EDGE = 6.0, 4.0, 4.0, 3.0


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


def feature_share(points, edge):
    """Share (0..1) of a feature's level: 1 inside the polygon, falling smoothly to 0 over a
    soft edge just outside it. `edge` is the width in template pixels, or a function of the
    template position (x, y) that gives it. Drawn at 4x and averaged down."""
    scale = 4
    big = np.zeros((H * scale, W * scale), np.uint8)
    pts = np.round((points + 0.5) * scale - 0.5).astype(np.int32)
    cv2.fillPoly(big, [pts], 255)
    outside = cv2.distanceTransform(255 - big, cv2.DIST_L2, cv2.DIST_MASK_PRECISE) / scale
    if callable(edge):
        by, bx = np.mgrid[0:H * scale, 0:W * scale].astype(np.float64)
        edge = edge((bx + 0.5) / scale - 0.5, (by + 0.5) / scale - 0.5)
    t = np.clip(outside / edge, 0.0, 1.0)
    share = 1.0 - t * t * (3 - 2 * t)
    return cv2.resize(share, (W, H), interpolation=cv2.INTER_AREA)


def eye_edge(eye):
    """Edge width around an eye (its 12 points from the left corner): the upper width above
    the line through the two corners, the lower one below it, blended over 4 pixels."""
    (x0, y0), (x1, y1) = eye[0], eye[6]

    def width(x, y):
        line = y0 + (y1 - y0) * (x - x0) / (x1 - x0)
        above = np.clip(0.5 + (line - y) / 4.0, 0.0, 1.0)
        return EYE_EDGE_BELOW + (EYE_EDGE_ABOVE - EYE_EDGE_BELOW) * above
    return width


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

    def paint(points, level, sigma):
        a = np.clip(soften(polygon_mask(points), sigma), 0.0, 1.0)
        return value * (1 - a) + level * a

    def feature(points, level, edge):
        a = feature_share(points, edge)
        return value * (1 - a) + level * a

    value = feature(p[19:29], BROW, BROW_EDGE)
    value = feature(p[29:39], BROW, BROW_EDGE)
    value = paint(p[63:75], 220.0, sigma=1.5)
    for nostril in ((p[66] + p[67] * 2) / 3 + (2, 0), (p[71] + p[70] * 2) / 3 + (-2, 0)):
        blob = np.exp(-(((x - nostril[0]) / 3.0) ** 2 + ((y - nostril[1]) / 2.0) ** 2))
        value = value * (1 - blob) + 150.0 * blob
    for eye in (p[39:51], p[51:63]):
        value = feature(eye, EYE, eye_edge(eye))
    value = feature(p[75:87], LIPS, LIP_EDGE)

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
