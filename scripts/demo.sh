#!/usr/bin/env bash
# Installs the dependencies, builds the release library and glimra-demo, and retouches the
# bundled portrait with the bundled default models (the pictures show the face, enlarged);
# the tool prints where the pictures are
# (build/glimra-demo/astronaut_retouched.png, ..._before_after.png, ..._overlay.png).
# Arguments, if any, go to glimra-demo instead (see build/release/bin/glimra-demo --help).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${ZELTO_SKIP_DEPS:-0}" != "1" ]; then
  scripts/install-deps.sh
fi
cmake --preset release >/dev/null
cmake --build build/release -j "$(nproc)" --target glimra-demo
if [ "$#" -gt 0 ]; then
  exec build/release/bin/glimra-demo "$@"
fi
mkdir -p build/glimra-demo
exec build/release/bin/glimra-demo --zoom --overlay tools/glimra-demo/astronaut.png build/glimra-demo/astronaut_retouched.png
