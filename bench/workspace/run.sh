#!/usr/bin/env bash
# Builds a repository with 1,000 changed files and a tree of 100,000 files, then prints the
# medians of workspace_review and workspace_files beside plain git and find; then the cost of a
# turn's snapshots in a plain folder of 10,000 files beside git status of the same files.
#   bench/workspace/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-9}
cmake --build "$build" --target corvane-workspace-bench -j2 >/dev/null
bench="$build/bin/corvane-workspace-bench"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
export GIT_AUTHOR_NAME=bench GIT_AUTHOR_EMAIL=bench@example.com
export GIT_COMMITTER_NAME=bench GIT_COMMITTER_EMAIL=bench@example.com

# 1,000 changed files in 20 folders: 900 modified, 50 staged new, 50 renamed.
repo="$work/repo"
mkdir -p "$repo" && cd "$repo" && git init -q
for d in $(seq 0 19); do
  mkdir -p "src/m$d"
  for f in $(seq 0 49); do seq 1 40 > "src/m$d/f$f.txt"; done
done
git add -A && git commit -qm base
for d in $(seq 0 17); do for f in $(seq 0 49); do echo change >> "src/m$d/f$f.txt"; done; done
for f in $(seq 0 49); do git mv -k "src/m18/f$f.txt" "src/m18/renamed$f.txt"; done
for f in $(seq 0 49); do seq 1 5 > "src/m19/new$f.txt"; done
git add src/m19
"$bench" review "$repo" "$runs"

# 100,000 files in 1,000 folders, tracked by git for the ls-files figure.
tree="$work/tree"
mkdir -p "$tree" && cd "$tree" && git init -q
for d in $(seq 0 999); do
  mkdir -p "d$((d / 100))/e$d"
  (cd "d$((d / 100))/e$d" && touch $(seq -f 'f%g' 0 99))
done
git add -A
"$bench" files "$tree" "$runs"

# 10,000 files in 100 folders, plain (no repository), and the same under git for the floor.
turns="$work/turns"
for d in $(seq 0 99); do
  mkdir -p "$turns/d$d"
  (cd "$turns/d$d" && for f in $(seq 0 99); do seq 1 20 > "f$f.txt"; done)
done
cp -r "$turns" "$turns.git"
(cd "$turns.git" && git init -q && git add -A && git commit -qm base)
"$bench" turns "$turns" "$runs"
