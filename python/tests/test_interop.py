"""Files cross between Python and C/C++: a file written by Python reads the
same through the C API alone (a small C program compiled here), in zvdump
and through the object interface; files written by the example programs
read the same in Python."""

import json
import os
import shutil
import subprocess

import numpy as np
import pytest

import zarvo
from conftest import build_dir

HERE = os.path.dirname(os.path.abspath(__file__))
INCLUDE = os.path.join(os.path.dirname(os.path.dirname(HERE)), "core", "include")


@pytest.fixture(scope="module")
def c_reader(tmp_path_factory):
    compiler = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    if compiler is None:
        pytest.skip("no C compiler to build the C reader")
    library = zarvo.library_path
    if os.sep not in library:
        pytest.skip("libzarvo was found by the dynamic linker; its folder is unknown")
    program = str(tmp_path_factory.mktemp("c_reader") / "c_reader")
    subprocess.run([compiler, "-std=c11", "-Wall", "-Werror", "-I", INCLUDE,
                    os.path.join(HERE, "c_reader.c"), os.path.realpath(library), "-o", program,
                    "-Wl,-rpath," + os.path.dirname(os.path.realpath(library))], check=True)
    return program


def python_view(path):
    """What c_reader prints, computed through the Python package."""
    lines = []
    with zarvo.File(path) as f:
        dimids = {name: dim.id for name, dim in f.dimensions.items()}
        for name, dim in f.dimensions.items():
            lines.append("dim %s %d" % (name, dim.size))

        def attribute_lines(varid, attrs):
            for name in attrs:
                value = attrs[name]
                if isinstance(value, str):
                    raw = value.encode("utf-8", "surrogateescape")
                    code, count = zarvo.constants.ZV_CHAR, len(raw)
                else:
                    value = np.atleast_1d(value)
                    raw = value.tobytes()
                    code = next(k for k, d in zarvo.DTYPES.items() if d == value.dtype)
                    count = value.size
                lines.append("att %d %s %d %d %s" % (varid, name, code, count, raw.hex() or "-"))

        for name, v in f.variables.items():
            code = next(k for k, d in zarvo.DTYPES.items() if d == v.dtype)
            ids = "".join(" %d" % dimids[d] for d in v.dimensions)
            lines.append("var %s %d %d%s %s" % (name, code, v.ndim, ids,
                                               v[...].tobytes().hex() or "-"))
            attribute_lines(v.id, v.attrs)
        attribute_lines(-1, f.attrs)
    return lines


def c_view(c_reader, path):
    result = subprocess.run([c_reader, path], capture_output=True, text=True, check=True)
    return result.stdout.splitlines()


def write_sample(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("time", None)
        f.define_dimension("station", 3)
        f.define_dimension("name_len", 8)
        f.attrs["title"] = "written from Python"
        f.attrs["version"] = np.int16(3)
        names = f.define_variable("station_name", "char", ("station", "name_len"))
        temperature = f.define_variable("temperature", "float", ("time", "station"))
        temperature.attrs["units"] = "K"
        temperature.attrs["valid_range"] = np.array([150, 350], dtype=np.float32)
        counts = f.define_variable("counts", "byte", ("station",))
        names[...] = ["north", "south", "east"]
        temperature.append(np.linspace(250, 260, 12, dtype=np.float32).reshape(4, 3))
        counts[...] = [1, 200, 255]
        f.define_variable("levels", "short", ("time",))[...] = np.arange(4, dtype="i2")


def test_a_python_file_reads_the_same_through_the_c_api(tmp_path, c_reader):
    path = str(tmp_path / "from_python.zv")
    write_sample(path)
    assert c_view(c_reader, path) == python_view(path)


def test_a_python_file_reads_in_zvdump(tmp_path):
    zvdump = os.path.join(build_dir(), "tools", "zvdump", "zvdump")
    if not os.access(zvdump, os.X_OK):
        pytest.skip("zvdump is not built in %s" % build_dir())
    path = str(tmp_path / "from_python.zv")
    write_sample(path)
    outline = subprocess.run([zvdump, path], capture_output=True, text=True, check=True).stdout
    for word in ("time", "station", "temperature", "station_name", "written from Python"):
        assert word in outline
    dumped = subprocess.run([zvdump, "--json", "-a", path], capture_output=True, text=True,
                            check=True).stdout
    text = json.dumps(json.loads(dumped))
    for value in ("255", "north", "260"):
        assert value in text


@pytest.mark.parametrize("program,output", [("core_example", "example.zv"),
                                            ("grid_write", "grid.zv"),
                                            ("append_records", "records.zv")])
def test_files_of_the_examples_read_the_same_in_python(tmp_path, c_reader, program, output):
    example = os.path.join(build_dir(), "examples", program)
    if not os.access(example, os.X_OK):
        pytest.skip("the example is not built: %s is missing" % example)
    subprocess.run([example, output], cwd=str(tmp_path), check=True, capture_output=True,
                   timeout=60)
    path = str(tmp_path / output)
    with zarvo.File(path) as f:
        assert len(f.variables) > 0
        for v in f.variables.values():
            assert v[...].shape == v.shape
    assert python_view(path) == c_view(c_reader, path)


def test_a_python_file_reads_through_the_object_interface(tmp_path):
    lister = os.path.join(build_dir(), "examples", "list_file")
    if not os.access(lister, os.X_OK):
        pytest.skip("the list_file example is not built: %s is missing" % lister)
    path = str(tmp_path / "from_python.zv")
    write_sample(path)
    listing = subprocess.run([lister, path], capture_output=True, text=True, check=True).stdout
    for word in ("time", "station", "temperature", "station_name", "units", "title"):
        assert word in listing


def test_an_extent_format_file_made_through_the_c_api_reads_in_python(tmp_path):
    import ctypes
    from zarvo import _core, constants as c

    path = str(tmp_path / "extent.zv")
    lib = _core.lib
    fid = ctypes.c_int(-1)
    assert lib.zv__create(path.encode(), c.ZV_EXTENT, 0, None, ctypes.byref(fid)) == 0
    dim = lib.zvdimdef(fid, b"x", ctypes.c_long(6))
    var = lib.zvvardef(fid, b"v", c.ZV_DOUBLE, 1, ctypes.byref(ctypes.c_int(dim)))
    assert lib.zvendef(fid) == 0
    start, count = ctypes.c_long(2), ctypes.c_long(2)
    values = (ctypes.c_double * 2)(1.5, 2.5)
    assert lib.zvvarput(fid, var, ctypes.byref(start), ctypes.byref(count), values) == 0
    assert lib.zvclose(fid) == 0
    with zarvo.File(path) as f:
        assert f.format == "extent"
        fill = 9.969209968386869e36
        assert list(f.variables["v"][:]) == [fill, fill, 1.5, 2.5, fill, fill]
