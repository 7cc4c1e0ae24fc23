#!/usr/bin/env bash
# Checks a built tree (default build/release) the way a host developer would use it:
#   1. `cmake --install` into a scratch prefix; the library's soname, its exported symbols
#      (exactly the eight zeltoGlimra* functions) and glimra-demo as a pure public-API host;
#      the GStreamer element with its run path and the installed models as its default;
#   2. tests/consumer built against that prefix with find_package(ZeltoGlimra 1.0) and again
#      with pkg-config's zelto-glimra.pc, each run on the sample portrait (the face must change);
#   3. the Debian packages of debian/ (dpkg-buildpackage -b), their file lists and dependencies,
#      and lintian with no error and no warning; the same for arm64 (-aarm64: the library and
#      its development files) where the cross build dependencies are installed.
# Everything goes to a scratch directory that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/release}")
start=$SECONDS
scratch=$(mktemp -d /tmp/zelto-check-install.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

fail() { echo "check-install: FAILED: $*" >&2; exit 1; }
# Fails unless the text in $2 has a line matching the extended regular expression $1.
expect_line() { grep -Eq -- "$1" <<<"$2" || fail "no line matching '$1' in:"$'\n'"$2"; }

echo "=== install into a scratch prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
lib=$prefix/lib/libzelto_cpu_beauty_preview.so.1
expect_line 'SONAME.*\[libzelto_cpu_beauty_preview\.so\.1\]' "$(readelf -d "$lib")"
exports=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort | tr '\n' ' ')
[ "$exports" = "zeltoGlimraCreate zeltoGlimraDestroy zeltoGlimraGetParam zeltoGlimraInit zeltoGlimraProcess zeltoGlimraSetParam zeltoGlimraUninit zeltoGlimraVersion " ] ||
  fail "exported symbols: $exports"
demo=$prefix/bin/glimra-demo
if [ -x "$demo" ]; then
  # The host tool reaches the library through the shared library alone.
  expect_line 'NEEDED.*\[libzelto_cpu_beauty_preview\.so\.1\]' "$(readelf -d "$demo")"
  internal=$(nm -C --defined-only "$demo" | grep -c ' zelto::' || true)
  [ "$internal" = 0 ] || fail "glimra-demo holds $internal of the library's internal symbols"
  expect_line "default $prefix/share/zelto-glimra/models/default\$" "$("$demo" --help)"
fi

plugin=$prefix/lib/gstreamer-1.0/libgstglimrabeauty.so
if [ -f "$build/lib/libgstglimrabeauty.so" ]; then
  echo "=== the GStreamer element, installed"
  [ -f "$plugin" ] || fail "cmake --install left out $plugin"
  # Its libraries through its own run path, its models from beside it: with the prefix /usr
  # (the packages) GStreamer finds it in its own plugin directory and needs no variable.
  expect_line 'RUNPATH.*\[\$ORIGIN/\.\.[]:]' "$(readelf -d "$plugin")"
  missing=$(env -u LD_LIBRARY_PATH ldd "$plugin" | grep 'not found' || true)
  [ -z "$missing" ] || fail "the installed element misses libraries: $missing"
  # Through a link to the library directory, as GStreamer finds /usr's plugins under /lib on a
  # merged /usr: the models are still found beside the plugin's real place.
  ln -s "$prefix/lib" "$scratch/linked-lib"
  gst() { env -u GST_PLUGIN_PATH GST_REGISTRY="$scratch/registry.bin" GST_PLUGIN_SYSTEM_PATH_1_0="$scratch/linked-lib/gstreamer-1.0:$(pkg-config --variable=pluginsdir gstreamer-1.0)" "$@"; }
  expect_line "Default: \"$prefix/share/zelto-glimra/models/default\"" "$(gst gst-inspect-1.0 glimrabeauty)"
  gst gst-launch-1.0 -q videotestsrc num-buffers=2 ! video/x-raw,format=NV12,width=320,height=240 ! glimrabeauty ! fakesink ||
    fail "a pipeline with the installed element failed"
