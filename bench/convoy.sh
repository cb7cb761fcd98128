#!/usr/bin/env bash
# convoy against pdsh and clush, all three over ssh to one sshd on 127.0.0.1 that stands in
# for every machine (each machine is another name for it), rounds interleaved so that load
# hits all alike. Printed as ratios of medians to pdsh's:
#   wall time of `hostname; sleep 1` on 1, 5 and 20 machines (goal for convoy: <= 1.1), and
#   of `hostname` alone, where start-up is nearly all of it (no goal: shown to see it);
#   wall time of 50 MB of output from one machine (goal <= 1.5), and convoy's peak memory
#   (goal <= 64 MB);
#   first line: how long after the machine printed its first line the line was read from
#   each tool's output (goal for convoy: <= 100 ms);
#   `convoy hosts` on an inventory of 100 machines (goal <= 150 ms), beside `true` and the
#   bare start of the system's Python (`python3 -c pass`), run in the same rounds.
# Usage: bench/convoy.sh [path/to/convoy]   (default: convoy/convoy)
# Environment: RUNS (default 5). Installs pdsh and clustershell (clush) where they are
# missing; the project itself needs neither. Exits 1 when a goal is missed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
convoy="$(realpath "${1:-$root/convoy/convoy}")"
if ! command -v pdsh >/dev/null || ! command -v clush >/dev/null; then
  as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
  as_root apt-get -o DPkg::Lock::Timeout=600 install -y pdsh clustershell
fi

