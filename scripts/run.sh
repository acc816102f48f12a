#!/usr/bin/env bash
# Installs what is missing, builds, and shows a sample table with the table tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORENTIA_TESTS=OFF -DVORENTIA_BENCH=OFF >/dev/null
cmake --build build/run -j "$(nproc)"
if [ -x build/run/tools/xbase ]; then
  build/run/tools/xbase struct tests/fixtures/sample.dbf
  build/run/tools/xbase dump tests/fixtures/sample.dbf
else
  echo "the table tool is not built yet" >&2
fi
