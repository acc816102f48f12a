#!/usr/bin/env bash
# Installs what is missing, builds, makes a demo installation (once) and starts the program on it.
# Without a display the program is served by Qt's VNC platform on localhost:5900.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORENTIA_TESTS=OFF -DVORENTIA_BENCH=OFF >/dev/null
cmake --build build/run -j "$(nproc)"
demo=${VORENTIA_DEMO:-build/demo}
if [ ! -e "$demo/tablas" ]; then
  build/run/tools/setup/vorentia-setup demo "$demo"
  echo "demo installation made in $demo (users: ADMIN/admin, SUPERV/1234, CAJERA/cajera, PEDRO/pedro)"
fi
program=$(realpath build/run/app/vorentia)
cd "$demo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "no display: the program is served over VNC; connect a VNC viewer to localhost:5900"
  export QT_QPA_PLATFORM=vnc:size=1024x768:port=5900
fi
exec "$program"
