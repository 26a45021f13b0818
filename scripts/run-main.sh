#!/usr/bin/env bash
# The main job. The update run itself is not built yet, so this builds the
# programs and shows what exists, in a private user data folder: qxdat
# writes a settings file, CfgUpdater records a revision in it ("lastrev="),
# and qxdat reads the result back.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build Release

demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
export XDG_DATA_HOME="$demo/data"
config="$XDG_DATA_HOME/Corvela/Config"
mkdir -p "$config"

echo "== Folders of this installation"
build/bin/qxdat folders
echo "== System settings written with qxdat encode"
printf '<QXSys PropFormat="node"><TQXConfigSys><LangCode>en_US</LangCode><URLCfgFileUpdate>http://127.0.0.1:8080/</URLCfgFileUpdate><URLCfgFileUpdateCGI>cfgupdate.cgi</URLCfgFileUpdateCGI></TQXConfigSys></QXSys>\n' |
  build/bin/qxdat encode "$config/SysConfig.dat"
od -A d -t x1 "$config/SysConfig.dat" | head -2
echo "== CfgUpdater lastrev=1234"
build/bin/CfgUpdater lastrev=1234
echo "exit code $?"
echo "== The settings as CfgUpdater saved them"
build/bin/qxdat decode "$config/SysConfig.dat"
echo "== Start-up trace"
cat "$XDG_DATA_HOME/Corvela/BootStrap.log"
