#!/usr/bin/env bash
# Installs the package glimmo from the checkout with pip, as README.md shows,
# into a fresh virtual environment that sees Debian's packages (numpy, pytest),
# without the network; then makes a wheel and installs it into a second one.
# The Python tests then run against the first.
#   bash tests/python/pip_install.sh SOURCE_DIR VENV_DIR
set -euo pipefail
source=$1
venv=$2
# A fresh build: setuptools would keep an extension whose headers changed.
rm -rf "$venv" "$venv-wheel" "$source/build/pip"
/usr/bin/python3 -m venv --system-site-packages "$venv"
(cd "$source" && "$venv/bin/pip" install --quiet --no-build-isolation --no-index .)
(cd "$source" && "$venv/bin/pip" wheel --quiet --no-build-isolation --no-deps --no-index \
   -w "$venv-wheel/dist" .)
/usr/bin/python3 -m venv --system-site-packages "$venv-wheel"
"$venv-wheel/bin/pip" install --quiet --no-index "$venv-wheel"/dist/glimmo-*.whl
for python in "$venv/bin/python" "$venv-wheel/bin/python"; do
  (cd / && "$python" -c 'import glimmo, sys; assert glimmo.__file__.startswith(sys.prefix), glimmo.__file__
assert glimmo.Game.generate(1).has_valid_move()')
done
echo "pip: installed the package and its wheel"
