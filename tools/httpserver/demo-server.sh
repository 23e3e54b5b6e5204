#!/bin/sh
# Builds the download server's packages from tools/datagen/source and serves them on the
# loopback address in the background, for the demo: the program then needs no outside server.
#   usage: tools/httpserver/demo-server.sh BUILD_DIR PROGRAM_FOLDER [PORT]
# Writes PROGRAM_FOLDER/input/fixes.xml, serves BUILD_DIR/demo-server at http://127.0.0.1:PORT/
# (default 8642), keeps the server's process id in BUILD_DIR/demo-server.pid and prints the base
# address to use as CORVANE_DOWNLOAD_BASE. Stop it with: kill "$(cat BUILD_DIR/demo-server.pid)"
set -eu
build=$1
program=$2
port=${3:-8642}
"$build/tools/datagen/corvane-datagen" --out "$build/demo-server" --fixes "$program/input/fixes.xml" >/dev/null
if [ -s "$build/demo-server.pid" ] && kill -0 "$(cat "$build/demo-server.pid")" 2>/dev/null; then
    kill "$(cat "$build/demo-server.pid")"
    sleep 0.2
fi
rm -f "$build/demo-server.url"
"$build/tools/httpserver/corvane-httpserver" --root "$build/demo-server" --port "$port" >"$build/demo-server.url" 2>/dev/null &
echo $! >"$build/demo-server.pid"
for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    [ -s "$build/demo-server.url" ] && break
    sleep 0.1
done
if [ ! -s "$build/demo-server.url" ]; then
    echo "demo-server.sh: the server did not start on port $port" >&2
    exit 1
fi
cat "$build/demo-server.url"
