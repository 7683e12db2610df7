"""The package's version: the project's one version number, from the
`project(zarvo VERSION ...)` line of the top CMakeLists.txt.

An installed package has it written into _installed_version.py by the
install (the wheel build or the CMake install); a source checkout reads it
from its CMakeLists.txt."""

import os
import re

_PROJECT_LINE = re.compile(r"project\(\s*zarvo\s+VERSION\s+([0-9][0-9.]*)")


def from_cmake_lists(path):
    """The version in the CMakeLists.txt at `path`, or None."""
    try:
        with open(path, encoding="utf-8") as text:
            match = _PROJECT_LINE.search(text.read())
    except OSError:
        return None
    return match.group(1) if match else None


def _find():
    try:
        from ._installed_version import VERSION as installed
        return installed
    except ImportError:
        pass
    here = os.path.dirname(os.path.abspath(__file__))
    found = from_cmake_lists(os.path.join(here, "..", "..", "CMakeLists.txt"))
    return found or "0+unknown"


VERSION = _find()
