"""Shared fixtures: the build folder, a child Python, and small files."""

import os
import subprocess
import sys

import numpy as np
import pytest

PYTHON_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build_dir():
    """The build folder that holds libzarvo and the C programs: ZARVO_BUILD_DIR,
    else the folder two levels above ZARVO_LIBRARY (BUILD/core/libzarvo.so)."""
    if os.environ.get("ZARVO_BUILD_DIR"):
        return os.environ["ZARVO_BUILD_DIR"]
    library = os.environ.get("ZARVO_LIBRARY")
    if library:
        return os.path.dirname(os.path.dirname(os.path.abspath(library)))
    return os.path.join(os.path.dirname(PYTHON_DIR), "build")


def child_env():
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [PYTHON_DIR, env.get("PYTHONPATH")]))
    return env


def run_python(code, *args, check=True, env=None):
    """Run `code` in a new interpreter (a new process, so a new set of locks
    and a fresh library state) and return the finished process."""
    result = subprocess.run([sys.executable, "-c", code, *map(str, args)],
                            env=dict(child_env(), **(env or {})),
                            capture_output=True, text=True, timeout=60)
    if check and result.returncode != 0:
        raise AssertionError("child failed (%d):\n%s\n%s"
                             % (result.returncode, result.stdout, result.stderr))
    return result


@pytest.fixture
def path(tmp_path):
    return str(tmp_path / "data.zv")


@pytest.fixture
def grid_file(path):
    """A file with a record variable and a fixed one, filled with distinct
    values so that any misplaced element shows."""
    import zarvo
    with zarvo.File(path, "w") as f:
        f.define_dimension("time", None)
        f.define_dimension("y", 6)
        f.define_dimension("x", 7)
        f.define_variable("series", "f8", ("time", "y", "x"))
        f.define_variable("grid", "i4", ("y", "x"))
        series = np.arange(5 * 6 * 7, dtype="f8").reshape(5, 6, 7) * 1.5
        grid = np.arange(6 * 7, dtype="i4").reshape(6, 7) - 20
        f.variables["series"][...] = series
        f.variables["grid"][...] = grid
    return path, {"series": series, "grid": grid}
