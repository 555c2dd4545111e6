#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the core tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer, the window and process
# tests under Xvfb; then the Windows programs, cross-built, and their tests
# under Wine (the first run builds wxWidgets for Windows into a cache outside
# the clone: about 20 minutes).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORV_BUILD_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCORV_SANITIZE=ON -DCORV_GUI_TESTS=OFF >/dev/null
cmake --build build-asan -j"$(nproc)" --target test_registration_item test_text_encoding test_register_model test_register_document test_shared_writers test_file_map test_toolkit_start test_crash test_ini_file test_settings \
  test_help_topics test_shell test_instance_lock test_chm_file corv_help
# The install check needs the programs; the normal build runs it.
(cd build-asan && ctest --output-on-failure -E '^Install')

# The fuzz target over reading and writing register lines, for a bounded minute,
# from the seeds in tests/fuzz/corpus (what it finds goes to a scratch folder).
if command -v clang++ >/dev/null; then
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCORV_FUZZ=ON \
    -DCORV_BUILD_TESTS=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" >/dev/null
  cmake --build build-fuzz -j"$(nproc)" --target fuzz_register_lines
  found=$(mktemp -d)
  status=0
  build-fuzz/bin/fuzz_register_lines -max_total_time=60 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/ "$found" tests/fuzz/corpus >build-fuzz/fuzz.log 2>&1 || status=$?
  rm -rf "$found"
  grep -E '^Done' build-fuzz/fuzz.log || true
  if [ "$status" -ne 0 ]; then
    tail -40 build-fuzz/fuzz.log
    echo "the fuzz target failed: the input is in build-fuzz/crash-*" >&2
    exit 1
  fi
fi

# -noreset: the display keeps its state between test programs instead of starting afresh
# (a program connecting during such a restart cannot start).
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure)

# The Windows programs and their tests under Wine.
tools/build-windows.sh
tools/test-windows.sh
