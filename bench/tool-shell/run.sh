#!/usr/bin/env bash
# Added latency of the agent's tool shell: a trivial command (`true`) through build/bin/tool-shell/bash
# (secrets stripped, bubblewrap sandbox in "workspace-write") against the plain shell, p50 and p95;
# then in a workspace that is a git repository with a submodule, whose rule files the sandbox guards.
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
mkdir -p "$home/ws" "$home/repo" "$home/.cache" "$home/.local/share/com.vantorix.corvane"
printf '{"workspaces":{"%s":"workspace-write","%s":"workspace-write"}}' "$home/ws" "$home/repo" \
  >"$home/.local/share/com.vantorix.corvane/sandbox.json"
(
  export GIT_CONFIG_NOSYSTEM=1 HOME=$home GIT_AUTHOR_NAME=b GIT_AUTHOR_EMAIL=b@example.com GIT_COMMITTER_NAME=b \
    GIT_COMMITTER_EMAIL=b@example.com
  git init -q "$scratch/sub" && git -C "$scratch/sub" commit -q --allow-empty -m s
  cd "$home/repo" && git init -q && git -c protocol.file.allow=always submodule -q add "$scratch/sub" sub
  git commit -q -m first
)
settings=$(printf '{"hide":["%s"],"home":"%s","policy_file":"%s","protect":[],"real_shell":"/bin/bash","user_namespace":true}' \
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
cd "$home/repo"
repo=$(times env CORVANE_SANDBOX="$settings" OPENCODE_SERVER_PASSWORD=x "$tool_shell" -c true)
read -r plain50 plain95 <<<"$plain"
read -r ours50 ours95 <<<"$ours"
read -r repo50 repo95 <<<"$repo"
echo "plain shell: p50 $plain50 ms, p95 $plain95 ms; tool shell: p50 $ours50 ms, p95 $ours95 ms; in a repository:" \
  "p50 $repo50 ms, p95 $repo95 ms ($runs runs each)"
printf 'BENCH\ttool shell: `true` p50\t%s\t%s\tms\n' "$ours50" "$plain50"
printf 'BENCH\ttool shell: `true` p95\t%s\t%s\tms\n' "$ours95" "$plain95"
printf 'BENCH\ttool shell: added p50\t%s\t\tms\n' "$(awk -v a="$ours50" -v b="$plain50" 'BEGIN { printf "%.1f", a - b }')"
printf 'BENCH\ttool shell in a repository: added p50\t%s\t\tms\n' \
  "$(awk -v a="$repo50" -v b="$plain50" 'BEGIN { printf "%.1f", a - b }')"
