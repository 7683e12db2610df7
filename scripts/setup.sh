#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's archive, when it
# is missing.  Needs root to install; without root it only reports.
#
# Usage: scripts/setup.sh          everything scripts/test.sh needs
#        scripts/setup.sh --run    only what scripts/run.sh needs to build
set -euo pipefail

case "${1:-}" in
  --run)
    packages=(cmake ninja-build g++ pkg-config libzstd-dev liblz4-dev zlib1g-dev) ;;
  "")
    packages=(cmake ninja-build g++ clang pkg-config libgtest-dev libgmock-dev
              libbenchmark-dev libclang-rt-14-dev python3 python3-numpy
              python3-xarray python3-pytest python3-dask python3-distributed
              python3-tqdm python3-cftime python3-pip python3-venv
              python3-setuptools python3-wheel libzstd-dev liblz4-dev zlib1g-dev
              libopenmpi-dev openmpi-bin) ;;
  *) echo "usage: scripts/setup.sh [--run]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages (install them as root): ${missing[*]}" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
