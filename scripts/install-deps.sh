#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the program need.
# Only what is missing is installed, so a prepared machine pays nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  clang clang-format-14
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libicu-dev zlib1g-dev
  libcairo2-dev libpixman-1-dev
  libjpeg62-turbo-dev librsvg2-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev
  libxkbcommon-dev xkb-data
  libgtk-3-dev libxtst-dev xvfb xauth xdotool xclip x11-utils x11-xkb-utils
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu-core
  unzip zip libxml2-utils
  # The desktop's mail hand-over (xdg-email).
  xdg-utils
  unrtf
  python3 python3-olefile python3-pil
  # The icon theme of the toolbar pictures (LGPL-3 or CC-BY-SA-3.0).
  adwaita-icon-theme
  wamerican-small fonts-opensymbol
  # Hyphenation patterns of every language Debian packages them for.
  hyphen-af hyphen-as hyphen-be hyphen-bg hyphen-bn hyphen-ca hyphen-cs hyphen-da
  hyphen-de hyphen-el hyphen-en-gb hyphen-en-us hyphen-es hyphen-fr hyphen-gl
  hyphen-gu hyphen-hi hyphen-hr hyphen-hu hyphen-id hyphen-is hyphen-it hyphen-kn
  hyphen-lt hyphen-lv hyphen-ml hyphen-mn hyphen-mr hyphen-nl hyphen-no hyphen-or
  hyphen-pa hyphen-pl hyphen-pt-br hyphen-pt-pt hyphen-ro hyphen-ru hyphen-sk
  hyphen-sl hyphen-sr hyphen-sv hyphen-ta hyphen-te hyphen-th hyphen-uk hyphen-zu
  myspell-et
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
