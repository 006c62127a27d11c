#!/usr/bin/env bash
# Making a worktree of a repository of 10,000 files: worktree_create through the host (the headless
# corvane-invoke, as the page's command runs it) beside `git worktree add` alone, timed from outside
# by farm-bench, run pair by pair. Prints farm-bench's report and one BENCH line (median, ms).
#   bench/worktrees/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-${CORVANE_BUILD_DIR:-$root/build}}")
runs=${2:-9}
invoke=$build/bin/corvane-invoke
[[ -x $invoke ]] || { echo "build the corvane-invoke target first" >&2; exit 1; }
command -v farm-bench >/dev/null || { echo "farm-bench is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null HOME=$work
export GIT_AUTHOR_NAME=bench GIT_AUTHOR_EMAIL=bench@example.com
export GIT_COMMITTER_NAME=bench GIT_COMMITTER_EMAIL=bench@example.com
# The host puts its worktrees beside its data folder: here, inside the scratch folder.
export XDG_DATA_HOME=$work/data
mkdir -p "$XDG_DATA_HOME"

# 10,000 files of 20 lines in 100 folders, one commit.
repo=$work/repo
mkdir -p "$repo" && cd "$repo" && git init -q -b main
for d in $(seq 0 99); do
  mkdir -p "src/d$d"
  (cd "src/d$d" && for f in $(seq 0 99); do seq 1 20 > "f$f.txt"; done)
done
git add -A && git commit -qm base

# Each run makes a new worktree on a new branch; git's own takes a name from the clock.
plain="git -C $repo worktree add -q -b plain/\$(date +%s%N) $work/plain/\$(date +%s%N)"
log=$work/farm.txt
farm-bench -n "$runs" --timeout 900 --vs "sh -c '$plain'" -- \
  "$invoke" worktree_create "{\"path\":\"$repo\"}" | tee "$log"

# The median wall times of A (ours) and B (git alone), in milliseconds.
ours=$(awk '/^A wall s/ {printf "%.1f", $5 * 1000}' "$log")
floor=$(awk '/^B wall s/ {printf "%.1f", $5 * 1000}' "$log")
printf 'BENCH\tworktree_create, 10,000 files\t%s\t%s\tms\n' "$ours" "$floor"
