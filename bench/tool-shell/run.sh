#!/usr/bin/env bash
# Added latency of the agent's tool shell: a trivial command (`true`) through build/bin/tool-shell/bash
# (secrets stripped, bubblewrap sandbox in "workspace-write") against the plain shell, p50 and p95.
#   bench/tool-shell/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-${CORVANE_BUILD_DIR:-$root/build}}")
runs=${2:-200}
tool_shell=$build/bin/tool-shell/bash
[[ -x $tool_shell ]] || { echo "build the corvane-tool-shell target first" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
home=$scratch/home
mkdir -p "$home/ws" "$home/.cache" "$home/.local/share/com.vantorix.corvane"
printf '{"workspaces":{"%s":"workspace-write"}}' "$home/ws" >"$home/.local/share/com.vantorix.corvane/sandbox.json"
settings=$(printf '{"hide":["%s"],"home":"%s","policy_file":"%s","protect":[],"real_shell":"/bin/bash"}' \
  "$home/.local/share/com.vantorix.corvane" "$home" "$home/.local/share/com.vantorix.corvane/sandbox.json")

# Milliseconds of each run, one a line.
times() {
  local i start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null || { echo "failed: $*" >&2; exit 1; }
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
  done | sort -n | awk '{ v[NR] = $1 } END { printf "%.1f %.1f\n", v[int(NR * 0.5 + 0.5)] / 1000, v[int(NR * 0.95 + 0.5)] / 1000 }'
}

cd "$home/ws"
plain=$(times /bin/bash -c true)
ours=$(times env CORVANE_SANDBOX="$settings" OPENCODE_SERVER_PASSWORD=x "$tool_shell" -c true)
read -r plain50 plain95 <<<"$plain"
read -r ours50 ours95 <<<"$ours"
echo "plain shell: p50 $plain50 ms, p95 $plain95 ms; tool shell: p50 $ours50 ms, p95 $ours95 ms ($runs runs each)"
printf 'BENCH\ttool shell: `true` p50\t%s\t%s\tms\n' "$ours50" "$plain50"
printf 'BENCH\ttool shell: `true` p95\t%s\t%s\tms\n' "$ours95" "$plain95"
printf 'BENCH\ttool shell: added p50\t%s\t\tms\n' "$(awk -v a="$ours50" -v b="$plain50" 'BEGIN { printf "%.1f", a - b }')"
