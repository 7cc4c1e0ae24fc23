#!/usr/bin/python3
"""Builds the default retouch networks of models/default as fixed ONNX graphs.

Each network is an edge-preserving smoothing filter: two guided-filter passes whose statistics
are taken at half resolution, folded into one per-pixel map A*x + B, boosted on textured skin
past the smooth value, brought back to full size and applied to the full-resolution input.

    xs      = the 2 x 2 means of x (half resolution, h = n / 2)
    pass on y (y = xs for the first pass, the first pass's output for the second), with box
    means over (2r+1)^2 (box) and (2s+1)^2 (box_s) windows with mirrored borders:
        mean_c = box(y_c), var_c = box(y_c^2) - mean_c^2, v = max over the channels of var_c
        a = v^3 / (v^3 + eps^6), b_c = (1 - a) * mean_c, a' = box_s(a), b'_c = box_s(b_c)
        y <- a' * y + b'
    A = a'_2 * a'_1, B_c = a'_2 * b'_1c + b'_2c   (the two passes as one map on xs)
    H = (k - 1) box_s(v_1^2 / (v_1^2 + t^4))     (v_1 the first pass's v, k = 2, t = 10 levels)
    x + K (A x + B - x) with K = 1 + H (1 - A)^2: A' = 1 - K (1 - A), B'_c = K B_c
    output_c = clip(up(A') * x_c + up(B'_c)) to 0..1, up = bilinear x2 with half-pixel
    centres, edge clamped

Why this shape:
- On skin the local variance is far below eps^2 and a is near 0: the output is the local mean,
  twice over, and pores and fine texture go. Eyes, lashes, brows, lips and glasses frames raise
  the variance above eps^2 and a goes to 1: the input passes at full resolution, so they stay
  as sharp as they were. The cubic transfer v^3 / (v^3 + eps^6) moves from 0 to 1 within a
  factor of about 4 of variance around eps^2, where v / (v + eps^2) needs a factor of 80; the
  plain guided filter keeps part of the texture and softens part of every edge.
- One transfer for the three channels, from the largest channel variance: an edge seen in any
  channel keeps all three, so a lip or eyelid contour does not change colour.
- a' and b' are means over a smaller window (s < r) than the statistics, so that a' is 1 on
  both sides of a strong edge (every window within s of the pixel holds the edge) and b' is 0:
  where the bilinear x2 mixes the maps of the two sides, both are the identity and the edge
  passes exactly. With s = r, a' falls to about 0.8 next to the edge and the mixed maps miss a
  160-level step by up to 14 levels.
- The statistics on the 2 x 2 means cost a quarter, which pays for the second pass; away from
  strong edges the map varies slowly, so up(A) and up(B) lose little.
- The boost: the library mixes the output into the crop with a weight that is below 1 on all
  skin and lowest (down to about 0.3) where the skin has spots and creases, so a network that
  only reaches the smooth value leaves a third to two thirds of the texture there. K > 1 moves
  the output past the smooth value by (K - 1) times the texture, so that the mixed result
  lands near it. H / (k - 1) follows the texture: 0.06 at a deviation of 5 levels (flat skin,
  where the weight is near 1 and a boost would bring the texture back inverted), half at 10
  and 0.84 at 15. (1 - A)^2 keeps the boost to where the map smooths fully: near eyes,
  lashes, brows and lips A rises and K falls back to 1, so their edges keep what the plain
  filter leaves them. A constant K of 1.4 to 1.7 took off about as much texture with 1 to 2 %
  less edge strength around the features and a larger skin luma shift; k = 2.5 kept more
  texture at soften 95 than at 80 on the astronaut, the sign of texture coming back inverted.
- The passes map 0..1 into 0..1 (a' >= 0, b' >= 0, a' + b' <= 1), but the boost does not: a
  dark spot on bright skin goes above 1. The output is clipped as relu(1 - relu(1 - o)), with
  1 - o from the negated maps -A' and 1 - B' (a bilinear x2 keeps constants), because OpenCV
  4.6 reads no Clip-11 and runs HardSigmoid on a slow path.
The cost is flatter shading: a highlight narrower than the smoothing loses a level or two at its
peak, while the mean over the face moves by a fraction of a level.

The networks take and give 1 x 3 x n x n values in 0..1. The weights are fixed, so the files are
reproducible and need no training data. The graph is laid out for the speed of OpenCV's DNN
module (4.6), which runs unpadded 3 x 3 depthwise convolutions (dilated or not) on a vectorised
path but pooling, larger kernels and padded dilated kernels on a generic one:

- The 2 x 2 means are a 3 x 3 convolution with stride 2 whose weights sit in its lower right
  2 x 2 (faster there than average pooling or a 2 x 2 kernel).
- A box mean is a chain of unpadded 3 x 3 depthwise convolutions. The row sum of k taps,
  1 + z + ... + z^(k-1), factors exactly into 3-tap pieces: each factor 3 of k gives
  (1 + z^d + z^2d) at dilation d, and the rest m gives the real quadratics
  1 - 2 cos(2 pi j / m) z^d + z^2d, j = 1 .. (m-1)/2. Each piece times the same piece down the
  columns is one 3 x 3 convolution: the 5 x 5 window is two of them, the 3 x 3 window one.
- The half-resolution input is mirrored once by 2 (r + s). Every map computed from it is then
  the mirror image of its inner values within the margin that is left (the mirrored input is
  symmetric about each border), so the four boxes of the two passes run without padding again
  and end at h x h.
- With R = 1 / (v^3 + eps^6): box_s(a) = 1 - eps^6 box_s(R) and
  box_s(b) = eps^6 box_s(mean * R), both as weights and biases of one box over the four
  channels (R, mean * R). The graph carries -v (the smallest of the negated variances,
  -box(y^2) + mean^2 being one sum) and -1 / (v^3 + eps^6); the signs go into the weights of
  that box.
- The boost's 1 / (v_1^2 + t^4) rides in the second pass's box as a fifth channel, with
  (k - 1) t^4 and 1 - k as its weight and bias, which gives -H; the map is then built from
  products and additions of constants (1 x 1 convolutions of one channel are slow there).
- Two-input additions are Sum nodes, which OpenCV runs faster than Add.

Usage: make_default_models.py [output directory]   (default: models/default beside tools/)
"""
import json
import math
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

