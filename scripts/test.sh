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
# The user guide's pictures made again from this build, beside a copy of the page: the
# script must make every picture the page uses, and the page must use every one it makes.
rm -rf build-plain/help-shots
bash scripts/help_shots.sh build-plain build-plain/help-shots
cp data/help/index.htm build-plain/help-shots/
bash tests/help/links_check.sh build-plain/help-shots/index.htm
