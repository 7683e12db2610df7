"""The core's single-writer lock and a reader's sync, seen from Python."""

import pytest

import zarvo
from zarvo import constants as c
from conftest import run_python

SECOND_WRITER = """
import sys, zarvo
try:
    zarvo.File(sys.argv[1], sys.argv[2])
except zarvo.FileError as error:
    print(error.status)
else:
    print("opened")
"""


@pytest.fixture
def records(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("t", None)
        f.define_variable("v", "f8", ("t",)).append([1.0, 2.0])
    return path


@pytest.mark.parametrize("holder_mode", ["r+", "w"])
def test_a_second_writer_is_refused(records, holder_mode):
    with zarvo.File(records, holder_mode) as writer:
        # In this process ...
        for mode in ("r+", "w"):
            with pytest.raises(zarvo.FileError) as caught:
                zarvo.File(records, mode)
            assert caught.value.status == c.ZV_ELOCKED and isinstance(caught.value, OSError)
        # ... and in another one.
        for mode in ("r+", "w"):
            assert run_python(SECOND_WRITER, records, mode).stdout.strip() == str(c.ZV_ELOCKED)
        # Readers take no lock.
        with zarvo.File(records) as reader:
            assert reader.variables is not None
        writer.close()
    # The lock goes with the writer.
    assert run_python(SECOND_WRITER, records, "r+").stdout.strip() == "opened"


def test_a_refused_create_leaves_the_file_alone(records):
    with zarvo.File(records, "r+"):
        with pytest.raises(zarvo.FileError):
            zarvo.File(records, "w")
    with zarvo.File(records) as f:
        assert f.variables["v"][...].tolist() == [1.0, 2.0]


def test_a_reader_sees_committed_records_after_sync(records):
    with zarvo.File(records) as reader:
        v = reader.variables["v"]
        with zarvo.File(records, "r+") as writer:
            writer.variables["v"].append([3.0, 4.0])
            writer.sync()
            reader.sync()
            assert reader.dimensions["t"].size == 4
            assert v[...].tolist() == [1.0, 2.0, 3.0, 4.0]
            writer.define_variable("w", "i2", ("t",))
            writer.sync()
        reader.sync()
        assert list(reader.variables) == ["v", "w"]
        assert (reader.variables["w"][...] == c.ZV_FILL_SHORT).all()


def test_a_file_written_in_a_killed_child_opens_at_its_last_sync(path):
    killed = run_python("""
import os, signal, sys, numpy as np, zarvo
f = zarvo.File(sys.argv[1], "w")
f.define_dimension("t", None)
v = f.define_variable("v", "i4", ("t",))
v.append(np.arange(100, dtype="i4"))
f.sync()
v.append(np.arange(50, dtype="i4"))
os.kill(os.getpid(), signal.SIGKILL)
""", path, check=False)
    assert killed.returncode == -9
    with zarvo.File(path, "r+") as f:  # no stale lock is left behind
        got = f.variables["v"][...]
        assert got.shape[0] in (100, 150) and got[:100].tolist() == list(range(100))
