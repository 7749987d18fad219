#!/usr/bin/env bash
# End to end: the scripted export of the bundled sample project (./export-sample), its transcript
# and its archive as unzip, 7z, Python's zipfile and xmllint see it; the same export with the
# 3D-objects box ticked; then a run that the host's exit cancels, which leaves the archive as it was.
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
# The runs of the program below hold their single-instance mark in a runtime folder of their own,
# so that an exporter that a user has open does not end them.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
transcript="$work/transcript.txt"
if ! "$export_sample" "$build" "$work" > "$transcript" 2> "$work/stderr.txt"; then
  cat "$work/stderr.txt" >&2
  fail "export-sample failed"
fi
archive="$work/Sample.hxm"
[ -f "$archive" ] || { cat "$transcript"; echo "FAILED: no archive" >&2; exit 1; }
password="$("$password_tool")"
[ "${#password}" -eq 99 ] || fail "the password has ${#password} characters"

# The statistics of the sample: every kind in the order of the log, the total last. The counts are
# asserted for the kinds whose model classes are built, with the numbers of objects the sample
# holds; add a kind here when its model class arrives.
expected_kinds="Geländebereiche Gebäude Geschosse Räume Wände Wandöffnungen Türen Fenster
Einrichtungsobjekte Decken Deckenöffnungen automatisch_erzeugten_Deckenplatten
Öffnungen_in_automatisch_erzeugten_Deckenplatten Stützen Unter-/Überzüge Podeste Schornsteine
Treppen Dächer Dachfenster Gauben Wohnungen"
declare -A built_counts=([Geländebereiche]=3 [Gebäude]=2 [Geschosse]=3 [Räume]=2 [Wände]=15 [Wandöffnungen]=2 [Türen]=3 [Fenster]=5
  [Einrichtungsobjekte]=3 [Decken]=1 [Deckenöffnungen]=1 ["automatisch erzeugten Deckenplatten"]=1
  ["Öffnungen in automatisch erzeugten Deckenplatten"]=1 [Stützen]=2 [Unter-/Überzüge]=2 [Podeste]=1 [Schornsteine]=1 [Treppen]=2 [Dächer]=1 [Dachfenster]=1
  [Gauben]=1 [Wohnungen]=2)
statistics="$(grep -E '^log: (Anzahl der|Gesamtanzahl der Objekte)' "$transcript")"
kinds="$(sed -n 's/^log: Anzahl der \(.*\): [0-9]*$/\1/p' <<< "$statistics" | tr ' ' '_' | tr '\n' ' ')"
[ "$kinds" = "$(echo $expected_kinds) " ] || fail "statistics kinds differ: $kinds"
sum=0
while IFS= read -r line; do
  kind="${line#log: Anzahl der }"; count="${kind##*: }"; kind="${kind%: *}"
  sum=$((sum + count))
  if [ -n "${built_counts[$kind]+set}" ] && [ "$count" != "${built_counts[$kind]}" ]; then
    fail "Anzahl der $kind: $count, the sample holds ${built_counts[$kind]}"
  fi
done < <(grep '^log: Anzahl der ' <<< "$statistics")
[ "$(tail -1 <<< "$statistics")" = "log: Gesamtanzahl der Objekte: $sum" ] ||
  fail "the total is not the sum of the kinds ($sum): $(tail -1 <<< "$statistics")"
# The sample holds every kind: none of the 22 statistics lines may count 0.
while IFS= read -r line; do
  fail "a kind of the sample is not counted: $line"
done < <(grep -E '^log: (Anzahl der .*|Gesamtanzahl der Objekte): 0$' <<< "$statistics")
# Every display name of the model has its success line, and no other name is exported.
display_names=(Gelände Höhenpunkte Gebäude Geschoss Raum Wand Fenster Tür Wandöffnung Decke "automatisch erzeugte Deckenplatte"
  Deckenöffnung Stütze Wandschicht Schornstein Wohnung Einrichtungsobjekt Podest Treppe Dach Dachfenster Gaube Schnitt
  Bemassung Shape Linie "Ebenes Polygon" Beschriftung)
for name in "${display_names[@]}"; do
  grep -qx "log: Exportiere $name - erfolgreich" "$transcript" || fail "no line: Exportiere $name - erfolgreich"
done
while IFS= read -r name; do
  # Not `printf | grep -q`: under pipefail the printf that grep stops reading fails the test.
  grep -qxF -- "$name" <<< "$(printf '%s\n' "${display_names[@]}")" || fail "an exported name the check does not know: $name"
