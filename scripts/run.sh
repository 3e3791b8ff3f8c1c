#!/usr/bin/env bash
# Builds what the product needs and starts it: the WebAssembly core and the web client, then the
# service on 127.0.0.1 (SQLite under data/) serving that client, and, when a display is present,
# the desktop window. Nothing else is compiled: no tests, no tools. The page is served as soon as
# the service is built; the desktop host is built after that. Ctrl-C stops both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="${JOBS:-$(nproc)}"
port="${TARVEL_PORT:-8470}"
data="${TARVEL_DATA:-$root/data}"
mkdir -p "$data"

[ -f build-wasm/build.ninja ] || cmake --preset wasm >/dev/null
cmake --build build-wasm -j "$jobs"
(cd web && npm run --silent build)
[ -f build/build.ninja ] || cmake --preset native >/dev/null
cmake --build build -j "$jobs" --target tarvel-server

build/bin/tarvel-server --listen 127.0.0.1 --port "$port" --db "$data/tarvel.sqlite" --mail-dir "$data/mail" \
  --web-root "$root/web/dist" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT INT TERM

for _ in $(seq 1 100); do
  curl -fsS "http://127.0.0.1:$port/version.json" >/dev/null 2>&1 && break
  kill -0 "$server" 2>/dev/null || { echo "run: the service did not start" >&2; exit 1; }
  sleep 0.1
done

url="http://127.0.0.1:$port/"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Tarvel: service at $url; building the desktop window (the page is already served)"
  if cmake --build build -j "$jobs" --target tarvel-desktop; then
    echo "Tarvel: opening the desktop window"
    # Chromium cannot sandbox its renderers when run as root.
    [ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
    build/bin/tarvel-desktop --service "http://127.0.0.1:$port" --data-dir "$data/desktop" || true
  else
    echo "run: the desktop window could not be built; the editor stays open at $url (Ctrl-C stops it)" >&2
    wait "$server"
  fi
else
  echo "Tarvel is running: open $url in a browser (Ctrl-C stops it)"
  wait "$server"
fi
