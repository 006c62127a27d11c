#!/usr/bin/env bash
# Engine start-up: time from spawning the engine the way the host does (same command line,
# variables and configuration) until it listens on its port and until it answers an authorised
# request, with the host's variables and without OPENCODE_DISABLE_MODELS_FETCH.
#   bench/engine/run.sh [runs]
# Prints figures only; nothing is asserted. Everything the engine writes goes to a temp folder.
set -euo pipefail
runs=${1:-5}
root=$(cd "$(dirname "$0")/../.." && pwd)
engine=$root/apps/desktop/host/binaries/opencode-x86_64-unknown-linux-gnu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ms_since() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }

one_run() {  # prints "listen_ms ready_ms"
  local home=$work/home-$RANDOM$RANDOM
  mkdir -p "$home/app"
  cat >"$home/app/opencode.json" <<'JSON'
{
  "$schema": "https://opencode.ai/config.json",
  "model": "vantorix/m1",
  "permission": {"bash": "ask", "edit": "ask", "external_directory": "ask", "webfetch": "ask"},
  "provider": {"vantorix": {"models": {"m1": {"name": "m1", "variants": {"high": {"reasoningEffort": "high"}, "low": {"reasoningEffort": "low"}}}},
    "name": "Vantorix", "npm": "@ai-sdk/openai-compatible",
    "options": {"apiKey": "{env:CORVANE_GATEWAY_KEY}", "baseURL": "http://127.0.0.1:9/v1"}}}
}
JSON
  local port password start pid listen="" ready=""
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
  start=$(date +%s%N)
  env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" \
    OPENCODE_CONFIG="$home/app/opencode.json" OPENCODE_DB="$home/app/opencode.db" XDG_CONFIG_HOME="$home/.config" \
    OPENCODE_SERVER_PASSWORD="$password" OPENCODE_DISABLE_AUTOUPDATE=1 CORVANE_GATEWAY_KEY=k "$@" \
    "$engine" serve --hostname 127.0.0.1 --port "$port" --cors corvane://localhost --cors http://corvane.localhost \
    --cors http://localhost:5173 --log-level WARN </dev/null >/dev/null 2>&1 &
  pid=$!
  # The engine takes connections a moment before it serves them and never answers a request sent
  # then: as the host does, each try gives up soon, with a longer wait each time.
  local wait=0.2
  while [[ -z $ready ]] && (( $(ms_since "$start") < 120000 )); do
    [[ -z $listen ]] && ss -ltn "sport = :$port" | grep -q LISTEN && listen=$(ms_since "$start")
    if [[ -n $listen ]]; then
      if [[ $(curl -s -o /dev/null -w '%{http_code}' --max-time "$wait" -u "opencode:$password" \
           "http://127.0.0.1:$port/config") == 200 ]]; then
        ready=$(ms_since "$start")
      fi
      wait=$(awk -v w="$wait" 'BEGIN { print (w * 2 > 2 ? 2 : w * 2) }')
    fi
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  echo "${listen:-timeout} ${ready:-timeout}"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2))}'; }

report() {
  local label=$1; shift
  local listens=() readies=()
  for ((i = 0; i < runs; i++)); do
    read -r l r < <(one_run "$@")
    listens+=("$l"); readies+=("$r")
  done
  local serving
  serving=$(printf '%s\n' "${readies[@]}" | median)
  printf '%-34s listening %6s ms   serving %6s ms   (median of %d; runs: %s)\n' "$label" \
    "$(printf '%s\n' "${listens[@]}" | median)" "$serving" "$runs" "${readies[*]}"
  printf 'BENCH\tengine start to serving, %s\t%s\t\tms\n' "$label" "$serving"
}

echo "engine $(HOME=$work XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_STATE_HOME=$work/state "$engine" --version)  cores $(nproc)  load $(cut -d' ' -f1 /proc/loadavg)"
report "as the host starts it" OPENCODE_DISABLE_MODELS_FETCH=1
report "with the model catalogue fetch" OPENCODE_DISABLE_MODELS_FETCH=