done < <(sed -n 's/^log: Exportiere \(.*\) - [a-z]*$/\1/p' "$transcript" | sort -u)
grep -q 'abgebrochen' "$transcript" && fail "a cancelled step: $(grep 'abgebrochen' "$transcript")"
# One object of the sample fails: the wall whose position the host cannot give.
failed="$(grep -- '- fehlgeschlagen$' "$transcript")"
[ "$failed" = "log: Exportiere Wand - fehlgeschlagen" ] || fail "failed objects differ: $failed"
[ "$(grep '^log: ' "$transcript" | tail -1)" = "log: Datenexport erfolgreich fertiggestellt." ] ||
  fail "the log does not end with the success line"

# Entries: the macro entries, "Export.xml" last.
entries="$(unzip -Z1 "$archive")"
[ "$entries" = "MW ID=301.kfx
MW ID=304.kfx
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
# The wall that failed keeps its properties before "PosX1" and still has its segment.
wall = [w for w in root.iter("IWall") if w.get("ID") == "105"][0]
names = [c.tag for c in wall]
# Of the story's ceiling openings only the one inside the generated slab stands under it; the one
# outside it and the one without outline do not.
slab = root.find(".//IStory/IAutoCeiling")
assert [o.get("ID") for o in slab.iter("IAutoCeilingOpening")] == ["621"], ET.tostring(slab)
assert [o.get("ID") for o in root.iter("ICeilingOpening")] == ["611"]
# The plan drawing objects of the first story in their order: an object answering two interfaces
# is the first of them, one answering none is left out; labelings stand under the story they name.
story = [s for s in root.iter("IStory") if s.get("ID") == "106"][0]
drawing = [c.tag for c in story if c.tag in ("IShape", "ILine", "IPolygon2D", "ILabel")]
assert drawing == ["IShape", "ILine", "ILine", "IPolygon2D", "ILabel", "ILabel"], drawing
labels = story.findall("ILabel")
assert labels[0][-1].tag == "IFont" and labels[1].find("IFont") is None
assert [l.get("ID") for l in root.iter("ILabeling")] == ["1301", "1302"]
# The 3D objects of the first story and the group's member; a matrix of 12 values and a bounding
# box the host does not give are left out. The constructors stand under "ObjectConstructors".
objects = {o.get("ID"): o for o in root.iter("IObject3D")}
assert sorted(objects) == ["511", "512", "513"], sorted(objects)
assert [c.get("ID") for c in objects["513"].findall("IObject3D")] == ["512"]
assert objects["512"].find("BoundingBox") is None and objects["512"].find("ModelToWorldTransformation") is None
assert [c.tag for c in objects["512"].find("Extend")] == ["dx", "dy", "dz"]
# The roof construction: face 1 with two edges (the first start point unreadable), face 2 without
# edges; the heights from the edge points read; side 1 with a kink, side 2 without contour point.
construction = root.find(".//IRoof/IRoofConstruction")
faces = construction.find("Flaechen").findall("Flaeche")
assert [f.find("AnzahlKanten").text for f in faces] == ["2", "0"] and faces[1].find("Kanten") is None
first_edge = faces[0].find("Kanten").find("Kante")
assert [c.tag for c in first_edge] == ["KantenNummer", "DachkantenNachbarFlaechenIndex", "PunktEndeX", "PunktEndeY",
                                       "PunktEndeZ"], [c.tag for c in first_edge]
assert construction.find("FirstHoeheAbsolut").text == "520.000000", construction.find("FirstHoeheAbsolut").text
assert construction.find("MinTraufHoeheAbsolut").text == "300.000000", construction.find("MinTraufHoeheAbsolut").text
sides = construction.find("Seiten").findall("Seite")
assert [len(s.find("Knicke")) for s in sides] == [1, 0] and sides[1].find("KonturPunktX") is None
roof = root.find(".//IRoof")
assert roof.find("TotalSummeOrtgangLaenge").text == roof.find("TotalSummePultDachLaenge").text
# The landing's outline with its second hole (the first is null); staircases with and without
# construction.
landing = root.find(".//IPlatform")
assert [c.tag for c in landing.find("IPoly2DWithHoles")] == ["NumberOfHoles", "OuterContour", "Hole"]
stairs = root.findall(".//IStairCase")
assert [s.find("IPolygonWendelConstruction") is not None for s in stairs] == [True, False]
assert stairs[1].find("TextureNameList") is not None and len(stairs[1].find("TextureNameList")) == 0
# Dimension lines and cuts stand under the story they name; one without story nowhere.
assert [d.get("ID") for d in root.iter("IDimension")] == ["1501", "1502"]
assert [c.get("ID") for c in story.findall("ICut")] == ["1601", "1602"] and story.findall("ICut")[1].find("StartX") is None
# The root's children: project, terrain, geodetic points, terrains, buildings, dwellings,
# constructors; the sub-terrain inside its terrain.
# ("ObjectConstructors" is made with the root's element; the constructors fill it last).
order = [c.tag for c in kelto if c.tag in ("IProject", "ITerrain", "IGlobalGeodeticPoints", "IBuilding", "IDwelling")]
assert order == ["IProject", "ITerrain", "IGlobalGeodeticPoints", "ITerrain", "IBuilding", "IBuilding", "IDwelling",
                 "IDwelling"], order
assert [t.get("ID") for t in kelto.find("ITerrain").findall("ITerrain")] == ["1702"]
constructors = kelto.find("ObjectConstructors")
assert [c.get("ID") for c in constructors] == ["501", "502", "503", "504"], [c.get("ID") for c in constructors]
edges = slab.findall("Kantenobjekt")
assert [[c.tag for c in e] for e in edges] == [["ID", "Anfangspunkt", "Endpunkt"]] * 3 + [["ID"], ["Anfangspunkt", "Endpunkt"]], \
    [[c.tag for c in e] for e in edges]
assert names[names.index("KomplettWeggeschnitten") + 1:] == ["IDoor", "IWallSegment", "IWallLayer", "IWallLayer",
                                                             "IWallLayer"], names
PY
# The order of every element's children, the complete element of each kind, the references and
# the macro entries; the macro given as character codes "A#B" becomes two lines.
tests="$(dirname "$0")"
python3 "$tests/check-export-document.py" "$work/Export.xml" "$tests/data/element-order.txt" "$archive" \
  "MW ID=304.kfx" 'A\nB' || fail "the document of the sample"

# The sample as hosts of version 6.9 and 7.0 (no wall layers, neither "AnzahlWandschichten" nor
# "Vorlagenbezeichnung"; the rooms' DIN 277 areas from 7.0 on) and 8.0 (all; the failing wall stops
# before its count); and as a host of 8.1 whose main terrain is null or not given at all: no
# geodetic points (they need the main terrain), only the terrain of the collection, and the export
# still succeeds.
for fixture_name in 6.9 7.0 8.0 8.1-null-terrain 8.1-no-terrain; do
  version="${fixture_name%%-*}"
  fixture="$work/sample-$fixture_name.json"
  python3 - "$(dirname "$(readlink -f "$export_sample")")/hostsim/projects/sample.json" "$fixture" "$fixture_name" <<'PY'
import json, sys
project = json.load(open(sys.argv[1], encoding="utf-8"))
version, _, terrain = sys.argv[3].partition("-")
major, minor = (int(part) for part in version.split("."))
application = project["objects"][project["application"]]
application["ProgramVersion"] = (major << 16) | minor
if terrain == "null-terrain":
    application["Terrain"] = None
elif terrain == "no-terrain":
    del application["Terrain"]
json.dump(project, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False, indent=1)
PY
  cat > "$work/fixture.script" <<SCRIPT
set 1004 $work/sample-$fixture_name.hxm
click 1006
click 1
SCRIPT
  fixture_log="$work/fixture-$fixture_name.txt"
  KELTO_PROJECT="$fixture" KT_UI_SCRIPT="$work/fixture.script" "$build/bin/KtHxmExport/KtHxmExport" > "$fixture_log" 2>&1
  grep -qx 'log: Datenexport erfolgreich fertiggestellt.' "$fixture_log" || fail "host $fixture_name: the export failed"
  grep -q 'abgebrochen' "$fixture_log" && fail "host $fixture_name: $(grep 'abgebrochen' "$fixture_log")"
  [ "$(grep -- '- fehlgeschlagen$' "$fixture_log")" = "log: Exportiere Wand - fehlgeschlagen" ] ||
    fail "host $fixture_name: failed objects differ: $(grep -- '- fehlgeschlagen$' "$fixture_log")"
  xml="$work/sample-$fixture_name.xml"
  unzip -p -P "$password" "$work/sample-$fixture_name.hxm" Export.xml > "$xml" 2>/dev/null ||
    { fail "no archive for host $fixture_name"; continue; }
  geodetic="$(grep -c "<IGlobalGeodeticPoints[>/ ]" "$xml")"
  terrains="$(grep -o '<ITerrain ID="[0-9]*"' "$xml" | tr -dc '0-9\n' | tr '\n' ' ')"
  case "$fixture_name" in
    8.0) expected="1 1701 1702 1703 " ;;
    8.1-*) expected="0 1703 " ;;
    *) expected="0 1701 1702 1703 " ;;
  esac
  [ "$geodetic $terrains" = "$expected" ] || fail "host $fixture_name: geodetic points and terrains: $geodetic $terrains"
  if [ "$fixture_name" != "${fixture_name#8.1-}" ]; then
    grep -qx 'log: Anzahl der Geländebereiche: 1' "$fixture_log" ||
      fail "host $fixture_name: $(grep 'Anzahl der Geländebereiche' "$fixture_log")"
  fi
  counts="$(for name in IWallLayer AnzahlWandschichten Vorlagenbezeichnung DIN277NGFLEQ150 DIN277NGFLEQ150FORMEL; do
    grep -c "<$name[>/]" "$xml"; done | tr '\n' ' ')"
  case "$version" in
    8.*) expected="45 14 14 2 2 " ;;
    7.0) expected="0 0 0 2 2 " ;;
    *) expected="0 0 0 0 0 " ;;
  esac
  [ "$counts" = "$expected" ] || fail "host $fixture_name: layers, counts, template names and DIN 277 areas: $counts"
