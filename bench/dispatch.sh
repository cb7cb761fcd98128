#!/usr/bin/env bash
# Start-up cost of `projects` in a project with 200 scripts, against the floor: a minimal
# static C program that starts bash on the same script and waits, the least any launcher
# which waits must do. Every command runs in interleaved rounds (bench/interleave.c); the
# script prints each one's median as a ratio to the floor's:
#   dispatch: projects task100        goal: at most 1.2, and ahead of make
#   listing:  projects --help         goal: at most 1.2
#   make:     make -s task100         for comparison
#   just:     just task100            for comparison, where just is installed
#   completion: projects __commands   (run on every Tab press) at most 1.0 times the listing
# Usage: bench/dispatch.sh [path/to/velmora-projects]   (default: dist/velmora-projects)
# Environment: RUNS (default 300), WARMUP (default 30).
set -euo pipefail
source "$(dirname "$0")/tool_bench.sh"
require_programs make cc

mkdir -p "$work/home"
cc -O2 -static -o "$work/floor" "$root/bench/dispatch_floor.c"
write_bench_project "$work/project"
for i in $(seq -w 1 200); do
  printf 'task%s:\n\tbash .project/task%s.sh\n' "$i" "$i" >>"$work/project/Makefile"
  printf 'task%s:\n\tbash .project/task%s.sh\n' "$i" "$i" >>"$work/project/justfile"
done
cd "$work/project"
# The tool records the last project under HOME; keep that out of the user's own.
export HOME="$work/home"

# Interleaved rounds (floor, tool, make … in turn), so that the load of a busy machine falls
# on all of them alike.
cc -O2 -o "$work/interleave" "$root/bench/interleave.c"
commands=(floor "$work/floor .project/task100.sh"
          dispatch "$tool task100"
          listing "$tool --help"
          completion "$tool __commands"
          make "make -s task100")
if command -v just >/dev/null; then commands+=(just "just --quiet task100"); fi

"$work/interleave" "${RUNS:-300}" "${WARMUP:-30}" "${commands[@]}" >"$work/times.txt"

python3 - "$work/times.txt" <<'PY'
import sys
times = {name: float(median) for name, median in (line.split() for line in open(sys.argv[1]))}
floor = times["floor"]
print(f"floor: {floor * 1000:.2f} ms (median)")
failed = False
goals = {"dispatch": 1.2, "listing": 1.2}
for name in ("dispatch", "listing", "make", "just"):
    if name not in times:
        continue
    ratio = times[name] / floor
    goal = goals.get(name)
    ok = goal is None or ratio <= goal
    failed |= not ok
    note = f" (goal {goal}x)" if goal else ""
    print(f"{name}: {ratio:.2f}x the floor{note}{'' if ok else '  OVER THE GOAL'}")
completion = times["completion"] / times["listing"]
failed |= completion > 1.0
print(f"completion: {completion:.2f}x projects --help (goal 1.0x){'' if completion <= 1.0 else '  OVER THE GOAL'}")
if times["dispatch"] >= times["make"]:
    failed = True
    print("dispatch is not ahead of make")
sys.exit(1 if failed else 0)
PY
