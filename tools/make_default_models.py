#!/usr/bin/python3
"""Builds the default retouch networks of models/default as fixed ONNX graphs.

Each network is a self-guided filter (He et al.) per colour channel, written with separable
box convolutions and elementwise operations that OpenCV's DNN module imports:

    mean = box(x), var = box(x*x) - mean^2, a = var / (var + eps), b = mean - a*mean
    output = clip(box(a) * x + box(b), 0, 1)

Where the local variance is small against eps (pores, fine texture, small spots) a is near 0
and the output is the local mean; where a strong edge raises the variance (eyes, brows, lips,
hair line) a is near 1 and the input passes. The networks take and give 1 x 3 x n x n values
in 0..1. The weights are fixed, so the files are reproducible and need no training data.

Usage: make_default_models.py [output directory]   (default: models/default beside tools/)
"""
import json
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


class Graph:
    def __init__(self):
        self.nodes, self.inits, self.count = [], [], 0

    def name(self, stem):
        self.count += 1
        return f"{stem}_{self.count}"

    def const(self, stem, array):
        name = self.name(stem)
        self.inits.append(numpy_helper.from_array(array.astype(np.float32), name))
        return name

    def op(self, kind, inputs, **attrs):
        out = self.name(kind.lower())
        self.nodes.append(helper.make_node(kind, inputs, [out], **attrs))
        return out

    def box(self, x, radius):
        """Mean over a (2r+1)^2 window with mirrored borders, as two 1-D passes.

        Average pooling runs about twice as fast as the same window as a depthwise
        convolution in OpenCV's DNN module."""
        k = 2 * radius + 1
        padded = self.op("Pad", [x], mode="reflect", pads=[0, 0, radius, radius, 0, 0, radius, radius])
        rows = self.op("AveragePool", [padded], kernel_shape=[1, k])
        return self.op("AveragePool", [rows], kernel_shape=[k, 1])


def build(side, radius):
    g = Graph()
    x = "input"
    eps = g.const("eps", np.array([EPS]))
    mean = g.box(x, radius)
    mean_sq = g.box(g.op("Mul", [x, x]), radius)
    var = g.op("Sub", [mean_sq, g.op("Mul", [mean, mean])])
    a = g.op("Div", [var, g.op("Add", [var, eps])])
    b = g.op("Sub", [mean, g.op("Mul", [a, mean])])
    q = g.op("Add", [g.op("Mul", [g.box(a, radius), x]), g.box(b, radius)])
    g.nodes.append(helper.make_node("Clip", [q], ["output"], min=0.0, max=1.0))
    shape = [1, 3, side, side]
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
