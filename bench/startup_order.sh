#!/usr/bin/env bash
# Writes cli/startup_order.txt: the functions the tool runs when it starts a project's script,
# then those its listing and completion listing add. The linker lays these out side by side
# at the start of the program's code (cli/CMakeLists.txt), so that a start touches a few pages
# of code instead of pages all over a program of megabytes; each page the kernel maps at a
# start costs more than the tool's own work.
# Run it after changes to what a start does, then rebuild; names that no longer exist are
# passed over by the linker, so a stale list costs only speed.
#   bench/startup_order.sh [path/to/velmora-projects]   (default: dist/velmora-projects)
set -euo pipefail
source "$(dirname "$0")/tool_bench.sh"
require_programs valgrind

# The project of bench/dispatch.sh.
mkdir -p "$work/home"
write_bench_project "$work/project"
cd "$work/project"
export HOME="$work/home"

runs=()
for words in "task100" "task100" "--help" "__commands"; do
  # The first run records the last project; the second is the usual start, which does not.
  out="$work/callgrind.${#runs[@]}"
  # shellcheck disable=SC2086
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$out" "$tool" $words >/dev/null 2>&1
  runs+=("$out")
done

nm --defined-only "$tool" >"$work/symbols"
python3 - "$work/symbols" "${runs[@]}" >"$root/cli/startup_order.txt" <<'PY'
import re
import sys

text_symbols = [line.split()[2] for line in open(sys.argv[1]) if len(line.split()) == 3 and line.split()[1] in "tTwW"]
known = set(text_symbols)
# The C library picks one of several forms of its string and memory functions by what the
# processor offers, calling every picker (…_ifunc) before main; valgrind's virtual processor
# offers less than a real one, so every form goes in, after the functions of the same runs.
variant = re.compile(r"^(__\w+?)_(sse2|ssse3|sse4_\d|avx|avx2|evex|avx512\w*|erms)")
# What runs before main that valgrind names "(below main)", the pickers, and the C library's
# reading of the processor's caches, which takes other branches on a real processor.
first = [name for name in ("_start", "__libc_start_main_impl", "__libc_start_call_main", "init_cpu_features",
                           "update_active", "init_cacheinfo", "handle_amd", "handle_intel", "handle_zhaoxin",
                           "intel_check_word", "get_common_cache_info") if name in known]
first += [name for name in text_symbols if name.endswith("_ifunc")]
seen = set(first)
order = list(first)


def functions_of(profiles):
    """The functions the runs ran, then every form of the string functions among them."""
    ran, forms = [], []
    for profile in profiles:
        for line in open(profile):
            # "fn=(id) name" names a function the first time its id appears.
            match = re.match(r"c?fn=\(\d+\) (\S+)$", line.rstrip("\n"))
            if not match or match.group(1) not in known or match.group(1) in seen:
                continue
            seen.add(match.group(1))
            ran.append(match.group(1))
            base = variant.match(match.group(1))
            if base:
                forms += [other for other in text_symbols if other.startswith(base.group(1) + "_")]
    # Sorted, so that the list changes only where what a start runs changes.
    ran.sort()
    for name in sorted(set(forms)):
        if name not in seen:
            seen.add(name)
            ran.append(name)
    return ran


# A dispatch first (the run that records the last project, then the usual one), then what
# the listing and the completion listing add.
order += functions_of(sys.argv[2:4])
order += functions_of(sys.argv[4:])
print("\n".join(order))
PY
echo "cli/startup_order.txt: $(wc -l <"$root/cli/startup_order.txt") functions"
