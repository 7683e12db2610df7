"""check_json.py FILE - checks that zvdump's --json output is valid JSON
of the documented shape: strict JSON (no NaN or Infinity literals), one
object with the file's outline, and values nested one array level per
dimension of the block shown."""
import json
import sys

NON_FINITE = {"NaN", "Infinity", "-Infinity"}
INTEGER_RANGES = {
    "byte": (0, 255), "short": (-2**15, 2**15 - 1), "int": (-2**31, 2**31 - 1),
    "int8": (-2**7, 2**7 - 1), "uint16": (0, 2**16 - 1), "uint32": (0, 2**32 - 1),
    "int64": (-2**63, 2**63 - 1), "uint64": (0, 2**64 - 1)}
TYPES = {"char", "float", "double"} | set(INTEGER_RANGES)


def refuse_constant(name):
    raise ValueError("non-standard JSON literal " + name)


def check_number(value, type_name, where):
    if type_name in ("float", "double") and value in NON_FINITE:
        return
    ok = isinstance(value, (int, float)) and not isinstance(value, bool)
    if type_name not in ("float", "double"):
        ok = ok and isinstance(value, int)
    if ok and type_name in INTEGER_RANGES:
        low, high = INTEGER_RANGES[type_name]
        ok = low <= value <= high
    assert ok, f"{where}: {value!r} is no {type_name} value"


def check_block(values, dims, type_name, where):
    """values must nest len(dims) levels (char: the last one is a string)."""
    if type_name == "char" and len(dims) <= 1:
        assert isinstance(values, str), f"{where}: expected a string"
        return
    if not dims:
        check_number(values, type_name, where)
        return
    assert isinstance(values, list), f"{where}: expected an array"
    assert len(values) == dims[0], f"{where}: {len(values)} items, wanted {dims[0]}"
    for i, item in enumerate(values):
        check_block(item, dims[1:], type_name, f"{where}[{i}]")


def check_attributes(atts, where):
    assert isinstance(atts, dict), f"{where}: attributes must be an object"
    for name, att in atts.items():
        assert att["type"] in TYPES, f"{where}.{name}: type {att['type']}"
        if att["type"] == "char":
            assert isinstance(att["value"], str), f"{where}.{name}: not a text"
        else:
            assert isinstance(att["value"], list), f"{where}.{name}: not a list"
            for value in att["value"]:
                check_number(value, att["type"], f"{where}.{name}")


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        doc = json.load(f, parse_constant=refuse_constant)
    assert set(doc) == {"file", "format", "dimensions", "attributes",
                        "variables"}, sorted(doc)
    assert doc["format"] in ("compact", "large", "extent", "unknown")
    records = [n for n, d in doc["dimensions"].items() if d["record"]]
    assert len(records) <= 1, records
    check_attributes(doc["attributes"], "attributes")
    for name, var in doc["variables"].items():
        where = "variables." + name
        assert var["type"] in TYPES, where
        assert len(var["dimensions"]) == len(var["shape"]), where
        for dim, length in zip(var["dimensions"], var["shape"]):
            assert doc["dimensions"][dim]["length"] == length, (where, dim)
        check_attributes(var["attributes"], where + ".attributes")
        if "values" in var:
            dims = var["slice"]["count"] if "slice" in var else var["shape"]
            check_block(var["values"], dims, var["type"], where + ".values")


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, ValueError, KeyError) as error:
        print("check_json:", repr(error))
        sys.exit(1)
