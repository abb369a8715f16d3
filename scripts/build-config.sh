#!/usr/bin/env bash
# Configures and builds one of the test command's three builds in build/NAME:
#   bash scripts/build-config.sh release|sanitize|m32
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: build-config.sh release|sanitize|m32}

case $name in
  # The 64-bit build is a Release one (-O3), where some warnings appear that -O2
  # does not show; installed into /usr, it is also the Debian package's build. Its
  # Python tests run against the package as pip installs it from the checkout.
  release)
    options=(-DCMAKE_BUILD_TYPE=Release -DGLIMMO_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr
             -DGLIMMO_PYTHON_TESTS_PIP=ON) ;;
  # The sanitizers on an unoptimised Debug build. (At -O1 they would run faster,
  # but GCC 12 then warns falsely of uninitialised values inside <regex> and
  # <functional>, which warnings as errors cannot take.) Line tables (-g1) are
  # all that the sanitizers' reports need, at a third less compile time than -g.
  sanitize)
    options=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DGLIMMO_WERROR=ON
             -DGLIMMO_SANITIZE=ON -DGLIMMO_BUILD_BENCH=OFF) ;;
  # The 32-bit build is a Release one too, without debug information, which
  # would double its compile time.
  m32)
    options=(-DCMAKE_BUILD_TYPE=Release -DGLIMMO_WERROR=ON -DGLIMMO_M32=ON -DGLIMMO_BUILD_BENCH=OFF) ;;
  *)
    echo "build-config.sh: no build named $name (release, sanitize or m32)" >&2
    exit 2 ;;
esac

cmake -S . -B "build/$name" -G Ninja "${options[@]}" >/dev/null
cmake --build "build/$name" -j "$(nproc)"