work="$(mktemp -d)"
sshd_pid=""
cleanup() { [ -z "$sshd_pid" ] || kill "$sshd_pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/user_key"
cp "$work/user_key.pub" "$work/authorized_keys"
mkdir -p "$work/home"
[ "$(id -u)" != 0 ] || mkdir -p /run/sshd
port="$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
cat >"$work/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
AllowUsers $(id -un)
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
MaxStartups 200
MaxSessions 200
SetEnv "PATH=/usr/bin:/bin" "HOME=$work/home"
EOF
/usr/sbin/sshd -D -f "$work/sshd_config" -E "$work/sshd.log" &
sshd_pid=$!
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$work/host_key.pub")" >"$work/known_hosts"
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

# One ssh configuration for pdsh and clush, one inventory for convoy: the same settings.
{
  printf 'Host m*\n  HostName 127.0.0.1\n  Port %s\n  IdentityFile %s\n  UserKnownHostsFile %s\n  User %s\n' \
    "$port" "$work/user_key" "$work/known_hosts" "$(id -un)"
} >"$work/ssh_config"
{
  printf 'all:\n  vars:\n    ansible_host: 127.0.0.1\n    ansible_port: %s\n' "$port"
  printf '    ansible_user: %s\n    ansible_ssh_private_key_file: %s\n' "$(id -un)" "$work/user_key"
  printf '    ansible_ssh_common_args: -o UserKnownHostsFile=%s\n  hosts:\n' "$work/known_hosts"
  for i in $(seq 100); do echo "    m$i: {}"; done
} >"$work/hosts.yml"

echo "load before: $(uptime)"
status=0
/usr/bin/python3 - "$convoy" "$work" "${RUNS:-5}" <<'PY' || status=$?
import os, statistics, subprocess, sys, time

convoy, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
env = dict(os.environ, CONVOY_INVENTORY=f"{work}/hosts.yml",
           PDSH_SSH_ARGS_APPEND=f"-F {work}/ssh_config", PDSH_RCMD_TYPE="ssh")
env.pop("NO_COLOR", None)


def machines(n):
    return [f"m{i}" for i in range(1, n + 1)]


def argv(tool, names, command):
    if tool == "convoy":
        return [convoy, "exec", *names, "--", command]
    if tool == "pdsh":
        return ["pdsh", "-R", "ssh", "-w", ",".join(names), command]
    return ["clush", "-o", f"-F {work}/ssh_config", "-w", ",".join(names), command]


def measure(args):
    """Wall time, peak memory in MB, and the delay from the first line's own timestamp
    to the moment it was read."""
    start = time.perf_counter()
    process = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    first = process.stdout.readline()
    read_at = time.time()
    while process.stdout.read(1 << 16):
        pass
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    delay = None
    try:
        delay = read_at - float(first.split(b": ", 1)[1].split()[0])
    except (IndexError, ValueError):
        pass
    if status != 0:
        print(f"  ({' '.join(args[:3])}… ended with {status})", file=sys.stderr)
    return wall, usage.ru_maxrss / 1024, delay


big = "yes $(printf '%099d' 7) | head -n 500000"
cases = [(f"hostname on {n:2} machines", machines(n), "hostname") for n in (1, 5, 20)]
cases += [(f"hostname; sleep 1 on {n:2} machines", machines(n), "hostname; sleep 1") for n in (1, 5, 20)]
cases.append(("50 MB of output from 1 machine", machines(1), big))
cases.append(("first line (5 machines)", machines(5), "date +%s.%N; sleep 1"))
tools = ["pdsh", "convoy", "clush"]
results = {(case[0], tool): [] for case in cases for tool in tools}
# `convoy hosts` and its references, several times a round: each is a few tens of ms.
listings = {"true": ["true"], "python3 -c pass": ["/usr/bin/python3", "-c", "pass"],
            "convoy hosts": [convoy, "hosts"]}
listing_times = {name: [] for name in listings}
began = time.perf_counter()
for _ in range(runs):
    for name, names, command in cases:
        for tool in tools:
            results[(name, tool)].append(measure(argv(tool, names, command)))
    for _ in range(5):
        for name, args in listings.items():
            start = time.perf_counter()
            subprocess.run(args, env=env, stdout=subprocess.DEVNULL, check=True)
            listing_times[name].append(time.perf_counter() - start)

failed = False
for name, _, _ in cases:
    pdsh = statistics.median(r[0] for r in results[(name, "pdsh")])
    line = f"{name:34}  pdsh {pdsh:6.2f} s"
    for tool in ("convoy", "clush"):
        wall = statistics.median(r[0] for r in results[(name, tool)])
        line += f"   {tool} {wall / pdsh:5.2f}x"
    if name.startswith("first line"):
        line = f"{name:34} "
        for tool in tools:
            delays = [r[2] for r in results[(name, tool)] if r[2] is not None]
            line += f"  {tool} {statistics.median(delays) * 1000:6.1f} ms" if delays else f"  {tool}   n/a"
        delays = [r[2] for r in results[(name, 'convoy')] if r[2] is not None]
        failed |= not delays or statistics.median(delays) > 0.1
        line += "   (goal for convoy <= 100 ms)"
    elif name.startswith("hostname on"):
        line += "   (start-up; no goal)"
    else:
        goal = 1.5 if name.startswith("50 MB") else 1.1
        ratio = statistics.median(r[0] for r in results[(name, "convoy")]) / pdsh
        failed |= ratio > goal
        line += f"   (goal for convoy <= {goal})"
    if name.startswith("50 MB"):
        peak = max(r[1] for r in results[(name, "convoy")])
        failed |= peak > 64
        line += f"   convoy peak {peak:.0f} MB (goal <= 64)"
    print(line)
ms = {name: statistics.median(times) * 1000 for name, times in listing_times.items()}
failed |= ms["convoy hosts"] > 150
print(f"{'convoy hosts, 100 machines':34}  {ms['convoy hosts']:6.1f} ms (goal <= 150 ms)   "
      f"{ms['convoy hosts'] / ms['python3 -c pass']:4.2f}x python3 -c pass ({ms['python3 -c pass']:.1f} ms), "
      f"true {ms['true']:.1f} ms")
print(f"{runs} rounds in {time.perf_counter() - began:.0f} s")
sys.exit(1 if failed else 0)
PY
echo "load after: $(uptime)"
exit $status
