#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Runs as
# root (or through sudo when there is one); does nothing when all are there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libssl-dev zlib1g-dev libcurl4-openssl-dev libpugixml-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  libxml2-dev libpcre2-dev
  curl tinyproxy dante-server microsocks
  gettext
  clang libclang-rt-14-dev
  nginx-light
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# The packaged nginx service would listen on every address of the machine;
# the tests run their own nginx on 127.0.0.1, so no service may start.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
  trap '$sudo rm -f "$policy"' EXIT
fi
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
