#!/bin/sh
# Opens the exporter's window on the sample project under a virtual display, keeps a screenshot of
# it, and checks one instance at a time with the real window: a second start while it is open ends
# silently (a scripted one says why and fails), and after it is killed a start works again; a
# runtime folder that others may write stops the start with a box on the display.
#   window-screenshot.sh <KtHxmExport program> <screenshot.png>
# Exit code 77: xvfb-run or ImageMagick's import is missing (the test is skipped).
set -u
program=$1
shot=$2
command -v xvfb-run >/dev/null 2>&1 || exit 77
command -v import >/dev/null 2>&1 || exit 77

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work"
unset KT_UI_SCRIPT KELTO_PROJECT

cat > "$work/inner.sh" <<'INNER'
#!/bin/sh
set -u
program=$1; shot=$2; work=$3
"$program" > "$work/first.out" 2>&1 &
first=$!
# Wait for the window (up to 20 s); without xwininfo (x11-utils) give it a fixed time.
title="Kelto Datenexport für Tavelo"
if command -v xwininfo >/dev/null 2>&1; then
  i=0
  until xwininfo -root -tree 2>/dev/null | grep -q "$title"; do
    i=$((i + 1)); [ $i -gt 200 ] && { echo "the window did not appear"; kill $first; exit 1; }
    sleep 0.1
  done
else
  sleep 4
fi
sleep 1 # the first paint connects to the host and fills the dialog
import -window root "$shot" || { kill $first; exit 1; }

printf 'state\n' > "$work/second.txt"
timeout 20 "$program" > "$work/second.out" 2>&1
second=$?
KT_UI_SCRIPT="$work/second.txt" "$program" > "$work/scripted.out" 2>&1
scripted=$?
kill -9 $first
wait $first 2>/dev/null
KT_UI_SCRIPT="$work/second.txt" "$program" > "$work/third.out" 2>&1

# A runtime folder that others may write is refused, and on a display a box says so.
refused=none
if command -v xwininfo >/dev/null 2>&1; then
  mkdir -m 777 "$work/open"
  chmod 777 "$work/open"
  XDG_RUNTIME_DIR="$work/open" "$program" > "$work/refused.out" 2>&1 &
  pid=$!
  refused=no
  i=0
  while [ $i -lt 100 ] && kill -0 $pid 2>/dev/null; do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Tavelo"'; then refused=box; break; fi
    i=$((i + 1)); sleep 0.1
  done
  kill -9 $pid 2>/dev/null
  wait $pid 2>/dev/null
fi

status=0
[ $second -eq 0 ] || { echo "second start: exit code $second"; status=1; }
[ -s "$work/second.out" ] && { echo "second start printed:"; cat "$work/second.out"; status=1; }
[ $scripted -ne 0 ] || { echo "scripted second start: exit code 0"; status=1; }
grep -q '^KtHxmExport: another exporter is running' "$work/scripted.out" ||
  { echo "scripted second start printed:"; cat "$work/scripted.out"; status=1; }
grep -q '^log: Die Verbindung zu Kelto wurde erfolgreich aufgebaut.$' "$work/third.out" ||
  { echo "start after the kill:"; cat "$work/third.out"; status=1; }
[ "$refused" != no ] || { echo "refused runtime folder: no box"; cat "$work/refused.out"; status=1; }
[ "$refused" = none ] || grep -q '^KtHxmExport: the runtime folder ' "$work/refused.out" ||
  { echo "refused runtime folder printed:"; cat "$work/refused.out"; status=1; }
exit $status
INNER
chmod +x "$work/inner.sh"
# -noreset: the server resets when its last client leaves, and refuses connections meanwhile; each
# xwininfo below is a client that comes and goes while the exporter opens its own connection.
xvfb-run -a -s "-screen 0 800x700x24 -noreset" "$work/inner.sh" "$program" "$shot" "$work"
status=$?
[ $status -eq 0 ] && [ -s "$shot" ] && echo "screenshot: $shot"
exit $status
