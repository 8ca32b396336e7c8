#!/usr/bin/env bash
# The two quick-start commands of the README:
#   ./build.sh sample   installs what is missing, builds view16 and pc98, shows the bundled
#                       photograph with view16, writes the screen to a PNG with pc98 shot
#                       and says what to try next
#   ./build.sh test     installs what is missing, builds and runs every test, then the same
#                       under AddressSanitizer and UndefinedBehaviorSanitizer; reports both
#                       halves and fails when either failed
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

# Chained rather than relying on set -e, which bash ignores in a function called from a
# test (test_half ... || ...): a failed configure must not build an old tree.
build() {  # preset
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$(nproc)"
}

# Builds and tests one preset; returns non-zero when either fails.
test_half() {  # preset
  build "$1" && ctest --preset "$1" -j "$(nproc)"
}

case "${1:-}" in
  sample)
    install_missing
    # Only what the sample shows: the viewer and the machine tool.
    cmake --preset default >/dev/null
    cmake --build --preset default -j "$(nproc)" --target view16 pc98
    # The header report waits for Return: the line fed here answers it.
    printf '\n' | build/bin/view16 samples/PHOTO.VNT
    build/bin/pc98 shot build/photo.png >/dev/null
    cat <<'DONE'

What you see above is view16 showing samples/PHOTO.VNT as the old program did: its
header, the progress letters of the three sample planes, the 16 colours it chose and
"Drawing...". The picture itself went to the emulated PC-9801's 640 x 400 screen, which
lives in the machine file and stays there for the next program; build/photo.png is that
screen, written by "pc98 shot".

Try next:
  build/bin/pc98 shot screen.png            save the screen again (any name)
  cmake --build --preset default            build everything else, then:
  build/bin/pc98 monitor &                  watch the screen live in a window (on a desktop)
  build/bin/view16 samples/ASTRO.VNT        another picture; see samples/README.md
  VANTO_PAUSE=off build/bin/prnout samples/PHOTO.VNT && build/bin/pc98 printout printout.prn page.png
                                            print it on the emulated colour printer
  build/bin/vnt2png -r -o png samples       the pictures as PNG files
  man ./man/view16.1                        the manual pages of every program
DONE
    ;;
  test)
    install_missing "${test_packages[@]}"
    # Both halves run whatever the first gives, and each is reported.
    default_result=passed asan_result=passed
    test_half default || default_result=FAILED
    test_half asan || asan_result=FAILED
    echo
    echo "default build and tests: $default_result"
    echo "asan build and tests (AddressSanitizer, UndefinedBehaviorSanitizer): $asan_result"
    [ "$default_result" = passed ] && [ "$asan_result" = passed ]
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
