#!/usr/bin/python3
"""Builds tests/data/channel_swap_4x6.onnx, a network whose answer is known for every
element: on a 1 x 3 x 4 x 6 input, output channel c is input channel 2 - c times
(1, 0.5, 0.25)[c]. The stand-in test uses it to check the conversion between packed host
pixels and planar network tensors (a non-square picture also catches a height/width swap)."""
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

GAINS = (1.0, 0.5, 0.25)


def main():
    weights = np.zeros((3, 3, 1, 1), np.float32)
    for c, gain in enumerate(GAINS):
        weights[c, 2 - c, 0, 0] = gain
    shape = [1, 3, 4, 6]
    graph = helper.make_graph(
        [helper.make_node("Conv", ["input", "w"], ["output"], kernel_shape=[1, 1])],
        "channel_swap",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, shape)],
        [helper.make_tensor_value_info("output", TensorProto.FLOAT, shape)],
        [numpy_helper.from_array(weights, "w")])
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 10)])
    onnx.checker.check_model(model)
    here = os.path.dirname(os.path.abspath(__file__))
    onnx.save(model, os.path.join(here, "..", "tests", "data", "channel_swap_4x6.onnx"))


if __name__ == "__main__":
    main()
