#!/usr/bin/env bash
# Hostile files against the tool, each measured against its bound in one invocation:
#   alias file: a settings file of nine nested levels of nine YAML aliases is refused
#               (`projects list` and `projects create`) in under 50 ms and 20 MB;
#   help screen: `projects --help` in a folder whose .project holds a 50 MB one-line script
#               costs at most 1.2 times the same folder without it;
#   settings path: `projects list` with a FIFO, a link to /dev/zero or /dev/urandom, or a
#               100 MB one-scalar file at the settings path ends within a second and 50 MB,
#               each printed as a ratio to `list` with an ordinary settings file.
# Usage: bench/hostile_files.sh [path/to/velmora-projects]   (default: dist/velmora-projects)
# Environment: RUNS (default 100), WARMUP (default 10).
set -euo pipefail
source "$(dirname "$0")/tool_bench.sh"
require_programs hyperfine

export HOME="$work/home"
mkdir -p "$HOME/.config/projects" "$work/code"

# The alias file: 'a' is nine values, each further level nine of the one before.
{
  printf 'dir: %s\ngit_host: git.example\n' "$work/code"
  printf 'a: &a [x,x,x,x,x,x,x,x,x]\n'
  prev=a
  for level in b c d e f g h i; do
    printf '%s: &%s [' "$level" "$level"
    for i in 1 2 3 4 5 6 7 8 9; do printf '%s*%s' "$([ "$i" = 1 ] || echo ,)" "$prev"; done
    printf ']\n'
    prev=$level
  done
} >"$HOME/.config/projects/projects.yml"

# Two folders with the same ten scripts; one of them also holds a 50 MB one-line script.
for folder in plain hostile; do
  mkdir -p "$work/$folder/.project"
  for i in $(seq -w 1 10); do
    printf '#!/usr/bin/env bash\n# projects:help Runs step %s\ntrue\n' "$i" >"$work/$folder/.project/step$i.sh"
  done
done
head -c 50000000 /dev/zero | tr '\0' 'x' >"$work/hostile/.project/huge.sh"

python3 - "$tool" "$work" "${RUNS:-100}" <<'PY'
import resource, statistics, subprocess, sys, time
tool, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
failed = False
for args in (["list"], ["create", "x"]):
    times, peak = [], 0
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run([tool, *args], cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    # The largest resident size of any child so far, in kilobytes on Linux.
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    ms = statistics.median(times) * 1000
    for value, bound, unit in ((ms, 50, "ms"), (peak, 20, "MB")):
        ok = value < bound
        failed |= not ok
        print(f"alias file, {' '.join(args)}: {value:.1f} {unit}, {value / bound:.2f} of the {bound} {unit} bound"
              f"{'' if ok else '  OUT OF BOUNDS'}")
sys.exit(1 if failed else 0)
PY

hyperfine --shell=none --warmup "${WARMUP:-10}" --runs "${RUNS:-100}" --export-json "$work/times.json" \
  --command-name without "env -C $work/plain $tool --help" \
  --command-name with "env -C $work/hostile $tool --help" >/dev/null

python3 - "$work/times.json" <<'PY'
import json, sys
times = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
ratio = times["with"] / times["without"]
ok = ratio < 1.2
print(f"help screen with a 50 MB one-line script: {times['with'] * 1000:.2f} ms against "
      f"{times['without'] * 1000:.2f} ms, {ratio:.2f}x (bound 1.2x){'' if ok else '  OUT OF BOUNDS'}")
sys.exit(0 if ok else 1)
PY

# What can stand at the settings path, each in a home of its own, against an ordinary file.
for kind in ordinary fifo zero urandom huge; do
  mkdir -p "$work/$kind/.config/projects"
  settings="$work/$kind/.config/projects/projects.yml"
  case $kind in
    ordinary) printf 'dir: %s\n' "$work/code" >"$settings" ;;
    fifo) mkfifo "$settings" ;;
    zero) ln -s /dev/zero "$settings" ;;
    urandom) ln -s /dev/urandom "$settings" ;;
    huge) { printf 'dir: '; head -c 100000000 /dev/zero | tr '\0' 'x'; } >"$settings" ;;
  esac
done

python3 - "$tool" "$work" "${RUNS:-100}" <<'PY'
import os, statistics, sys, time
tool, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
kinds = ["ordinary", "fifo", "zero", "urandom", "huge"]
times = {kind: [] for kind in kinds}
peaks = {kind: 0 for kind in kinds}
null = os.open(os.devnull, os.O_WRONLY)
# Interleaved, so that the machine's load hits every kind alike.
for _ in range(runs):
    for kind in kinds:
        env = dict(os.environ, HOME=f"{work}/{kind}")
        start = time.perf_counter()
        pid = os.posix_spawn(tool, [tool, "list"], env,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
        _, _, usage = os.wait4(pid, 0)
        times[kind].append(time.perf_counter() - start)
        peaks[kind] = max(peaks[kind], usage.ru_maxrss / 1024)
failed = False
base = statistics.median(times["ordinary"])
for kind in kinds:
    ms = statistics.median(times[kind]) * 1000
    ok = ms < 1000 and peaks[kind] < 50
    failed |= not ok
    print(f"settings path, {kind}: {ms:.1f} ms ({ms / 1000 / base:.2f}x ordinary), peak {peaks[kind]:.1f} MB"
          f" (bounds 1000 ms, 50 MB){'' if ok else '  OUT OF BOUNDS'}")
sys.exit(1 if failed else 0)
PY
