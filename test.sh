#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the core tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer, the window and process
# tests under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORV_BUILD_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCORV_SANITIZE=ON -DCORV_GUI_TESTS=OFF >/dev/null
cmake --build build-asan -j"$(nproc)" --target test_registration_item test_text_encoding test_register_model test_register_document test_crash test_ini_file test_settings \
  test_help_topics test_shell test_instance_lock test_chm_file corv_help
# The install check needs the programs; the normal build runs it.
(cd build-asan && ctest --output-on-failure -E '^Install')

cd build
# -noreset: the display keeps its state between test programs instead of starting afresh
# (a program connecting during such a restart cannot start).
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure
