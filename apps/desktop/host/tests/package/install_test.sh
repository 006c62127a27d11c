#!/usr/bin/env bash
# Installs the Debian package into a scratch root (dpkg -x) and checks what an installed copy
# needs: its files and links, the desktop entry and icons the launcher looks up, the declared
# dependencies, and that the app runs from there and starts the engine that sits beside it.
set -euo pipefail
deb=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
id=com.vantorix.corvane
failures=0
check() {
  local what=$1
  shift
  if "$@" >/dev/null 2>"$scratch/err"; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    sed 's/^/     /' "$scratch/err"
    failures=$((failures + 1))
  fi
}
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }

dpkg-deb -x "$deb" "$root"
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)

check "app and engine in /usr/lib/corvane" test -x "$root/usr/lib/corvane/corvane" -a -x "$root/usr/lib/corvane/opencode"
check "/usr/bin/corvane links to the app" test "$(readlink "$root/usr/bin/corvane")" = ../lib/corvane/corvane
check "the local service is not shipped" test -z "$(find "$root" -name 'vantorix*' -print -quit)"
check "depends on the CJK fonts" grep -q 'fonts-noto-cjk' <<<"$depends"
check "depends on bubblewrap for the agent's sandbox" grep -q 'bubblewrap' <<<"$depends"
check "depends on ripgrep for the engine's search tools" grep -q 'ripgrep' <<<"$depends"
check "the tool shell beside the app under a shell's name" \
  test -x "$root/usr/lib/corvane/tool-shell/bash" -a "$(readlink "$root/usr/lib/corvane/tool-shell/bash")" = ../corvane-tool-shell
check "the engine plugin beside the app" \
  test -f "$root/usr/lib/corvane/engine-plugin/index.js" -a -f "$root/usr/lib/corvane/engine-plugin/paths.js"
check "depends on GTK 4 and WebKitGTK (from the linked libraries)" \
  grep -qE 'libgtk-4-1.*libwebkitgtk-6\.0-4|libwebkitgtk-6\.0-4.*libgtk-4-1' <<<"$depends"

desktop=$root/usr/share/applications/$id.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
check "desktop entry validates" desktop-file-validate "$desktop"
check "desktop entry names the window's app id" grep -qx "StartupWMClass=$id" "$desktop"
check "desktop entry runs the linked command" grep -qx 'Exec=corvane' "$desktop"
check "metainfo validates" appstreamcli validate --no-net "$metainfo"
check "metainfo's newest release is the package's version" \
  test "$(grep -o '<release version="[^"]*"' "$metainfo" | head -1)" = "<release version=\"$version\""
icons=$root/usr/share/icons/hicolor
check "scalable icon" test -s "$icons/scalable/apps/$id.svg"
for size in 48 128 256; do
  check "${size}px icon made from the drawing" test "$(png_size "$icons/${size}x${size}/apps/$id.png")" = "${size}x${size}"
done

# Run from the scratch root with a home of its own.
home=$scratch/home
mkdir -p "$home" "$scratch/run"
chmod 700 "$scratch/run"
run() {
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$scratch/run" "$root/usr/bin/corvane" --invoke "$@"
}
check "runs a command from the scratch root" test "$(run default_workspace '{}')" = "\"$home/Documents/Corvane\""
check "the engine beside it runs" test "$("$root/usr/lib/corvane/opencode" --version)" != ""
start='{"apiKey":"k","baseUrl":"http://127.0.0.1:9/v1","model":"m","models":["m"]}'
check "the app finds and starts the engine beside it" grep -q '"url":"http://127.0.0.1:' <<<"$(run opencode_start "$start")"

if ((failures)); then
  echo "package: $failures failed"
  exit 1
fi
echo "package: all checks passed"
