#!/usr/bin/env bash
# Puts the OpenCode engine for development runs into binaries/ under its Linux name.
# The engine comes from the npm registry at a pinned version; a second run with the right
# version in place does nothing.
set -euo pipefail
version=1.19.5
here=$(cd "$(dirname "$0")/.." && pwd)
target="$here/binaries/opencode-x86_64-unknown-linux-gnu"
stamp="$here/binaries/.opencode-version"

if [[ -x $target && -f $stamp && $(cat "$stamp") == "$version" ]]; then
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "opencode-linux-x64@$version" >/dev/null)
tar -xzf "$work"/opencode-linux-x64-*.tgz -C "$work"
mkdir -p "$here/binaries"
install -m 0755 "$work/package/bin/opencode" "$target.tmp"
mv -f "$target.tmp" "$target"
printf '%s' "$version" >"$stamp"
echo "fetch-opencode: engine $version in $target"
