#!/usr/bin/env bash
# End to end: the scripted export of the bundled sample project (./export-sample), its transcript
# and its archive as unzip, 7z, Python's zipfile and xmllint see it; then a run that the host's exit
# cancels, which leaves the archive as it was.
#   export-sample-e2e.sh <export-sample> <build folder> <hxm-password> <work folder>
set -uo pipefail
export_sample="$1"
build="$2"
password_tool="$3"
work="$4"

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
transcript="$work/transcript.txt"
if ! "$export_sample" "$build" "$work" > "$transcript" 2> "$work/stderr.txt"; then
  cat "$work/stderr.txt" >&2
  fail "export-sample failed"
fi
archive="$work/Sample.hxm"
[ -f "$archive" ] || { cat "$transcript"; echo "FAILED: no archive" >&2; exit 1; }
password="$("$password_tool")"
[ "${#password}" -eq 99 ] || fail "the password has ${#password} characters"

# The statistics of the sample in the order of the log, the total last.
expected_statistics="log: Anzahl der Geländebereiche: 0
log: Anzahl der Gebäude: 2
log: Anzahl der Geschosse: 3
log: Anzahl der Räume: 0
log: Anzahl der Wände: 0
log: Anzahl der Wandöffnungen: 0
log: Anzahl der Türen: 0
log: Anzahl der Fenster: 0
log: Anzahl der Einrichtungsobjekte: 0
log: Anzahl der Decken: 0
log: Anzahl der Deckenöffnungen: 0
log: Anzahl der automatisch erzeugten Deckenplatten: 0
log: Anzahl der Öffnungen in automatisch erzeugten Deckenplatten: 0
log: Anzahl der Stützen: 0
log: Anzahl der Unter-/Überzüge: 0
log: Anzahl der Podeste: 0
log: Anzahl der Schornsteine: 1
log: Anzahl der Treppen: 0
log: Anzahl der Dächer: 0
log: Anzahl der Dachfenster: 0
log: Anzahl der Gauben: 0
log: Anzahl der Wohnungen: 2
log: Gesamtanzahl der Objekte: 8"
statistics="$(grep -E '^log: (Anzahl der|Gesamtanzahl der Objekte)' "$transcript")"
[ "$statistics" = "$expected_statistics" ] || fail "statistics lines differ:
$statistics"
for name in Gebäude Geschoss Schornstein Wohnung; do
  grep -qx "log: Exportiere $name - erfolgreich" "$transcript" || fail "no line: Exportiere $name - erfolgreich"
done
grep -q -- '- fehlgeschlagen$' "$transcript" && fail "an object failed"
[ "$(grep '^log: ' "$transcript" | tail -1)" = "log: Datenexport erfolgreich fertiggestellt." ] ||
  fail "the log does not end with the success line"

# Entries: the macro entries, "Export.xml" last.
entries="$(unzip -Z1 "$archive")"
[ "$entries" = "MW ID=301.kfx
MW ID=303.kfx
Export.xml" ] || fail "entries differ: $entries"

# Only "Export.xml" is encrypted; every tool decrypts it with the password.
unzip -t -P "$password" "$archive" > "$work/unzip-t.txt" 2>&1 || fail "unzip -t with the password: $(cat "$work/unzip-t.txt")"
unzip -p -P "wrong-password" "$archive" Export.xml > /dev/null 2>&1 && fail "a wrong password opens Export.xml"
unzip -p "$archive" "MW ID=301.kfx" > "$work/macro.txt" 2>&1 || fail "the macro entry needs a password"
printf 'FENSTER Wohnen\nBreite=101\nHoehe=138\nSprossen=2x3\n' | cmp -s - "$work/macro.txt" || fail "macro text differs"
7z t -p"$password" "$archive" > "$work/7z.txt" 2>&1 || fail "7z t: $(tail -5 "$work/7z.txt")"
python3 - "$archive" "$password" "$work/Export.xml" <<'PY' || fail "python zipfile"
import sys, zipfile
archive, password, out = sys.argv[1], sys.argv[2].encode("latin-1"), sys.argv[3]
with zipfile.ZipFile(archive) as z:
    encrypted = [i.filename for i in z.infolist() if i.flag_bits & 0x1]
    assert encrypted == ["Export.xml"], encrypted
    data = z.read("Export.xml", pwd=password)
    assert z.read("MW ID=303.kfx") == b"FENSTER Giebel\nForm=Rundbogen\nRadius=50\n"
open(out, "wb").write(data)
PY
xmllint --noout "$work/Export.xml" || fail "xmllint refuses Export.xml"
python3 - "$work/Export.xml" <<'PY' || fail "document header"
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "KeltoDataExchange", root.tag
assert [c.tag for c in root] == ["XMLExportVersion", "KeltoVersion", "IKelto"], [c.tag for c in root]
assert [c.tag for c in root.find("XMLExportVersion")] == ["Version"]
version = root.find("KeltoVersion")
assert [c.tag for c in version] == ["Name", "Number", "HiWord", "LoWord"], [c.tag for c in version]
number = int(version.find("Number").text)
assert int(version.find("HiWord").text) == (number & 0xFFFFFFFF) >> 16
assert int(version.find("LoWord").text) == number & 0xFFFF
kelto = root.find("IKelto")
assert "ID" not in kelto.attrib
assert [b.get("ID") for b in kelto.findall("IBuilding")] == ["113", "120"]
assert kelto.find("IProject") is not None and len(kelto.findall("IDwelling")) == 2
PY

# The host ends while a run walks the project: the archive stays as it was, the dialog goes on.
before="$(md5sum < "$archive")"
script="$work/host-exit.script"
cat > "$script" <<SCRIPT
set 1004 $archive
click 1006
answer yes
event ProgramExit
state
click 1
SCRIPT
unset KELTO_PROJECT
KT_UI_SCRIPT="$script" "$build/bin/KtHxmExport/KtHxmExport" > "$work/host-exit.txt" 2>&1 || fail "host-exit run"
[ "$(md5sum < "$archive")" = "$before" ] || fail "the cancelled run changed the archive"
grep -q '^log: Analyse des Projekts wurde abgebrochen.$' "$work/host-exit.txt" || fail "no cancel line"
grep -q '^box: ok Kelto wurde beendet!' "$work/host-exit.txt" || fail "no box about the host's exit"
grep -q '^state: 1006 enabled visible' "$work/host-exit.txt" || fail "the export button is not usable"

# An export that fails (here: no host to connect to) fails the script and leaves the archive of
# the last export as it was.
before="$(md5sum < "$archive")"
mkdir -p "$work/no-host-registry"
if KS_COM_REGISTRY="$work/no-host-registry" "$export_sample" "$build" "$work" > "$work/no-host.txt" 2>&1; then
  fail "export-sample succeeded without exporting"
fi
grep -q '^archive: ' "$work/no-host.txt" && fail "export-sample names an archive it did not write"
[ -f "$archive" ] && [ "$(md5sum < "$archive")" = "$before" ] || fail "the failed export-sample lost the archive"

if [ "$failures" -ne 0 ]; then
  echo "--- transcript" >&2
  cat "$transcript" >&2
  exit 1
fi
echo "export of the sample checked: $archive"
