#!/usr/bin/env bash
# Time from start to first frame of velmora_projects against a bare Qt window of the same
# size, on a virtual X display (or the one in DISPLAY). The host starts as a user would
# meet it: complete settings, a projects directory of 30 projects, the active one with its
# own commands read from the real tool's help.
#
#   bench/first_frame.sh [BUILD_DIR]     # default: out
# RUNS sets the number of starts of each (default 40); prints medians and their ratio
# (target <= 1.5) and exits non-zero above the target.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/out}" && pwd)"
runs="${RUNS:-40}"

if [ -z "${VELMORA_BENCH_DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "xvfb-run is needed (or run under an X display with VELMORA_BENCH_DISPLAY=1)"; exit 2; }
  exec env VELMORA_BENCH_DISPLAY=1 xvfb-run --auto-servernum --server-args="-screen 0 1400x900x24" "$0" "$build"
fi

host="$build/bench/bench_first_frame_host"
bare="$build/bench/bench_first_frame_bare"
tool="$(ls "$build"/dist/velmora-projects "$root"/dist/velmora-projects 2>/dev/null | head -1)"
for program in "$host" "$bare" "$tool"; do
  [ -x "$program" ] || { echo "missing $program: ninja -C $build bench_first_frame_host bench_first_frame_bare velmora-projects"; exit 2; }
done

world="$(mktemp -d)"
trap 'rm -rf "$world"' EXIT
mkdir -p "$world/home/.projects"
for i in $(seq -w 1 30); do mkdir -p "$world/projects/project-$i"; done
mkdir -p "$world/projects/project-01/.project"
for name in build test package deploy lint; do
  printf '#!/usr/bin/env bash\n# projects:help %s the project\necho %s\n' "$name" "$name" >"$world/projects/project-01/.project/$name.sh"
done
printf 'dir: %s\nhg_host: hg.example.com\nhg_root: /repos\nactive: project-01\n' "$world/projects" >"$world/home/.projects/projects.yml"

export HOME="$world/home" PROJECTS_CLI="$tool" QT_QPA_PLATFORM=xcb
once() { VELMORA_BENCH_T0="$EPOCHREALTIME" "$1"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Warm the file cache for both, then alternate so that load changes hit both alike.
once "$host" >/dev/null; once "$bare" >/dev/null
: >"$world/host.ms"; : >"$world/bare.ms"
for _ in $(seq "$runs"); do
  once "$host" >>"$world/host.ms" 2>/dev/null
  once "$bare" >>"$world/bare.ms" 2>/dev/null
done
host_ms="$(median <"$world/host.ms")"
bare_ms="$(median <"$world/bare.ms")"
ratio="$(awk -v h="$host_ms" -v b="$bare_ms" 'BEGIN { printf "%.2f", h / b }')"
echo "first frame, medians of $runs starts: velmora_projects $host_ms ms, bare Qt window $bare_ms ms"
echo "ratio: $ratio (target <= 1.5)"
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.5) }'
