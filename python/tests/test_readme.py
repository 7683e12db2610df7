"""The README's first Python program runs as printed and prints what its
comment says."""

import os
import re

from conftest import PYTHON_DIR, run_python


def test_the_first_program_runs_as_printed(tmp_path):
    with open(os.path.join(os.path.dirname(PYTHON_DIR), "README.md"), encoding="utf-8") as f:
        readme = f.read()
    section = readme[readme.index("## A first program"):]
    code = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    expected = re.search(r"# (\[.*\])\s*$", code.strip()).group(1)
    result = run_python("import os, sys; os.chdir(sys.argv[1])\n" + code, tmp_path)
    assert result.stdout.strip() == expected
    assert (tmp_path / "hello.zv").exists()
