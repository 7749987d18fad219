#!/usr/bin/env python3
"""Checks the decrypted "Export.xml" of an export archive against the element order file and the
archive's entries:
  - every element with an entry in the order file has its listed children with parts left out,
    never reordered; for every kind listed below one element shows all of its list;
  - every reference ("...ReferenceID", the door's "Wall") names the "ID" of an element of its kind;
  - every non-empty "MacroName" + ".kfx" is an entry of the archive and every macro entry is named.
    check-export-document.py <Export.xml> <element-order.txt> <archive> [<entry> <content>] ...
(a content's "\n" stands for a line feed)
"""
import sys
import xml.etree.ElementTree as ET
import zipfile

# The kinds whose complete element the document must show.
COMPLETE = ["IStory", "IWall", "IVirtualWall", "IWallSegment", "ILambdaH", "IWallLayer", "IWindow",
            "IWindowConstruction", "TextureNames", "IDoor", "ExtendedData", "IHole", "ISupport", "IUnterUeberZug",
            "IPoint2D", "IContur", "IPolygon2D", "IRoom", "IFont",
            "ICeiling", "ICeilingOpening", "IAutoCeilingOpening", "IAutoCeiling", "Kantenobjekt",
            "IShape", "ILine", "ILabel", "ILabeling", "IObject3D", "BoundingBox", "ModelToGroupTransformation",
            "IMaterial", "IObjectConstructor", "IRoof", "IRoofWindow", "IGaube", "IRoofConstruction", "Flaeche",
            "Kante", "Seite", "Knick", "IStairCase", "IPolygonWendelConstruction", "IPlatform", "IPoly2DWithHoles", "ICut",
            "IDimension", "ITerrain", "IGlobalGeodeticPoints", "GeodeticPoint"]
# The kind that each reference names.
REFERENCES = {
    "BuildingReferenceID": "IBuilding", "StoryReferenceID": "IStory", "WallReferenceID": "IWall",
    "VirtualWallReferenceID": "IVirtualWall", "LeftSegmentReferenceID": "IWallSegment",
    "RightSegmentReferenceID": "IWallSegment", "WallSegmentReferenceID": "IWallSegment",
    "RoomReferenceID": "IRoom", "RoofReferenceID": "IRoof", "ObjectReferenceID": "IObject3D",
    "SupportReferenceID": "ISupport", "RoomReferenceID1": "IRoom", "RoomReferenceID2": "IRoom",
    "ParentObjectReferenceID": "IObject3D", "FrontWallReferenceID": "IWall", "LeftWallReferenceID": "IWall",
    "RightWallReferenceID": "IWall", "ObjectConstructorReferenceID": "IObjectConstructor",
}
# The story of a labeling, cut or dimension is written as "StoryReference" (elsewhere the name of a
# list entry).
STORY_REFERENCE_OWNERS = {"ILabeling", "ICut", "IDimension"}
# Kinds that the exporter does not write yet: references to them are checked once they are.
NOT_YET_WRITTEN = set()
# Roof areas have no element of their own: "RoofAreaReferenceID" is not checked.

failures = []


def fail(message):
    failures.append(message)


def read_order(path):
    order = {}
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        key, _, children = line.partition(":")
        order[key.strip()] = children.split()
    return order


def matches(pattern, names):
    """Whether names is pattern with parts left out: each entry matches once, a starred one any times."""
    at = 0
    for name in names:
        while at < len(pattern):
            entry = pattern[at]
            repeated = entry.endswith("*")
            if name in entry.rstrip("*").split("|"):
                if not repeated:
                    at += 1
                break
            at += 1
        else:
            return False
    return True


def walk(element, parent, visit):
    visit(element, parent)
    for child in element:
        walk(child, element, visit)


def main():
    document, order_file, archive = sys.argv[1:4]
    pairs = sys.argv[4:]
    expected_contents = dict(zip(pairs[0::2], pairs[1::2]))
    root = ET.parse(document).getroot()
    order = read_order(order_file)

    complete_seen = {kind: False for kind in COMPLETE}
    ids = {}
    references = []
    macro_names = []

    def visit(element, parent):
        key = f"{parent.tag}/{element.tag}" if parent is not None and f"{parent.tag}/{element.tag}" in order else element.tag
        if "ID" in element.attrib:
            ids.setdefault(element.tag, set()).add(element.get("ID"))
        if element.tag in REFERENCES:
            references.append((element.tag, REFERENCES[element.tag], element.text))
        if element.tag == "StoryReference" and parent is not None and parent.tag in STORY_REFERENCE_OWNERS:
            references.append(("StoryReference", "IStory", element.text))
        if element.tag == "Wall" and parent is not None and parent.tag == "IDoor":
            references.append(("Wall", "IWall", element.text))
        if element.tag == "MacroName" and element.text:
            macro_names.append(element.text)
        pattern = order.get(key)
        if pattern is None:
            return
        names = [child.tag for child in element]
        if not matches(pattern, names):
            fail(f"{key} ID={element.get('ID')}: children {names} are not in the order {pattern}")
        required = [entry for entry in pattern if not entry.endswith("*")]
        if key in complete_seen and all(entry in names for entry in required):
            complete_seen[key] = True

    walk(root, None, visit)
    for kind, seen in complete_seen.items():
        if not seen:
            fail(f"no {kind} shows all of its children")
    for name, kind, value in references:
        if kind in NOT_YET_WRITTEN and kind not in ids:
            continue
        if value not in ids.get(kind, set()):
            fail(f"{name} {value} names no {kind}")

    with zipfile.ZipFile(archive) as z:
        entries = [info.filename for info in z.infolist()]
        macro_entries = {entry for entry in entries if entry.startswith("MW ID=")}
        for name in macro_names:
            if name + ".kfx" not in entries:
                fail(f'"MacroName" {name} has no entry')
        for entry in macro_entries:
            if entry[: -len(".kfx")] not in macro_names:
                fail(f"the entry {entry} is named by no window")
        for entry, content in expected_contents.items():
            actual = z.read(entry).decode("utf-8")
            if actual != content.replace("\\n", "\n"):
                fail(f"{entry} holds {actual!r}")

    for message in failures:
        print("FAILED:", message, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
