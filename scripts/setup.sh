#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Corvane needs.
# Idempotent: the package lists are refreshed once, and only missing packages are installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libpugixml-dev nlohmann-json3-dev libcurl4-openssl-dev libzip-dev zipcmp zipmerge ziptool
  libfmt-dev libfltk1.3-dev libcairo2-dev libutfcpp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth python3 ca-certificates
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "setup: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
