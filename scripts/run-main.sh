#!/usr/bin/env bash
# The main job. The update run does not exist yet, so this builds the
# programs and shows what exists: qxdat enciphering a settings file into a
# private configuration folder and reading it back.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build Release

demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
export XDG_DATA_HOME="$demo/data"
echo "== Folders of this installation (user data below $XDG_DATA_HOME)"
build/bin/qxdat folders
config="$XDG_DATA_HOME/Corvela/Config"
mkdir -p "$config"
echo "== Enciphering a settings file into $config/SysConfig.dat"
printf '<QXSys PropFormat="node"><TQXConfigSys><LangCode>en_US</LangCode></TQXConfigSys></QXSys>\n' |
  build/bin/qxdat encode "$config/SysConfig.dat"
od -A d -t x1 "$config/SysConfig.dat" | head -3
echo "== Reading it back"
build/bin/qxdat decode "$config/SysConfig.dat"
