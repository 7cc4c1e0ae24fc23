// The declared shape of an ONNX model's first graph input, read from the file itself:
// OpenCV's DNN module keeps no input shape after import.
#pragma once

#include <string>
#include <vector>

namespace hnx {

// Fills shape with the input's dimensions; false when the file cannot be read or the first
// input has a dimension without a fixed value.
bool readOnnxInputShape(const std::string &path, std::vector<int> *shape);

}  // namespace hnx
