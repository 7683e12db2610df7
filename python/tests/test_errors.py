"""Failures raise zarvo.Error with the core's status and text, as an OSError
for the file's or system's faults and a ValueError for wrong arguments; a
refused call changes nothing."""

import errno
import os
import threading

import numpy as np
import pytest

import zarvo
from zarvo import constants as c
from conftest import run_python


def _expect(status, kind, call):
    with pytest.raises(zarvo.Error) as caught:
        call()
    error = caught.value
    assert error.status == status, error
    assert isinstance(error, kind)
    assert error.message == zarvo.strerror(status) and error.message in str(error)
    assert error.status_name in str(error)
    return error


@pytest.fixture
def simple(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("t", None)
        f.define_dimension("n", 4)
        f.define_variable("v", "i4", ("t", "n")).append(np.arange(8, dtype="i4").reshape(2, 4))
        f.attrs["title"] = "simple"
    return path


def test_file_level_failures_are_os_errors(tmp_path, simple):
    garbage = tmp_path / "garbage.zv"
    garbage.write_bytes(os.urandom(64 * 1024))
    empty = tmp_path / "empty.zv"
    empty.write_bytes(b"")
    cases = [
        (c.ZV_EEXIST, lambda: zarvo.File(simple, "x")),
        (c.ZV_ENOTZV, lambda: zarvo.File(str(garbage))),
        (c.ZV_ENOTZV, lambda: zarvo.File(str(empty))),
    ]
    for status, call in cases:
        error = _expect(status, zarvo.FileError, call)
        assert isinstance(error, OSError) and error.filename is not None
    with pytest.raises(zarvo.FileError) as missing:
        zarvo.File(str(tmp_path / "missing.zv"))
    assert isinstance(missing.value, OSError) and missing.value.status == c.ZV_EIO
    # The system's reason travels with the core's status.
    assert missing.value.errno == errno.ENOENT and os.strerror(errno.ENOENT) in str(missing.value)


def test_a_damaged_header_is_refused_not_misread(tmp_path, simple):
    data = bytearray(open(simple, "rb").read())
    for offset in range(0, min(len(data), 4096), 97):
        data[offset] ^= 0x5A
    damaged = tmp_path / "damaged.zv"
    damaged.write_bytes(bytes(data))
    with pytest.raises(zarvo.FileError) as caught:
        zarvo.File(str(damaged))
    assert caught.value.status in (c.ZV_ECORRUPT, c.ZV_ENOTZV, c.ZV_EVERSION)


def test_read_only_file_refuses_every_change(simple):
    with zarvo.File(simple) as f:
        v = f.variables["v"]
        for call in (lambda: v.__setitem__(0, 1), lambda: f.define_dimension("m", 2),
                     lambda: f.attrs.__setitem__("x", 1), lambda: v.append([1, 2, 3, 4]),
                     lambda: f.variables["v"].rename("w")):
            _expect(c.ZV_EPERM, zarvo.FileError, call)
        f.sync()  # a reader's sync re-reads the header
    with zarvo.File(simple) as f:
        assert f.variables["v"][...].tolist() == [[0, 1, 2, 3], [4, 5, 6, 7]]
        assert list(f.dimensions) == ["t", "n"] and list(f.attrs) == ["title"]


def test_wrong_definitions_are_value_errors_and_change_nothing(path):
    # The compact format: its int attributes are 32-bit, whatever numpy gives.
    with zarvo.File(path, "w", format="compact") as f:
        f.define_dimension("t", None)
        f.define_dimension("n", 3)
        f.define_variable("v", "f4", ("n",))
        cases = [
            (c.ZV_ENAMEINUSE, lambda: f.define_dimension("n", 5)),
            (c.ZV_ENAMEINUSE, lambda: f.define_variable("v", "f4", ("n",))),
            (c.ZV_EUNLIMIT, lambda: f.define_dimension("t2", None)),
            (c.ZV_EUNLIMPOS, lambda: f.define_variable("w", "f4", ("n", "t"))),
            (c.ZV_EBADSIZE, lambda: f.define_dimension("zero", 0)),
            (c.ZV_EBADSIZE, lambda: f.define_dimension("negative", -3)),
            (c.ZV_EBADSIZE, lambda: f.define_dimension("huge", 2**64 + 5)),
            (c.ZV_EBADNAME, lambda: f.define_dimension("", 2)),
            (c.ZV_EBADNAME, lambda: f.define_dimension("x" * 256, 2)),
            (c.ZV_EBADNAME, lambda: f.define_dimension("bad\nname", 2)),
            # A zero byte would cut the name short in C; it is refused whole.
            (c.ZV_EBADNAME, lambda: f.define_dimension("n\0hidden", 2)),
            (c.ZV_EBADNAME, lambda: f.define_dimension(b"\xff\xfe", 2)),
            (c.ZV_ENONAME, lambda: f.define_variable("w", "f4", ("nope",))),
            (c.ZV_ERANGE, lambda: f.attrs.__setitem__("big", 2**31)),
            (c.ZV_ERANGE, lambda: f.attrs.__setitem__("big", np.array([1, 2**40]))),
            (c.ZV_ERANGE, lambda: f.attrs.__setitem__("big", np.uint64(2**63 + 1))),
        ]
        for status, call in cases:
            assert not isinstance(_expect(status, zarvo.ArgumentError, call), OSError)
        assert list(f.dimensions) == ["t", "n"] and list(f.variables) == ["v"]
        assert f.dimensions["n"].size == 3 and len(f.attrs) == 0
        f.define_dimension("x" * 255, 2)  # the longest name is fine
        for value in (1 + 2j, np.zeros((2, 2)), np.array(["ab", "c"]), object()):
            with pytest.raises((TypeError, ValueError)):
                f.attrs["bad"] = value
        assert "bad" not in f.attrs
        # A size that is not an integer is a TypeError naming what was
        # wrong, never an error from deep inside the binding.
        for size in (2.5, np.float64(3.0), "3"):
            with pytest.raises(TypeError, match="dimension size must be an integer"):
                f.define_dimension("fractional", size)
        assert "fractional" not in f.dimensions


def test_lookups_of_missing_names_are_key_errors(simple):
    with zarvo.File(simple) as f:
        for mapping in (f.dimensions, f.variables, f.attrs, f.variables["v"].attrs):
            for name in ("missing", "", "x" * 300, "a\0b", 5):
                assert name not in mapping
                with pytest.raises(KeyError):
                    mapping[name]
        with pytest.raises(KeyError):
            del f.attrs["missing"]


def test_closed_file_is_a_bad_id(simple):
    f = zarvo.File(simple)
    v = f.variables["v"]
    f.close()
    f.close()  # closing twice is allowed
    assert f.closed and "closed" in repr(f) and "closed" in repr(v)
    for call in (lambda: v[...], lambda: len(f.variables), lambda: len(f.attrs), f.sync,
                 lambda: f.define_dimension("m", 2), lambda: f.format):
        _expect(c.ZV_EBADID, zarvo.ArgumentError, call)


def test_bad_modes_and_options(path, simple):
    for mode in ("rw", "a+", "", None):
        with pytest.raises(ValueError):
            zarvo.File(simple, mode)
    with pytest.raises(ValueError):
        zarvo.File(simple, "r", large=True)
    _expect(c.ZV_EINVAL, zarvo.ArgumentError, lambda: zarvo.File(path, "w", header_space=-1))
    _expect(c.ZV_EINVAL, zarvo.ArgumentError, lambda: zarvo.File(simple, "r", buffer_size=-1))


def test_threads_failing_at_once_each_raise_their_own_status(tmp_path, simple):
    # The calls release the interpreter lock while the core works, so the
    # failures overlap; each thread must still raise the status of its own.
    garbage = tmp_path / "garbage.zv"
    garbage.write_bytes(b"not a zarvo file " * 512)
    shared = zarvo.File(simple)
    cases = [(c.ZV_ENOTZV, lambda: zarvo.File(str(garbage))),
             (c.ZV_EEXIST, lambda: zarvo.File(simple, "x")),
             (KeyError, lambda: shared.variables["missing"])]  # on ZV_ENONAME
    start = threading.Barrier(len(cases))
    wrong = []

    def outcome(call):
        try:
            call()
        except KeyError:
            return KeyError
        except zarvo.Error as error:
            return error.status
        return None

    def fail_often(expected, call):
        start.wait()
        for _ in range(3000):
            got = outcome(call)
            if got != expected:
                wrong.append("%r instead of %r" % (got, expected))
                return

    threads = [threading.Thread(target=fail_often, args=case) for case in cases]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    shared.close()
    assert wrong == []


def test_errors_pickle_with_their_status():
    import pickle
    error = pickle.loads(pickle.dumps(zarvo._core.make_error(c.ZV_ELOCKED, "zv__open", "/x")))
    assert isinstance(error, zarvo.FileError) and error.status == c.ZV_ELOCKED
    assert error.path == "/x" and error.routine == "zv__open"


def test_a_library_that_cannot_be_loaded_is_a_clear_import_error(tmp_path):
    not_a_library = tmp_path / "libzarvo.so"
    not_a_library.write_bytes(b"not a shared object")
    for value in (str(tmp_path / "missing.so"), str(not_a_library)):
        child = run_python("import zarvo", check=False, env={"ZARVO_LIBRARY": value})
        assert child.returncode != 0
        assert "ImportError" in child.stderr and "ZARVO_LIBRARY" in child.stderr
        assert value in child.stderr


def test_too_big_for_the_compact_format_says_how_to_get_the_large_one(tmp_path):
    def one_big_variable(f):
        f.define_dimension("n", 2 ** 30)
        f.define_variable("v", "f8", ("n",))          # 8 GiB

    def two_that_do_not_fit_together(f):
        f.define_dimension("n", 3 * 2 ** 27)
        f.define_variable("a", "f8", ("n",))          # 3 GiB each
        f.define_variable("b", "f8", ("n",))
        f.sync()                                      # ends define mode

    for define, routine in ((one_big_variable, "zvvardef"),
                            (two_that_do_not_fit_together, "zvendef")):
        f = zarvo.File(str(tmp_path / ("%s.zv" % routine)), "w", format="compact")
        error = _expect(c.ZV_ETOOBIG, zarvo.ArgumentError, lambda: define(f))
        f.abort()
        assert error.routine == routine
        assert 'zarvo.File(path, "w", large=True)' in error.hint
        assert "large format" in str(error) and error.hint in str(error)


def test_fill_value_fills_and_is_fixed_once_the_variable_has_storage(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("n", 3)
        v = f.define_variable("v", "i2", ("n",))
        v.attrs["_FillValue"] = np.int16(-999)
        v[1] = 5
        assert v[...].tolist() == [-999, 5, -999]
        for call in (lambda: v.attrs.__setitem__("_FillValue", np.int16(1)),
                     lambda: v.attrs.__delitem__("_FillValue"),
                     lambda: v.attrs.rename("_FillValue", "fill")):
            _expect(c.ZV_EFILLVALUE, zarvo.ArgumentError, call)
        assert v.attrs["_FillValue"] == -999
        assert v[...].tolist() == [-999, 5, -999]
