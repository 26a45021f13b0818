#!/usr/bin/env bash
# The main job: a real update run. Builds everything, publishes the sample
# configuration files of examples/ into a repository of the reference update
# server, serves it on 127.0.0.1, prepares the system settings of a private
# installation, runs CfgUpdater, prints the update log and the staged files,
# takes the run over with `qxdat apply`, lists the installed styles and runs
# CfgUpdater once more.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build Release
bin=$PWD/build/bin

demo=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$demo"
}
trap cleanup EXIT
export XDG_DATA_HOME="$demo/data" XDG_DOCUMENTS_DIR="$demo/documents" TMPDIR="$demo/tmp"
config="$XDG_DATA_HOME/Corvela/Config"
mkdir -p "$config" "$TMPDIR"

echo "== Publishing: revision 1 is the installed state, revision 2 the sample tree"
mkdir -p "$demo/installed"
cp -r examples/config-tree/. "$demo/installed/"
rm -rf "$demo/installed/Styles" "$demo/installed/Themes"
mkdir -p "$demo/installed/Filters"
printf '<QXConfigFile><Desc Category="Tagged formats" Creator="Corvela" DateModified="2023-06-01" DateCreated="2023-06-01" Title="An import filter the update removes" Version="200"/><Def/></QXConfigFile>\n' \
  > "$demo/installed/Filters/Retired Filter.qxf"
"$bin/CfgUpdateServer" publish "$demo/repo" "$demo/installed"
"$bin/CfgUpdateServer" publish "$demo/repo" examples/config-tree

echo "== Serving on loopback"
"$bin/CfgUpdateServer" serve "$demo/repo" --port 0 --cgi cfgupdate.cgi > "$demo/server.out" 2>&1 &
server_pid=$!
url=""
for _ in $(seq 1 100); do
  url=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$demo/server.out" || true)
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { cat "$demo/server.out"; echo "the update server did not start" >&2; exit 1; }
echo "update server at $url"

echo "== System settings of the installation (language en)"
printf '<QXSys PropFormat="node"><TQXConfigSys><LangCode>en</LangCode><URLCfgFileUpdate>%s/</URLCfgFileUpdate><URLCfgFileUpdateCGI>cfgupdate.cgi</URLCfgFileUpdateCGI></TQXConfigSys></QXSys>\n' "$url" |
  "$bin/qxdat" encode "$config/SysConfig.dat"

echo "== The installed state of revision 1, enciphered as installed files are"
(cd "$demo/installed" && find . -type f ! -path './Config/*' | sort) | while IFS= read -r file; do
  mkdir -p "$(dirname "$XDG_DATA_HOME/Corvela/$file")"
  "$bin/qxdat" encode "$XDG_DATA_HOME/Corvela/$file" < "$demo/installed/$file"
  echo "$file"
done
echo "== CfgUpdater lastrev=1 (the installer records the installed revision)"
"$bin/CfgUpdater" lastrev=1
echo "== CfgUpdater (the update run)"
status=0
"$bin/CfgUpdater" || status=$?
echo "exit code $status"

echo "== Update log"
"$bin/qxdat" log "$config/CFUpdateDlLogs.dat"
echo "== Staged files"
(cd "$TMPDIR/QXCfgFileUpdate" && find . -type f | sort)
if [ "$status" -eq 0 ]; then
  echo "== qxdat apply (the finished run taken over into the installation)"
  "$bin/qxdat" apply || status=$?
  echo "== Installed configuration files"
  (cd "$XDG_DATA_HOME/Corvela" && find . -type f ! -path './Config/*' ! -name BootStrap.log | sort)
  echo "== qxdat list Styles (place, name, title, category, version, last change)"
  "$bin/qxdat" list Styles || status=$?
  echo "== CfgUpdater again (nothing new on the server)"
  "$bin/CfgUpdater" || status=$?
  "$bin/qxdat" log "$config/CFUpdateDlLogs.dat" | tail -n 1
fi
echo "== Start-up trace"
cat "$XDG_DATA_HOME/Corvela/BootStrap.log"
exit "$status"
