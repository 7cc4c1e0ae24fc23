#!/usr/bin/python3
"""Builds the default retouch networks of models/default as fixed ONNX graphs.

Each network is a self-guided filter (He et al.) per colour channel with box means over a
(2r+1)^2 window and mirrored borders:

    mean = box(x), var = box(x*x) - mean^2, a = var / (var + eps), b = mean - a*mean
    output = clip(box(a) * x + box(b), 0, 1)

Where the local variance is small against eps (pores, fine texture, small spots) a is near 0
and the output is the local mean; where a strong edge raises the variance (eyes, brows, lips,
hair line) a is near 1 and the input passes. The networks take and give 1 x 3 x n x n values
in 0..1. The weights are fixed, so the files are reproducible and need no training data.

The graph is laid out for the speed of OpenCV's DNN module, which runs unpadded 3 x 3
depthwise convolutions (dilated or not) on a vectorised path but pooling, larger kernels and
padded dilated kernels on a generic one, ten times slower or more:

- A box mean is a chain of unpadded 3 x 3 depthwise convolutions. The row sum of k taps,
  1 + z + ... + z^(k-1), factors exactly into 3-tap pieces: each factor 3 of k gives
  (1 + z^d + z^2d) at dilation d, and the rest m gives the real quadratics
  1 - 2 cos(2 pi j / m) z^d + z^2d, j = 1 .. (m-1)/2. Each piece times the same piece down the
  columns is one 3 x 3 convolution: the 9 x 9 window is two of them, the 7 x 7 window three.
- The input is mirrored once by 2r. The mean and variance terms on the n + 2r square are then
  the mirror images of their inner n x n values (the mirrored input is symmetric about each
  border within 2r), so the second box runs on them without padding again.
- Using 1 / (var + eps): box(a) = 1 - eps box(1/(var+eps)) and box(b) = eps box(mean/(var+eps)),
  both as weights and biases of the second box. The variance box gives -(box(x*x) + eps), so
  that -(var + eps) is a sum (OpenCV subtracts through a slower weighted sum); the sign goes
  into the weights of the second box.

Usage: make_default_models.py [output directory]   (default: models/default beside tools/)
"""
import json
import math
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

# Filter radius per network side: about 1.6 % of the face crop, so the window covers skin
# texture but stays smaller than an eye or the lips. eps is the variance (in 0..1 units)
# below which detail counts as texture: a standard deviation of about 15 grey levels.
NETWORKS = {"model01": (256, 4), "model02": (192, 3)}
EPS = 0.06 * 0.06
OPSET = 10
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

    def const(self, stem, array):
        name = self.name(stem)
        self.inits.append(numpy_helper.from_array(np.asarray(array, np.float32), name))
        return name

    def op(self, kind, inputs, **attrs):
        out = self.name(kind.lower())
        self.nodes.append(helper.make_node(kind, inputs, [out], **attrs))
        return out

    def box(self, x, radius, gain=1.0, bias=0.0):
        """gain * (mean over a (2r+1)^2 window) + bias on an input without padding, which
        comes out 2r smaller on each axis."""
        taps = 2 * radius + 1
        pieces = box_pieces(taps)
        for i, (piece, dilation) in enumerate(pieces):
            weights = np.outer(piece, piece) * (gain / taps ** 2 if i == 0 else 1.0)
            inputs = [x, self.const("w", np.tile(weights, (CHANNELS, 1, 1, 1)))]
            if i == len(pieces) - 1:
                inputs.append(self.const("b", np.full(CHANNELS, bias)))
            x = self.op("Conv", inputs, group=CHANNELS, kernel_shape=[3, 3],
                        dilations=[dilation, dilation])
        return x


def build(side, radius):
    g = Graph()
    x = "input"
    mirrored = g.op("Pad", [x], mode="reflect", pads=[0, 0, 2 * radius, 2 * radius] * 2)
    mean = g.box(mirrored, radius)
    neg_sq_mean = g.box(g.op("Mul", [mirrored, mirrored]), radius, gain=-1.0, bias=-EPS)
    neg_var_eps = g.op("Add", [neg_sq_mean, g.op("Mul", [mean, mean])])
    neg_inv = g.op("Reciprocal", [neg_var_eps])  # -1 / (var + eps)
    box_a = g.box(neg_inv, radius, gain=EPS, bias=1.0)
    box_b = g.box(g.op("Mul", [mean, neg_inv]), radius, gain=-EPS)
    q = g.op("Add", [g.op("Mul", [box_a, x]), box_b])
    g.nodes.append(helper.make_node("Clip", [q], ["output"], min=0.0, max=1.0))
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
