#!/usr/bin/env bash
# The two quick-start commands of the README:
#   ./build.sh sample   installs what is missing, builds, shows the bundled photograph with
#                       view16 and writes the screen to a PNG with pc98 shot
#   ./build.sh test     installs what is missing, builds, and runs every test, also under
#                       AddressSanitizer and UndefinedBehaviorSanitizer
#   ./build.sh fuzz [S] builds the fuzz targets with clang and runs each for S seconds
set -euo pipefail
cd "$(dirname "$0")"

# What the build needs; the tests need more (a virtual X server and screenshots for the
# monitor and the Windows viewer, a terminal multiplexer for the menu's raw keys, the
# checkers of the desktop files and manual pages, the reference tool of the benchmarks).
packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
  qt6-base-dev libxcb1-dev fonts-ipafont-gothic bash-completion)
test_packages=(xvfb xauth imagemagick tmux desktop-file-utils libxml2-utils shared-mime-info
  libglib2.0-bin groff-base openbox xdotool x11-utils file)
# The image loader plug-ins (GdkPixbuf, and Qt 5 beside Qt 6), and what their tests run:
# the thumbnailer of GdkPixbuf and two light viewers that know nothing of the suite.
packages+=(libgdk-pixbuf-2.0-dev qtbase5-dev)
test_packages+=(libgdk-pixbuf2.0-bin ristretto qimgv)

install_missing() {  # [extra packages...]
  local missing=() package
  packages+=("$@")
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
}

build() {  # preset
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$(nproc)"
}

case "${1:-}" in
  sample)
    install_missing
    build default
    # The header report waits for Return: the line fed here answers it.
    printf '\n' | build/bin/view16 samples/PHOTO.VNT
    build/bin/pc98 shot build/photo.png
    ;;
  test)
    install_missing "${test_packages[@]}"
    build default
    ctest --preset default -j "$(nproc)"
    build asan
    ctest --preset asan -j "$(nproc)"
    ;;
  fuzz)
    # clang and its libFuzzer runtime, of whichever version the distribution makes default.
    install_missing clang libclang-rt-dev
    build fuzz
    fuzz/run.sh "${2:-20}"
    ;;
  *)
    echo "usage: $0 sample|test|fuzz [seconds]" >&2
    exit 1
    ;;
esac
