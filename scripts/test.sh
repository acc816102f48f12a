#!/usr/bin/env bash
# Installs what is missing, builds (plain and with ASan+UBSan) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=${VORENTIA_JOBS:-$(nproc)}
run() { # build-dir, cmake options...
  local dir=$1 t0=$SECONDS; shift
  cmake -S . -B "$dir" -G Ninja -DVORENTIA_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 600)
  echo "$dir build and tests: $((SECONDS - t0)) s"
}
run build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORENTIA_BENCH=ON
# A packager's build: Release in a folder outside the tree, warnings left warnings; every test runs there,
# then the Debian package is made and checked.
release() {
  local t0=$SECONDS
  release_dir=$(mktemp -d "${TMPDIR:-/tmp}/vorentia-release.XXXXXX")
  trap 'rm -rf "$release_dir"' EXIT
  cmake -S . -B "$release_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORENTIA_BENCH=OFF >/dev/null
  cmake --build "$release_dir" -j "$jobs"
  (cd "$release_dir" && ctest -j "$jobs" --output-on-failure --timeout 600)
  (cd "$release_dir" && cpack >/dev/null)
  bash scripts/package-check.sh "$release_dir"/vorentia_*.deb
  rm -rf "$release_dir"
  echo "release build, tests and package: $((SECONDS - t0)) s"
}
release
# The fuzz targets, where clang and its fuzzer runtime are installed: built, and run briefly over their seeds.
fuzz() {
  command -v clang++ >/dev/null 2>&1 || return 0
  # Without the runtime the targets cannot link; with it, a build that fails is a failure.
  local probe
  probe=$(mktemp -d)
  if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
      clang++ -fsanitize=fuzzer -x c++ - -o "$probe/probe" >/dev/null 2>&1; then
    rm -rf "$probe"
    echo "fuzz targets not built: clang's fuzzer runtime is missing"
    return 0
  fi
  rm -rf "$probe"
  if cmake -S . -B build/fuzz -G Ninja -DVORENTIA_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVORENTIA_FUZZ=ON -DVORENTIA_TESTS=OFF -DVORENTIA_BENCH=OFF -DVORENTIA_GUI=OFF >build/fuzz-build.log 2>&1 &&
     cmake --build build/fuzz -j "$jobs" --target cdx_node_fuzz xbase_storage_fuzz >>build/fuzz-build.log 2>&1; then
    for f in cdx_node xbase_storage; do
      mkdir -p "build/fuzz/corpus-$f"
      log="build/fuzz/$f.log"
      if ! build/fuzz/fuzz/${f}_fuzz -runs=20000 -max_total_time=60 "build/fuzz/corpus-$f" "fuzz/corpus/$f" >"$log" 2>&1; then
        tail -n 40 "$log"
        exit 1
      fi
      echo "fuzz $f: $(tail -n 1 "$log")"
    done
  else
    grep -E "error|Error" build/fuzz-build.log | head -n 20 || true
    echo "fuzz targets failed to build (build/fuzz-build.log)"
    exit 1
  fi
}
fuzz
ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run build/asan -DCMAKE_BUILD_TYPE=Debug -DVORENTIA_SANITIZE=ON -DVORENTIA_BENCH=OFF
