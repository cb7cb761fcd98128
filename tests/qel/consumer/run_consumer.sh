#!/usr/bin/env bash
# Builds and runs a program of another project that uses qel, in one of two ways:
#   installed BUILD_TREE WORK   installs the library from BUILD_TREE into WORK/prefix, finds
#                               it with find_package(qel), and also compiles the program
#                               with pkg-config's flags for qel
#   in_tree QEL_SOURCE WORK     builds the library from its sources with add_subdirectory
# The rest of the arguments go to every CMake configure (compiler, flags, launcher).
set -euo pipefail
mode="$1" from="$2" work="$3"
shift 3
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$work"
mkdir -p "$work/run"

configure=(-G Ninja "$@")
case "$mode" in
  installed)
    cmake --install "$from" --component qel --prefix "$work/prefix" >/dev/null
    cmake -S "$here/installed" -B "$work/build" "${configure[@]}" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
    ;;
  in_tree)
    # Its own copy of the library is compiled without optimisation: quicker, and nothing
    # else links it.
    cmake -S "$here/in_tree" -B "$work/build" "${configure[@]}" -DCMAKE_BUILD_TYPE=Debug -DQEL_SOURCE_DIR="$from" >/dev/null
    ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
cmake --build "$work/build" >/dev/null
"$work/build/consumer" "$work/run"

# A program that uses these parts does not load the interpreter or the HTTP library.
if ldd "$work/build/consumer" | grep -E 'libpython|libcurl|libzip'; then
  echo "the consumer loads libraries it does not need" >&2
  exit 1
fi

if [ "$mode" = installed ]; then
  # qel.pc describes the whole library; a plain compiler command line builds the program.
  PKG_CONFIG_PATH="$(dirname "$(find "$work/prefix" -name qel.pc)")"
  export PKG_CONFIG_PATH
  compiler="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$work/build/CMakeCache.txt")"
  # shellcheck disable=SC2046
  "$compiler" $(sed -n 's/^CMAKE_CXX_FLAGS:[A-Z]*=//p' "$work/build/CMakeCache.txt") "$here/main.cpp" \
    -o "$work/pkg-config-consumer" $(pkg-config --cflags --libs qel)
  rm -rf "$work/run" && mkdir "$work/run"
  "$work/pkg-config-consumer" "$work/run"
fi
