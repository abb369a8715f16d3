"""Builds the Python package glimmo for `pip install .`: its Python files from
src/python/glimmo/ and its extension glimmo._glimmo from the C++ sources that
src/python/sources.txt lists, the list CMake builds the extension from too.
The bindings, which all parse pybind11's headers, compile as one unit (as
CMake's unity build compiles them). The version is the project's, from
CMakeLists.txt; the build's files go to build/pip/."""

import pathlib
import re

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension
from setuptools import setup

ROOT = pathlib.Path(__file__).parent
BUILD = "build/pip"


def sections():
    """The sections of sources.txt: {name: [paths from src/]}."""
    found, name = {}, None
    for line in (ROOT / "src/python/sources.txt").read_text().splitlines():
        if line.startswith("["):
            name = line.strip("[]")
            found[name] = []
        elif line and not line.startswith("#"):
            found[name].append(line)
    return found


def extension_sources():
    listed = sections()
    unity = ROOT / BUILD / "bindings_unity.cpp"
    text = "".join(f'#include "{path}"\n' for path in listed.pop("bindings"))
    if not unity.exists() or unity.read_text() != text:
        unity.write_text(text)
    return [f"src/{path}" for paths in listed.values() for path in paths] + [f"{BUILD}/{unity.name}"]


def project_version():
    cmake = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(glimmo_judge VERSION ([0-9.]+)", cmake).group(1)


# The sources compile on every processor (GLIMMO_BUILD_JOBS=N for N).
ParallelCompile("GLIMMO_BUILD_JOBS", default=0).install()
(ROOT / BUILD).mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    packages=["glimmo"],
    package_dir={"glimmo": "src/python/glimmo"},
    ext_modules=[
        Pybind11Extension(
            "glimmo._glimmo",
            extension_sources(),
            include_dirs=["src"],
            cxx_std=20,
            extra_compile_args=["-O2", "-g0", "-pthread"],
            extra_link_args=["-pthread"],
        )
    ],
    options={"build": {"build_base": BUILD}, "egg_info": {"egg_base": BUILD}},
)
