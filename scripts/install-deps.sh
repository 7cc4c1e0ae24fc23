#!/usr/bin/env bash
# Installs every build and test dependency from Debian's packages (Debian 12), including the
# arm64 cross toolchain, the arm64 runtime libraries and qemu-user for the arm64 test run, and
# what glimra-demo needs: dlib with its 68-point landmark model, OpenCV's video input and
# output (through FFmpeg's libraries), opencv-doc for the sample video Megamind.avi,
# clang with its sanitizer and libFuzzer runtimes for both architectures (scripts/fuzz.sh),
# python3-onnx for tools/make_default_models.py, and GStreamer's development files, tools and
# plugins for the video element and its pipeline tests; debhelper and lintian build and
# check the Debian packages of debian/.
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $SUDO dpkg --add-architecture arm64
fi
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake pkg-config git ca-certificates file debhelper lintian \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libsimde-dev libcjson-dev libyuv-dev \
  libopencv-dev libopencv-dnn-dev libopencv-videoio-dev \
  libdlib-dev libdlib-data opencv-doc \
  python3 python3-numpy python3-opencv python3-onnx \
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools \
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav \
  g++-aarch64-linux-gnu qemu-user \
  clang-14 libclang-rt-14-dev libclang-rt-14-dev:arm64 \
  libc6:arm64 libstdc++6:arm64 libgcc-s1:arm64 libgtest-dev:arm64 libcjson-dev:arm64 \
  libopencv-dnn-dev:arm64 pkgconf:arm64
