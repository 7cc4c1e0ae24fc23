#!/usr/bin/env bash
# Installs the dependencies, builds the release library and retouches the bundled portrait
# with the bundled default models: build/release/astronaut_retouched.png.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${ZELTO_SKIP_DEPS:-0}" != "1" ]; then
  scripts/install-deps.sh
fi
cmake --preset release >/dev/null
cmake --build build/release -j "$(nproc)" --target glimra_demo
build/release/bin/glimra_demo tools/demo/astronaut.png build/release/astronaut_retouched.png models/default 70 30
