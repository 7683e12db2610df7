"""`ds.zarvo.to_file(path, ...)`: the xarray Dataset accessor, registered
when zarvo is imported and xarray can be."""

from __future__ import annotations

import xarray as xr

from .writer import to_file


@xr.register_dataset_accessor("zarvo")
class ZarvoAccessor:
    def __init__(self, dataset: xr.Dataset):
        self._dataset = dataset

    def to_file(self, path, mode: str = "w", append_dim=None, encoding=None,
                unlimited_dims=None, **options) -> None:
        """zarvo.to_file(this Dataset, path, ...)."""
        to_file(self._dataset, path, mode, append_dim, encoding, unlimited_dims, **options)
