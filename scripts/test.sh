#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
export SDL_AUDIODRIVER=dummy
ctest --test-dir build-test --output-on-failure -j2 "$@"
