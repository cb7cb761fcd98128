# What the benches of the tool share; sourced by them after `set -euo pipefail`.
# Sets `root` (the checkout), `tool` (the program named by the bench's first argument, by
# default dist/velmora-projects, built where missing, as an absolute path) and `work` (a
# folder of its own, removed when the bench ends).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tool="${1:-$root/dist/velmora-projects}"
[ -x "$tool" ] || "$root/scripts/build"
tool="$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Ends the bench where a program it needs is missing.
require_programs() {
  for program in "$@"; do
    command -v "$program" >/dev/null || { echo "$program is missing: run scripts/setup" >&2; exit 1; }
  done
}

# The project of the start-up benches in FOLDER: 200 scripts with help comments, task001 to
# task200, in FOLDER/.project.
write_bench_project() {
  mkdir -p "$1/.project"
  for i in $(seq -w 1 200); do
    printf '#!/usr/bin/env bash\n# projects:help Runs step %s of the pipeline\ntrue\n' "$i" >"$1/.project/task$i.sh"
  done
}
