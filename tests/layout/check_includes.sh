#!/usr/bin/env bash
# Includes run one way: api/ -> modules -> shared pieces (core, image, pool) -> platform.
# A module never includes api/ or another module; the shared pieces include no module.
set -euo pipefail
src="$1/src"
modules="aiskin mask color output dump shape makeup"
status=0
for file in $(find "$src" -name '*.h' -o -name '*.cpp'); do
  folder=$(basename "$(dirname "$file")")
  [ "$folder" = api ] && continue
  while IFS= read -r included; do
    target=${included%%/*}
    [ "$target" = "$folder" ] && continue
    case " api $modules " in
      *" $target "*) echo "${file#$src/} includes $included"; status=1 ;;
    esac
  done < <(sed -n 's/^#include "\([a-z_]*\/[^"]*\)".*/\1/p' "$file")
done
exit $status
