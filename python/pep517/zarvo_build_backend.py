"""The build backend of `pip install ./python` (PEP 517), in the checkout.

build_wheel configures the repository root with CMake (tests, examples and
tools off), builds the core library and puts it into the wheel beside the
package as zarvo/libzarvo.so, where the package looks first.  The version is
the CMake project's (`project(zarvo VERSION ...)`), the one version number;
the wheel's package records it in zarvo/_installed_version.py.  The entry
points come from the checkout's zarvo-VERSION.dist-info, which must carry
the same version.

Environment: CMAKE (the cmake program), CMAKE_BUILD_PARALLEL_LEVEL (jobs),
ZARVO_CMAKE_ARGS (more arguments for the configure step, split on spaces).
"""

import base64
import hashlib
import os
import re
import shutil
import subprocess
import sysconfig
import tempfile
import zipfile

PYTHON_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(PYTHON_DIR)
_SUMMARY = "numpy and xarray access to zarvo files through libzarvo"


def _version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as text:
        match = re.search(r"project\(\s*zarvo\s+VERSION\s+([0-9][0-9.]*)", text.read())
    if not match:
        raise RuntimeError("no project(zarvo VERSION ...) line in %s/CMakeLists.txt" % ROOT)
    return match.group(1)


def _checkout_dist_info(version):
    folder = os.path.join(PYTHON_DIR, "zarvo-%s.dist-info" % version)
    if not os.path.isdir(folder):
        raise RuntimeError("%s is missing: the checkout's dist-info folder must carry the "
                           "CMake project's version %s" % (folder, version))
    return folder


def _tag():
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return "py3-none-" + platform


def _metadata_files(version):
    source = _checkout_dist_info(version)
    with open(os.path.join(source, "entry_points.txt"), encoding="utf-8") as text:
        entry_points = text.read()
    return {
        "METADATA": "Metadata-Version: 2.1\nName: zarvo\nVersion: %s\nSummary: %s\n"
                    "Requires-Python: >=3.9\nRequires-Dist: numpy\n" % (version, _SUMMARY),
        "WHEEL": "Wheel-Version: 1.0\nGenerator: zarvo_build_backend\n"
                 "Root-Is-Purelib: false\nTag: %s\n" % _tag(),
        "entry_points.txt": entry_points,
        "top_level.txt": "zarvo\n",
    }


def get_requires_for_build_wheel(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    version = _version()
    name = "zarvo-%s.dist-info" % version
    folder = os.path.join(metadata_directory, name)
    os.makedirs(folder, exist_ok=True)
    for file_name, text in _metadata_files(version).items():
        with open(os.path.join(folder, file_name), "w", encoding="utf-8") as out:
            out.write(text)
    return name


def _build_library(build):
    cmake = os.environ.get("CMAKE", "cmake")
    configure = [cmake, "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                 "-DBUILD_TESTING=OFF", "-DZARVO_BUILD_TESTS=OFF",
                 "-DZARVO_BUILD_EXAMPLES=OFF", "-DZARVO_BUILD_TOOLS=OFF"]
    if shutil.which("ninja"):
        configure += ["-G", "Ninja"]
    configure += os.environ.get("ZARVO_CMAKE_ARGS", "").split()
    subprocess.run(configure, check=True)
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(os.cpu_count() or 1, 6))
    subprocess.run([cmake, "--build", build, "--target", "zarvo", "-j", jobs], check=True)
    library = os.path.realpath(os.path.join(build, "core", "libzarvo.so"))
    if not os.path.isfile(library):
        raise RuntimeError("the build made no %s" % library)
    return library


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
    return "%s,sha256=%s,%d" % (name, digest.decode("ascii"), len(data))


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version = _version()
    files = {}
    package = os.path.join(PYTHON_DIR, "zarvo")
    for name in sorted(os.listdir(package)):
        if name.endswith(".py") and name != "_installed_version.py":
            with open(os.path.join(package, name), "rb") as source:
                files["zarvo/" + name] = source.read()
    files["zarvo/_installed_version.py"] = (
        '"""Written by the wheel build."""\nVERSION = "%s"\n' % version).encode()
    build = tempfile.mkdtemp(prefix="zarvo-wheel-build-")
    try:
        with open(_build_library(build), "rb") as library:
            files["zarvo/libzarvo.so"] = library.read()
    finally:
        shutil.rmtree(build, ignore_errors=True)
    dist_info = "zarvo-%s.dist-info" % version
    for name, text in _metadata_files(version).items():
        files["%s/%s" % (dist_info, name)] = text.encode()
    record_name = dist_info + "/RECORD"
    record = "\n".join([_record_line(n, d) for n, d in files.items()] + [record_name + ",,"])
    files[record_name] = (record + "\n").encode()
    wheel_name = "zarvo-%s-%s.whl" % (version, _tag())
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w",
                         zipfile.ZIP_DEFLATED) as wheel:
        for name, data in files.items():
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.external_attr = (0o755 if name.endswith(".so") else 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
    return wheel_name
