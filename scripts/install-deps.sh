#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, only those missing.
# Usage: scripts/install-deps.sh   (one set for the tests and the plug-in job)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache binutils
  googletest libgtest-dev libbenchmark-dev
  libfftw3-dev nlohmann-json3-dev
  # graphics layer: drawing, fonts, shaping, paragraphs, and the fonts its tests render with
  libcairo2-dev libfreetype-dev libharfbuzz-dev libfribidi-dev libfontconfig-dev libpango1.0-dev
  fonts-dejavu-core fonts-inter-variable fonts-wqy-microhei
  # the authored resources: fonts made with fontTools (run by Debian's python3),
  # the drawing gzipped with zlib and summed with OpenSSL's MD5
  python3-fonttools zlib1g-dev libssl-dev
  # The JUCE modules as sources, with the development packages they compile
  # against; lv2-dev for the plug-in's LV2 format.
  juce-modules-source lv2-dev
  # A decimal-comma locale for the tests of the parameter texts.
  locales
)

# The real hosts of the plug-in tests and the demo job: lilv for the LV2,
# sord for checking its Turtle (jq reads the factory presets it is checked
# against), libsndfile for the hosts' WAV files, Xvfb with Mesa for starting
# the Standalone without a display, sox for demo input.
packages+=(
  liblilv-dev lilv-utils sordi jq libsndfile1-dev
  xvfb xauth libgl1-mesa-dri sox
  # The GUI tests inject pointer and key events through the X server; xclip
  # is a second X client that reads and sets the CLIPBOARD selection.
  libxtst-dev xclip
  # A real DAW for the VST3 load check (66 packages, 28 MB, about 20 s).
  ardour
  # An LV2 host that embeds the plug-in's UI, on a JACK server with a dummy
  # audio driver; xwininfo and ImageMagick find and grab the editor's window
  # in the hosts' checks.
  jalv jackd2 x11-utils imagemagick
  # A window manager for the editor's run where windows are moved, resized
  # and focused as on a desktop.
  openbox
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
fi

generate_test_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  command -v localedef >/dev/null || return 0
  echo "generating locale de_DE.UTF-8"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "could not generate de_DE.UTF-8; its test will be skipped" >&2
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  generate_test_locale
  exit 0
fi

if [ -n "$sudo" ]; then
  command -v sudo >/dev/null || { echo "need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
fi
echo "installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
generate_test_locale
