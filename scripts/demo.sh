#!/usr/bin/env bash
# Installs the dependencies, builds the release library, glimra-demo and the debugging tool
# glimra-mask-overlay, and retouches the bundled portrait with the bundled default models
# (the pictures show the face, enlarged). The set-up's output goes to build/demo-setup.log;
# the tools print where their pictures and the library's log are
# (build/glimra-demo/astronaut_retouched.png, ..._before_after.png, ..._library.log, ..._overlay.png).
# Arguments, if any, go to glimra-demo instead (see build/release/bin/glimra-demo --help).
set -euo pipefail
cd "$(dirname "$0")/.."

mkdir -p build
setup_log=build/demo-setup.log
: >"$setup_log"
quietly() {
  "$@" >>"$setup_log" 2>&1 || { tail -n 30 "$setup_log"; echo "demo: '$*' failed; all of it is in $setup_log" >&2; exit 1; }
}
echo "demo: setting up (dependencies, release build; output in $setup_log)"
if [ "${ZELTO_SKIP_DEPS:-0}" != "1" ]; then
  quietly scripts/install-deps.sh
fi
quietly cmake --preset release
quietly cmake --build build/release -j "$(nproc)" --target glimra-demo glimra-mask-overlay
if [ "$#" -gt 0 ]; then
  exec build/release/bin/glimra-demo "$@"
fi
mkdir -p build/glimra-demo
build/release/bin/glimra-demo --zoom tools/glimra-demo/astronaut.png build/glimra-demo/astronaut_retouched.png
exec build/release/bin/glimra-mask-overlay --zoom tools/glimra-demo/astronaut.png build/glimra-demo/astronaut_retouched_overlay.png
