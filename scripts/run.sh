#!/usr/bin/env bash
# Starts the product: the service on 127.0.0.1 (SQLite under data/) serving the built web client,
# and the desktop window when a display is present. Ctrl-C stops both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
port="${TARVEL_PORT:-8470}"
data="${TARVEL_DATA:-$root/data}"
mkdir -p "$data"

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
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/bin/tarvel-desktop ]; then
  echo "Tarvel: service at $url; opening the desktop window"
  # Chromium cannot sandbox its renderers when run as root.
  [ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
  build/bin/tarvel-desktop --service "http://127.0.0.1:$port" --data-dir "$data/desktop" || true
else
  echo "Tarvel is running: open $url in a browser (Ctrl-C stops it)"
  wait "$server"
fi