fi

echo "=== package versions: 1.0 and 1.0.1 are found, 1.1 and 2.0 are not"
mkdir -p "$scratch/versions"
cat >"$scratch/versions/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(versions LANGUAGES NONE)
foreach(wanted 1.0 1.0.1 1.1 2.0)
  find_package(ZeltoGlimra ${wanted} QUIET)
  message(STATUS "ZeltoGlimra ${wanted}: ${ZeltoGlimra_FOUND}")
  unset(ZeltoGlimra_FOUND)
endforeach()
CMAKE
versions=$(cmake -S "$scratch/versions" -B "$scratch/versions/build" -DCMAKE_PREFIX_PATH="$prefix" | grep '^-- ZeltoGlimra')
[ "$versions" = "$(printf -- '-- ZeltoGlimra %s\n' '1.0: 1' '1.0.1: 1' '1.1: 0' '2.0: 0')" ] || fail "versions found: $versions"

echo "=== consumer through find_package(ZeltoGlimra 1.0)"
/usr/bin/python3 -c "import cv2, sys; sys.exit(not cv2.imwrite(sys.argv[2], cv2.imread(sys.argv[1])))" \
  tools/glimra-demo/astronaut.png "$scratch/portrait.ppm"
cmake -S tests/consumer -B "$scratch/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$scratch/cmake" >/dev/null
# The library's own log is silenced for the run: only the consumer's lines show.
ZELTO_LOG_TAGS='*:S' "$scratch/cmake/consumer" "$scratch/portrait.ppm"

echo "=== consumer through pkg-config zelto-glimra"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
[ "$(pkg-config --modversion zelto-glimra)" = "$(sed -n 's/^Version: //p' "$PKG_CONFIG_PATH/zelto-glimra.pc")" ]
cc -std=c11 -Wall -Wextra -Werror $(pkg-config --cflags zelto-glimra) \
  -DCONSUMER_MODEL_DIR="\"$(pkg-config --variable=modeldir zelto-glimra)\"" \
  tests/consumer/consumer.c -o "$scratch/pc-consumer" \
  $(pkg-config --libs zelto-glimra) -Wl,-rpath,"$(pkg-config --variable=libdir zelto-glimra)"
ZELTO_LOG_TAGS='*:S' "$scratch/pc-consumer" "$scratch/portrait.ppm"

