#!/usr/bin/env bash
# Start-up cost of `projects` in a project with 200 scripts, against running the same
# script with bash directly. One hyperfine run measures all four commands:
#   dispatch:   projects <name>        should take at most 1.2 times the direct run
#   listing:    projects --help        should take at most 1.5 times the direct run
#   completion: projects __commands    (run on every Tab press) at most 1.0 times the listing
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
  --command-name listing "$tool --help" \
  --command-name completion "$tool __commands"

python3 - "$work/times.json" <<'PY'
import json, sys
times = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
failed = False
for name, reference, bound in (("dispatch", "direct", 1.2), ("listing", "direct", 1.5), ("completion", "listing", 1.0)):
    ratio = times[name]["mean"] / times[reference]["mean"]
    ok = ratio <= bound
    failed |= not ok
    against = "the direct bash run" if reference == "direct" else "projects --help"
    print(f"{name}: {ratio:.2f}x {against} (bound {bound}x){'' if ok else '  OUT OF BOUNDS'}")
sys.exit(1 if failed else 0)
PY
