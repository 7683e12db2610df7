"""A progress bar for work that can take seconds: tqdm's when it is
installed, else none.  By default it shows only when standard error is a
terminal, so that logs and tests stay quiet."""

from __future__ import annotations

import sys
from typing import Optional


class _Quiet:
    def update(self, amount: int) -> None:
        pass

    def close(self) -> None:
        pass


def bar(total: int, description: str, enabled: Optional[bool] = None):
    """An object with update(bytes) and close(); `enabled` None: only on a
    terminal."""
    if enabled is None:
        enabled = sys.stderr.isatty()
    if not enabled:
        return _Quiet()
    try:
        from tqdm import tqdm
    except ImportError:
        return _Quiet()
    return tqdm(total=total, desc=description, unit="B", unit_scale=True, unit_divisor=1024,
                leave=False)