# Radius r of the statistics at half resolution per network side: a 5 x 5 window of 2 x 2
# means, about 4 % of the 256 crop, covers skin texture but stays smaller than an eye or the
# lips. SPREAD is the radius s of the means of a and b. eps^2 is the variance (in 0..1 units)
# around which detail stops counting as texture: a standard deviation of about 13 grey levels.
NETWORKS = {"model01": (256, 2), "model02": (192, 2)}
EPS = 0.05
BOOST = 2.0
TEXTURE = 10.0 / 255
SPREAD = 1
PASSES = 2
OPSET = 11
CHANNELS = 3


def box_pieces(taps):
    """The row sum of `taps` values as (3-tap kernel, dilation) pieces whose product it is."""
    pieces, dilation = [], 1
    while taps % 3 == 0:
        pieces.append((np.ones(3), dilation))
        dilation *= 3
        taps //= 3
    for j in range(1, (taps - 1) // 2 + 1):
        pieces.append((np.array([1.0, -2.0 * math.cos(2.0 * math.pi * j / taps), 1.0]), dilation))
    return pieces


class Graph:
    def __init__(self):
        self.nodes, self.inits, self.count = [], [], 0

    def name(self, stem):
        self.count += 1
        return f"{stem}_{self.count}"

    def const(self, stem, array, dtype=np.float32):
        name = self.name(stem)
        self.inits.append(numpy_helper.from_array(np.asarray(array, dtype), name))
        return name

    def op(self, kind, inputs, out=None, **attrs):
        out = out or self.name(kind.lower())
        self.nodes.append(helper.make_node(kind, inputs, [out], name=out, **attrs))
        return out

    def box(self, x, radius, gains, biases=None):
        """Per channel, gain * (mean over a (2r+1)^2 window) + bias on an input without padding,
        which comes out 2r smaller on each axis."""
        taps = 2 * radius + 1
        pieces = box_pieces(taps)
        for i, (piece, dilation) in enumerate(pieces):
            scale = np.array(gains) / taps ** 2 if i == 0 else np.ones(len(gains))
            weights = np.outer(piece, piece)[None, None] * scale[:, None, None, None]
            inputs = [x, self.const("w", weights)]
            if i == len(pieces) - 1 and biases is not None:
                inputs.append(self.const("b", biases))
            x = self.op("Conv", inputs, group=len(gains), kernel_shape=[3, 3],
                        dilations=[dilation, dilation])
        return x

    def slice(self, x, starts, ends, axes):
        return self.op("Slice", [x, self.const("s", starts, np.int64),
                                 self.const("e", ends, np.int64), self.const("a", axes, np.int64)])

    def crop(self, x, margin):
        return self.slice(x, [margin, margin], [-margin, -margin], [2, 3])

    def channel(self, x, first, last):
        return self.slice(x, [first], [last], [1])


def smoothing_pass(g, y, radius, extra=None):
    """box_s(a) (one channel) and box_s(b) (three) of one pass on y, 2 (r + s) smaller on
    each axis, and -v, the negated variance (2 r smaller). extra = (channel, gain, bias): one
    more channel of the size of the pass's statistics, boxed with them and returned third."""
    mean = g.box(y, radius, [1.0] * CHANNELS)
    neg_sq_mean = g.box(g.op("Mul", [y, y]), radius, [-1.0] * CHANNELS)
    neg_var = g.op("Sum", [neg_sq_mean, g.op("Mul", [mean, mean])])
    neg_v = g.op("Min", [g.channel(neg_var, c, c + 1) for c in range(CHANNELS)])
    neg_cube = g.op("Mul", [g.op("Mul", [neg_v, neg_v]), neg_v])
    eps6 = EPS ** 6
    neg_inv = g.op("Reciprocal", [g.op("Add", [neg_cube, g.const("c", [-eps6])])])  # -R
    terms = [neg_inv, g.op("Mul", [mean, neg_inv])]
    gains, biases = [eps6] + [-eps6] * CHANNELS, [1.0] + [0.0] * CHANNELS
    if extra is not None:
        terms.append(extra[0])
        gains.append(extra[1])
        biases.append(extra[2])
    boxed = g.box(g.op("Concat", terms, axis=1), SPREAD, gains, biases)
    boxed_extra = g.channel(boxed, 1 + CHANNELS, 2 + CHANNELS) if extra is not None else None
    return g.channel(boxed, 0, 1), g.channel(boxed, 1, 1 + CHANNELS), neg_v, boxed_extra


def boost_term(g, neg_v):
    """1 / (v^2 + t^4), whose box with gain (BOOST - 1) t^4 and bias 1 - BOOST is -H."""
    t4 = TEXTURE ** 4
    return (g.op("Reciprocal", [g.op("Add", [g.op("Mul", [neg_v, neg_v]), g.const("c", [t4])])]),
            (BOOST - 1) * t4, 1 - BOOST)


def negated_extrapolation(g, gain, offset, neg_h):
    """-A' and 1 - B' of the map A' x + B' = x + k (A x + B - x), k = 1 + H (1 - A)^2: with
    -u = A - 1 and -k = -H u^2 - 1, -A' = (-k)(-u) - 1 and 1 - B' = (-k) B + 1."""
    neg_u = g.op("Add", [gain, g.const("c", [-1.0])])
    neg_k = g.op("Add", [g.op("Mul", [neg_h, g.op("Mul", [neg_u, neg_u])]), g.const("c", [-1.0])])
    return (g.op("Add", [g.op("Mul", [neg_k, neg_u]), g.const("c", [-1.0])]),
            g.op("Add", [g.op("Mul", [neg_k, offset]), g.const("c", [1.0])]))


def build(side, radius):
    g = Graph()
    x = "input"
    quarter = np.zeros((CHANNELS, 1, 3, 3))
    quarter[:, :, 1:, 1:] = 0.25
    half = g.op("Conv", [x, g.const("w", quarter)], group=CHANNELS, kernel_shape=[3, 3],
                strides=[2, 2], pads=[1, 1, 0, 0])
    shrink = radius + SPREAD  # per pass and side
    margin = shrink * PASSES
    y = g.op("Pad", [half, g.const("p", [0, 0, margin, margin] * 2, np.int64)], mode="reflect")
    a, b, neg_v, _ = smoothing_pass(g, y, radius)
    term, term_gain, term_bias = boost_term(g, neg_v)
    y = g.op("Sum", [g.op("Mul", [a, g.crop(y, shrink)]), b])
    a2, b2, _, neg_h = smoothing_pass(g, y, radius, (g.crop(term, shrink), term_gain, term_bias))
    gain, offset = g.crop(a, shrink), g.crop(b, shrink)
    gain, offset = g.op("Mul", [a2, gain]), g.op("Sum", [g.op("Mul", [a2, offset]), b2])
    neg_gain, one_minus_offset = negated_extrapolation(g, gain, offset, neg_h)
    roi, scales = g.const("roi", []), g.const("scales", [1, 1, 2, 2])

    def up(t):
        return g.op("Resize", [t, roi, scales], mode="linear",
                    coordinate_transformation_mode="half_pixel")

    # 1 - o, its lower end cut (min(o, 1) = 1 - relu(1 - o)), then o's lower end.
    one_minus = g.op("Relu", [g.op("Sum", [g.op("Mul", [up(neg_gain), x]), up(one_minus_offset)])])
    upper_cut = g.op("Add", [g.op("Mul", [one_minus, g.const("c", [-1.0])]), g.const("c", [1.0])])
    g.op("Relu", [upper_cut], out="output")
    shape = [1, CHANNELS, side, side]
    graph = helper.make_graph(
        g.nodes, f"skin_smooth_{side}",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, shape)],
        [helper.make_tensor_value_info("output", TensorProto.FLOAT, shape)], g.inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                              producer_name="make_default_models.py")
    onnx.checker.check_model(model)
    return model


def config(files):
    def entry(name):
        return {"model_name": files[name], "powerlevel": 1,
                "node_info": [["input", "output"], ["scale_ns", 0], ["reserved", 0]]}
    return {"version": "1.0.0", "release data": "2024-01-01", "device": 0,
            "model01": entry("model01"), "model02": entry("model02")}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "models", "default")
    os.makedirs(out_dir, exist_ok=True)
    files = {}
    for name, (side, radius) in NETWORKS.items():
        files[name] = f"skin_smooth_{side}.onnx"
        onnx.save(build(side, radius), os.path.join(out_dir, files[name]))
    with open(os.path.join(out_dir, "RondoConfig.json"), "w") as f:
        json.dump(config(files), f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