# The Debian packages of debian/ for an architecture (amd64 or arm64), built from a copy of
# the sources (dpkg-buildpackage writes beside the tree it builds) without their tests (the
# builds above ran them), then their file lists, dependencies and lintian.
check_packages() {
  local arch=$1 out=$scratch/debian-$1 profiles=nocheck
  local multiarch lib version cross=()
  multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  lib=usr/lib/$multiarch
  version=$(dpkg-parsechangelog -l debian/changelog -SVersion)
  if [ "$arch" != "$(dpkg-architecture -qDEB_BUILD_ARCH)" ]; then
    # Cross: the library and its development files; the tools and the element need arm64
    # OpenCV, dlib and GStreamer development packages that do not install beside amd64's.
    cross=(-a"$arch")
    profiles="nocheck pkg.zelto-glimra.nohosts"
  fi
  echo "=== Debian packages for $arch: dpkg-buildpackage, their contents, lintian"
  mkdir -p "$out/src"
  git ls-files -co --exclude-standard | grep -v '^build/' | tar -cf - -T - | tar -xf - -C "$out/src"
  if ! (cd "$out/src" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" DEB_BUILD_PROFILES="$profiles" \
    dpkg-buildpackage "${cross[@]}" -b -us -uc >"$out/dpkg-buildpackage.log" 2>&1); then
    tail -40 "$out/dpkg-buildpackage.log"
    fail "dpkg-buildpackage for $arch"
  fi
  # Checks a package's file list for the paths given (an entry ending in "->" is a link).
  expect_package() {
    local deb=$out/$1_${version}_$arch.deb path files
    [ -f "$deb" ] || fail "no package $1 for $arch"
    files=$(dpkg-deb -c "$deb")
    echo "$1 ($arch): $(dpkg-deb -f "$deb" Depends)"
    shift
    for path in "$@"; do expect_line "\./$path( |$)" "$files"; done
  }
  expect_package libzelto-cpu-beauty-preview1 "$lib/libzelto_cpu_beauty_preview.so.1.0.1" \
    "$lib/libzelto_cpu_beauty_preview.so.1 ->" "$lib/zelto-glimra/libhnx.so" "$lib/zelto-glimra/libzeltolog.so" \
    "$lib/zelto-glimra/libzeltoprop.so" usr/share/zelto-glimra/models/default/RondoConfig.json \
    usr/share/zelto-glimra/models/default/skin_smooth_256.onnx usr/share/doc/libzelto-cpu-beauty-preview1/copyright
  expect_package libzelto-cpu-beauty-preview-dev usr/include/zelto_glimra.h "$lib/libzelto_cpu_beauty_preview.so ->" \
    "$lib/cmake/ZeltoGlimra/ZeltoGlimraConfig.cmake" "$lib/cmake/ZeltoGlimra/ZeltoGlimraConfigVersion.cmake" \
    "$lib/pkgconfig/zelto-glimra.pc"
  # The library is built for the architecture, its stand-in runtime on that OpenCV.
  expect_line "$([ "$arch" = arm64 ] && echo 'ARM aarch64' || echo 'x86-64')" \
    "$(dpkg-deb --fsys-tarfile "$out/libzelto-cpu-beauty-preview1_${version}_$arch.deb" |
      tar -xOf - "./$lib/zelto-glimra/libhnx.so" | file -)"
  for package in libcjson1 libopencv-dnn406 libopencv-core406 libstdc\\+\\+6 libc6; do
    expect_line "(^|, )$package( |,|$)" "$(dpkg-deb -f "$out/libzelto-cpu-beauty-preview1_${version}_$arch.deb" Depends)"
  done
  if [ ${#cross[@]} = 0 ]; then
    expect_package zelto-glimra-tools usr/bin/glimra-demo usr/share/man/man1/glimra-demo.1.gz
    # The element lands in GStreamer's own plugin directory: found with no variable set.
    [ "/$lib/gstreamer-1.0" = "$(pkg-config --variable=pluginsdir gstreamer-1.0)" ] ||
      fail "GStreamer's plugins are not in /$lib"
    expect_package gstreamer1.0-zelto-glimra "$lib/gstreamer-1.0/libgstglimrabeauty.so"
    for package in zelto-glimra-tools gstreamer1.0-zelto-glimra; do
      expect_line "libzelto-cpu-beauty-preview1 \(>= 1\.0\.1\)" "$(dpkg-deb -f "$out/${package}_${version}_$arch.deb" Depends)"
    done
  fi
  dpkg-deb -x "$out/libzelto-cpu-beauty-preview-dev_${version}_$arch.deb" "$out/unpacked"
  expect_line '^prefix=/usr$' "$(cat "$out/unpacked/$lib/pkgconfig/zelto-glimra.pc")"
  # No error and no warning; the overrides in debian/ say why.
  lintian --fail-on error,warning "$out/zelto-glimra_${version}_$arch.changes" || fail "lintian for $arch"
}
check_packages "$(dpkg-architecture -qDEB_BUILD_ARCH)"
# arm64 where its cross build dependencies are installed (scripts/install-deps.sh).
if (cd "$scratch/debian-$(dpkg-architecture -qDEB_BUILD_ARCH)/src" &&
  dpkg-checkbuilddeps -aarm64 -P"nocheck,pkg.zelto-glimra.nohosts" 2>/dev/null); then
  check_packages arm64
else
  echo "=== no arm64 packages: their cross build dependencies are not installed"
fi
echo "=== install check passed in $((SECONDS - start)) s"
