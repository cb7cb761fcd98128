#!/usr/bin/env bash
# Start-up cost of `projects` in a project with 200 scripts, against running the same
# script with bash directly. One hyperfine run measures all three commands:
#   dispatch: projects <name>   should take at most 1.2 times the direct run
#   listing:  projects --help   should take at most 1.5 times the direct run
# Usage: bench/dispatch.sh [path/to/velmora-projects]   (default: dist/velmora-projects)
# Environment: RUNS (default 300), WARMUP (default 30).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tool="${1:-$root/dist/velmora-projects}"
[ -x "$tool" ] || "$root/scripts/build"
tool="$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")"
command -v hyperfine >/dev/null || { echo "hyperfine is missing: run scripts/setup" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/project/.project" "$work/home"
for i in $(seq -w 1 200); do
  printf '#!/usr/bin/env bash\n# projects:help Runs step %s of the pipeline\ntrue\n' "$i" >"$work/project/.project/step$i.sh"
done
cd "$work/project"
# The tool records the last project under HOME; keep that out of the user's own.
export HOME="$work/home"

hyperfine --shell=none --warmup "${WARMUP:-30}" --runs "${RUNS:-300}" --export-json "$work/times.json" \
  --command-name direct "bash .project/step100.sh" \
  --command-name dispatch "$tool step100" \
  --command-name listing "$tool --help"

python3 - "$work/times.json" <<'PY'
import json, sys
times = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
direct = times["direct"]["mean"]
failed = False
for name, bound in (("dispatch", 1.2), ("listing", 1.5)):
    ratio = times[name]["mean"] / direct
    ok = ratio <= bound
    failed |= not ok
    print(f"{name}: {ratio:.2f}x the direct bash run (bound {bound}x){'' if ok else '  OUT OF BOUNDS'}")
sys.exit(1 if failed else 0)
PY
