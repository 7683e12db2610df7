"""Mode "a": read and write a file that exists, create one that does not;
the single-writer lock refuses it as it refuses "r+" and "w"."""

import numpy as np
import pytest

import zarvo
from zarvo import constants as c
from conftest import run_python
from test_lock_and_sync import SECOND_WRITER


@pytest.fixture
def records(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("t", None)
        f.define_variable("v", "f8", ("t",)).append([1.0, 2.0])
    return path


@pytest.mark.parametrize("large", [False, True])
def test_a_missing_file_is_created(path, large):
    with zarvo.File(path, "a", large=large) as f:
        assert f.format == ("large" if large else "extent")
        f.define_dimension("n", 3)
        f.define_variable("v", "i4", ("n",))[...] = [1, 2, 3]
    with zarvo.File(path) as f:
        assert f.variables["v"][...].tolist() == [1, 2, 3]


def test_an_existing_file_is_opened_for_reading_and_writing(records):
    with zarvo.File(records, "a") as f:
        v = f.variables["v"]
        assert v[...].tolist() == [1.0, 2.0]     # data mode: nothing was recreated
        v.append([3.0])
        f.define_variable("w", "i2", ("t",))[...] = np.arange(3, dtype="i2")
    with zarvo.File(records) as f:
        assert f.variables["v"][...].tolist() == [1.0, 2.0, 3.0]
        assert f.variables["w"][...].tolist() == [0, 1, 2]


@pytest.mark.parametrize("holder_mode", ["r+", "w", "a"])
def test_a_file_another_writer_holds_is_refused(records, holder_mode):
    with zarvo.File(records, holder_mode):
        with pytest.raises(zarvo.FileError) as caught:
            zarvo.File(records, "a")
        assert caught.value.status == c.ZV_ELOCKED
        # Another process, and the other writing modes against "a".
        for mode in ("a", "r+", "w"):
            assert run_python(SECOND_WRITER, records, mode).stdout.strip() == str(c.ZV_ELOCKED)
    with zarvo.File(records) as f:
        assert list(f.variables) == ([] if holder_mode == "w" else ["v"])


def test_large_is_refused_for_an_existing_file_of_another_format_which_stays_free(records):
    with pytest.raises(ValueError, match="extent"):
        zarvo.File(records, "a", large=True)
    with pytest.raises(ValueError, match="extent"):
        zarvo.File(records, "a", format="compact")
    with zarvo.File(records, "r+") as f:       # the refused opens let go of the lock
        assert f.format == "extent"
