#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test, then
# builds the same tests optimised without sanitizers and runs them again: a test that
# leans on the allocator or the build type fails one of the two.
set -euo pipefail
cd "$(dirname "$0")/.."
export SDL_AUDIODRIVER=dummy
bash scripts/setup.sh test
ctest --test-dir build-test --output-on-failure -j2 "$@"
bash scripts/setup.sh plain
ctest --test-dir build-plain --output-on-failure -j2 "$@"