done

# With the 3D-objects box ticked the archive starts with the sample's object files (it brings them
# along), each under its full path without the leading '/', in the order of the log.
archive3d="$work/Sample-3D.hxm"
script="$work/objects.script"
cat > "$script" <<SCRIPT
set 1004 $archive3d
check 1016 on
click 1006
click 1
SCRIPT
unset KELTO_PROJECT
KT_UI_SCRIPT="$script" "$build/bin/KtHxmExport/KtHxmExport" > "$work/objects.txt" 2>&1 || fail "3D-objects run"
grep -qx 'log: Datenexport erfolgreich fertiggestellt.' "$work/objects.txt" || fail "the 3D-objects export failed"
object_files="$(sed -n '/^log: Speichere Q3X-Objekte:$/,/^log: Speichere Exportdatei/p' "$work/objects.txt" |
  sed -n 's|^log: \(/.*\)$|\1|p')"
[ "$(wc -l <<< "$object_files")" -eq 2 ] || fail "object files in the log: $object_files"
expected_entries="$(sed 's|^/||' <<< "$object_files")
MW ID=301.kfx
MW ID=304.kfx
MW ID=303.kfx
Export.xml"
entries3d="$(unzip -Z1 "$archive3d")"
[ "$entries3d" = "$expected_entries" ] || fail "entries with the 3D objects differ: $entries3d"
while IFS= read -r file; do
  case "$file" in */hostsim-projects/objekte/*.q3x) ;; *) fail "not a file of the sample: $file" ;; esac
  unzip -p "$archive3d" "${file#/}" | cmp -s - "$file" || fail "the entry of $file differs from the file"
done <<< "$object_files"
unzip -t -P "$password" "$archive3d" > "$work/unzip-t3d.txt" 2>&1 || fail "unzip -t of the 3D archive: $(cat "$work/unzip-t3d.txt")"

# The host ends while a run walks the project: the archive stays as it was, the dialog goes on
# without export (that takes a restart), the file name stays as typed, and the program's exit
# code says that its export was not written.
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
KT_UI_SCRIPT="$script" "$build/bin/KtHxmExport/KtHxmExport" > "$work/host-exit.txt" 2>&1 &&
  fail "the host-exit run ended with 0 though it wrote no archive"
grep -q '^KtHxmExport: the last export did not write its archive' "$work/host-exit.txt" ||
  fail "the host-exit run does not say why it failed"
[ "$(md5sum < "$archive")" = "$before" ] || fail "the cancelled run changed the archive"
grep -q '^log: Analyse des Projekts wurde abgebrochen.$' "$work/host-exit.txt" || fail "no cancel line"
grep -q '^box: ok Kelto wurde beendet!' "$work/host-exit.txt" || fail "no box about the host's exit"
grep -q '^state: 1006 disabled visible' "$work/host-exit.txt" || fail "export is offered after the host's exit"
grep -qx "state: 1004 enabled visible $archive" "$work/host-exit.txt" || fail "the typed file name was replaced"

# An export that fails (here: no host to connect to) fails the script and leaves the archive of
# the last export as it was.
before="$(md5sum < "$archive")"
mkdir -p "$work/no-host-registry"
if KS_COM_REGISTRY="$work/no-host-registry" "$export_sample" "$build" "$work" > "$work/no-host.txt" 2>&1; then
  fail "export-sample succeeded without exporting"
fi
grep -q '^archive: ' "$work/no-host.txt" && fail "export-sample names an archive it did not write"
[ -f "$archive" ] && [ "$(md5sum < "$archive")" = "$before" ] || fail "the failed export-sample lost the archive"

# export-sample reports an archive only when this run wrote it: a program that says it exported
# but wrote nothing (here: a stand-in of the exporter) fails the script, also beside an archive of
# an earlier run.
fake="$work/fake-build"
mkdir -p "$fake/bin/KtHxmExport"
printf '#!/bin/sh\necho "log: Datenexport erfolgreich fertiggestellt."\n' > "$fake/bin/KtHxmExport/KtHxmExport"
chmod 755 "$fake/bin/KtHxmExport/KtHxmExport"
for earlier in none old; do
  rm -f "$work/fake-out/Sample.hxm"
  mkdir -p "$work/fake-out"
  [ "$earlier" = old ] && echo "an archive of an earlier run" > "$work/fake-out/Sample.hxm"
  if "$export_sample" "$fake" "$work/fake-out" > "$work/fake.txt" 2>&1; then
    fail "export-sample succeeded without an archive of its run (earlier archive: $earlier)"
  fi
  grep -q '^archive: ' "$work/fake.txt" && fail "export-sample names an archive that its run did not write ($earlier)"
done

# Root exports into a folder of a second user (nobody), who put links to root's private files at
# the names that the script and its transcript had there, and a named pipe beside them: none of
# root's files changes. Then the user puts a link to root's archive at the archive's name: the
# export fails, the script says so, and root's file stays as it was.
if [ "$(id -u)" -eq 0 ]; then
  nobody_uid="$(id -u nobody)"
  nobody_gid="$(id -g nobody)"
  as_nobody() { setpriv --reuid="$nobody_uid" --regid="$nobody_gid" --clear-groups -- "$@"; }
  private="$work/root-only"
  shared="$work/shared"
  mkdir -m 700 "$private"
  for victim in victim1 victim2 victim3.hxm; do
    echo "ROOT-ONLY-SECRET $victim" > "$private/$victim"
    chmod 600 "$private/$victim"
  done
  chmod 711 "$private"
  mkdir -m 755 "$shared"
  chown "$nobody_uid:$nobody_gid" "$shared"
  as_nobody ln -s "$private/victim1" "$shared/export-sample.script"
  as_nobody ln -s "$private/victim2" "$shared/export-sample.log"
  as_nobody mkfifo "$shared/export-sample.fifo"
  snapshot() { (cd "$private" && md5sum victim1 victim2 victim3.hxm && stat -c '%n %a %u' victim1 victim2 victim3.hxm); }
  before="$(snapshot)"
  if ! "$export_sample" "$build" "$shared" > "$work/shared.txt" 2>&1; then
    fail "export-sample into the second user's folder failed: $(tail -3 "$work/shared.txt")"
  fi
  grep -qx "archive: $shared/Sample.hxm" "$work/shared.txt" || fail "no archive reported for the second user's folder"
  [ "$(stat -c %u "$shared/Sample.hxm" 2>/dev/null)" = 0 ] || fail "the archive in the second user's folder is not root's"
  as_nobody rm -f "$shared/Sample.hxm"
  as_nobody ln -s "$private/victim3.hxm" "$shared/Sample.hxm"
  if "$export_sample" "$build" "$shared" > "$work/shared-link.txt" 2>&1; then
    fail "export-sample wrote through the second user's link at the archive's name"
  fi
  grep -q '^archive: ' "$work/shared-link.txt" && fail "export-sample names an archive behind the second user's link"
  [ "$(snapshot)" = "$before" ] || fail "root's private files changed: $(snapshot)"
  [ -L "$shared/export-sample.script" ] && [ -L "$shared/export-sample.log" ] || fail "the second user's links were replaced"
else
  echo "skipped: the export into a second user's folder needs root (the second user is nobody)" >&2
fi

if [ "$failures" -ne 0 ]; then
  echo "--- transcript" >&2
  cat "$transcript" >&2
  exit 1
fi
echo "export of the sample checked: $archive"
