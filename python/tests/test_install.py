"""`pip install ./python` into a fresh virtual environment builds libzarvo
with CMake, installs it into the package and registers the xarray engine;
one version number throughout."""

import os
import re
import shutil
import subprocess
import sys

import numpy as np
import pytest

import zarvo

from conftest import PYTHON_DIR

ROOT = os.path.dirname(PYTHON_DIR)


def cmake_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as text:
        return re.search(r"project\(\s*zarvo\s+VERSION\s+([0-9.]+)", text.read()).group(1)


def test_one_version_number():
    version = cmake_version()
    assert zarvo.__version__ == version
    dist_info = os.path.join(PYTHON_DIR, "zarvo-%s.dist-info" % version)
    with open(os.path.join(dist_info, "METADATA"), encoding="utf-8") as text:
        assert "\nVersion: %s\n" % version in text.read()


def _venv_and_pip_available():
    try:
        import ensurepip  # noqa: F401  (Debian ships venv's pieces in python3-venv)
        import venv  # noqa: F401
    except ImportError:
        return False
    probe = subprocess.run([sys.executable, "-m", "pip", "--version"], capture_output=True)
    return probe.returncode == 0 and shutil.which("cmake") is not None


INSTALLED_CHECK = r"""
import importlib.metadata, os, sys
import numpy as np, xarray as xr, zarvo
path, venv, version = sys.argv[1:]
here = os.path.dirname(zarvo.__file__)
assert here.startswith(venv), here
assert zarvo.library_path == os.path.join(here, "libzarvo.so"), zarvo.library_path
assert zarvo.__version__ == version == importlib.metadata.version("zarvo")
with zarvo.File(path) as f:
    assert f.variables["v"][...].tolist() == [1.5, 2.5, 3.5]
engines = [e for e in importlib.metadata.entry_points(group="xarray.backends")
           if e.name == "zarvo"]
assert engines and engines[0].dist.locate_file("zarvo").__fspath__().startswith(venv)
with xr.open_dataset(path, engine="zarvo") as ds:
    assert ds["v"].values.tolist() == [1.5, 2.5, 3.5] and ds.attrs["title"] == "installed"
print("ok")
"""


@pytest.mark.skipif(not _venv_and_pip_available(), reason="needs python3-venv, pip and cmake")
def test_pip_install_into_a_fresh_venv(tmp_path):
    xr = pytest.importorskip("xarray")
    data = str(tmp_path / "data.zv")
    xr.Dataset({"v": ("x", np.array([1.5, 2.5, 3.5]))}, attrs={"title": "installed"}) \
        .zarvo.to_file(data)
    venv = str(tmp_path / "venv")
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", "--without-pip",
                    venv], check=True, timeout=60)
    python = os.path.join(venv, "bin", "python")
    env = {k: v for k, v in os.environ.items()
           if k not in ("PYTHONPATH", "ZARVO_LIBRARY", "ZARVO_BUILD_DIR")}
    env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    # The system's pip, run by the venv's interpreter, installs into the venv.
    install = subprocess.run([python, "-m", "pip", "install", "--no-build-isolation",
                              "--no-index", "--no-cache-dir", PYTHON_DIR],
                             env=env, cwd=str(tmp_path), capture_output=True, text=True,
                             timeout=240)
    assert install.returncode == 0, install.stdout[-3000:] + install.stderr[-3000:]
    check = subprocess.run([python, "-c", INSTALLED_CHECK, data, venv, cmake_version()],
                           env=env, cwd=str(tmp_path), capture_output=True, text=True,
                           timeout=60)
    assert check.returncode == 0 and "ok" in check.stdout, check.stdout + check.stderr
