#!/usr/bin/env bash
# Installs, as root through apt-get, whatever of the build and test tools this
# machine lacks. Does nothing when everything is there already.
#   bash scripts/install-deps.sh          everything building and testing needs
#   bash scripts/install-deps.sh --play   only what building the judge, glimmo
#                                         and the greedy example player needs
set -euo pipefail

packages=(
  cmake ninja-build g++ g++-multilib   # compilers, 64- and 32-bit
  lld                                  # a faster linker, where the build finds it
  googletest libgtest-dev libbenchmark-dev   # GoogleTest: sources and built library; Google Benchmark
  qemu-user                            # runs the 32-bit build's programs
  clang libclang-rt-14-dev             # libFuzzer and the sanitizer runtimes for fuzzing
  python3                              # the cost benchmark
  libcli11-dev nlohmann-json3-dev libtomlplusplus-dev   # the companion program: command line, JSON, TOML
  libcpp-httplib-dev pkg-config        # the arena's live page (HTTP), found through pkg-config
  clang-format                         # the formatting check
  nodejs chromium                      # the replay page's browser test (playwright-core from npm)
  dpkg-dev                             # the Debian package: dpkg-shlibdeps
  pybind11-dev python3-dev python3-numpy python3-pytest   # the Python module and its tests
  python3-pybind11 python3-setuptools python3-wheel python3-venv   # pip install . of the module
  python3-cram                         # the README's examples, run as tests
  bubblewrap                           # glimmo sandbox
  slurm-wlm munge parallel             # the arena on a one-node Slurm cluster; its benchmark
  mawk time                            # the arena report's scale benchmark: its yardstick, peak memory
)
case "${1:-}" in
  --play) packages=(cmake ninja-build g++ libcli11-dev nlohmann-json3-dev libtomlplusplus-dev
                    libcpp-httplib-dev pkg-config) ;;
  "") ;;
  *) echo "usage: bash scripts/install-deps.sh [--play]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
# npm: Debian's package, unless the installed nodejs brings its own npm.
[ "${1:-}" = "--play" ] || command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "These packages are missing; run this script as root to install them." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
