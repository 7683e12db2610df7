"""The xarray engine: datasets with lazily read variables, dimensions and
attributes, by engine name and by engine class."""

import numpy as np
import pytest

xr = pytest.importorskip("xarray")

import zarvo  # noqa: E402
from zarvo.xarray_backend import ZarvoBackendEntrypoint  # noqa: E402


@pytest.fixture
def dataset_file(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("time", None)
        f.define_dimension("lat", 4)
        f.define_dimension("strlen", 5)
        f.attrs["title"] = "test data"
        lat = f.define_variable("lat", "f4", ("lat",))
        lat.attrs["units"] = "degrees_north"
        t = f.define_variable("temperature", "f8", ("time", "lat"))
        t.attrs["units"] = "K"
        t.attrs["scale"] = np.float32(1.0)
        label = f.define_variable("label", "char", ("lat", "strlen"))
        lat[...] = np.array([-45, 0, 45, 90], dtype="f4")
        t.append(np.arange(12, dtype="f8").reshape(3, 4))
        label[...] = ["a", "bb", "ccc", "dddd"]
    return path


@pytest.mark.parametrize("engine", ["zarvo", ZarvoBackendEntrypoint], ids=["name", "class"])
def test_open_dataset(dataset_file, engine):
    with xr.open_dataset(dataset_file, engine=engine) as ds:
        assert dict(ds.dims) == {"time": 3, "lat": 4}
        assert ds.attrs["title"] == "test data"
        assert "lat" in ds.coords and ds["lat"].attrs["units"] == "degrees_north"
        t = ds["temperature"]
        assert t.dims == ("time", "lat") and t.attrs["units"] == "K"
        assert ds.encoding["unlimited_dims"] == {"time"}
        assert ds["label"].values.tolist() == [b"a", b"bb", b"ccc", b"dddd"]
        assert np.array_equal(t.isel(time=slice(1, None), lat=[0, 3]).values,
                              np.arange(12.0).reshape(3, 4)[1:, [0, 3]])
        assert float(t.sel(lat=45).isel(time=-1)) == 10.0


def test_variables_are_read_lazily(dataset_file, monkeypatch):
    reads = []
    original = zarvo.Variable.get

    def counting_get(self, key=Ellipsis, out=None):
        result = original(self, key, out)
        reads.append((self.name, np.shape(result)))
        return result

    monkeypatch.setattr(zarvo.Variable, "get", counting_get)
    with xr.open_dataset(dataset_file, engine="zarvo") as ds:
        opened = list(reads)
        # Only the index coordinate is read on opening.
        assert all(name == "lat" for name, _ in opened)
        assert ds["temperature"][2, 1].values == 9.0
        assert reads[len(opened):] == [("temperature", ())]


def test_engine_is_guessed_from_the_suffix(dataset_file, tmp_path):
    backend = ZarvoBackendEntrypoint()
    assert backend.guess_can_open(dataset_file)
    assert not backend.guess_can_open(str(tmp_path / "other.txt"))
    assert "zarvo" in xr.backends.list_engines()


def test_closing_the_dataset_closes_the_file(dataset_file):
    ds = xr.open_dataset(dataset_file, engine="zarvo")
    ds.close()
    with pytest.raises(zarvo.Error) as caught:
        ds["temperature"].values
    assert caught.value.status == zarvo.constants.ZV_EBADID
