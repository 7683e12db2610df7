"""A writer's File inherited by a forked process (a multiprocessing pool
started with "fork"): the worker reads but cannot write, and the parent's
close releases the lock while the worker, holding its copy, still lives."""

import multiprocessing
import os

import pytest

import zarvo
from zarvo import constants as c

# The parent's writer; a forked worker sees it as it was at the fork.
_inherited = None


def _use_inherited_writer(_):
    v = _inherited.variables["v"]
    statuses = []
    for attempt in (lambda: v.append([9.0]), _inherited.sync,
                    lambda: _inherited.define_dimension("x", 2)):
        try:
            attempt()
            statuses.append(0)
        except zarvo.FileError as error:
            statuses.append(error.status)
    return os.getpid(), v[...].tolist(), statuses


@pytest.fixture
def records(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("t", None)
        f.define_variable("v", "f8", ("t",)).append([1.0, 2.0])
    return path


def test_a_pool_worker_cannot_write_and_keeps_no_lock(records):
    global _inherited
    _inherited = zarvo.File(records, "r+")
    try:
        with multiprocessing.get_context("fork").Pool(1) as pool:
            worker, values, statuses = pool.apply_async(_use_inherited_writer, (0,)).get(60)
            assert values == [1.0, 2.0]
            assert statuses == [c.ZV_EFORKED] * 3
            _inherited.close()
            os.kill(worker, 0)  # the worker, and its descriptor, live on
            with zarvo.File(records, "r+") as again:
                again.variables["v"].append([3.0])
            os.kill(worker, 0)
    finally:
        _inherited.close()
        _inherited = None
    with zarvo.File(records) as f:
        assert f.variables["v"][...].tolist() == [1.0, 2.0, 3.0]
