// Host member tables: the application object and the host collections.
#include "KtHxmExport/host/tables/HostTableParts.h"

namespace host {
namespace {

// Describes the automation members that the host's application object and its collections offer,
// as constant rows that are searched by name or by DISPID and kind. A row joins the DISPID, the
// call kind, the result type and shape, the argument types and a note on where the value goes. A
// connection registers first, through RegisterClientEx or, if that fails, RegisterClient, and
// calls Logoff when it closes; project, buildings and other collections are reached from the same
// object. Rows such as Dwellings (235) are methods although they take no arguments, so a search
// for 235 as Get finds nothing.
constexpr HostMember kIKelto[] = {
    {"AvailableWindows", 7, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"AvailableWindows\""},
    {"State", 8, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"State\""},
    {"Mode", 9, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Mode\""},
    {"AllFloorsVisible", 10, MemberKind::Get, vt::BOOL, ResultShape::Plain, nullptr, 0, {},
     "written as \"AllFloorsVisible\""},
    {"ConstructedWindows", 11, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"ConstructedWindows\""},
    {"ActiveProject", 15, MemberKind::Get, vt::DISPATCH, ResultShape::Object, "IProject", 0, {},
     "the project (`IProject`): when valid, the first child of the root, a `CKtProject`; also tested to tell whether a project is loaded, and read for the project's `Name`"},
    {"AvailableDoors", 16, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"AvailableDoors\""},
    {"AvailableStaircases", 17, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"AvailableStaircases\""},
    {"Buildings", 21, MemberKind::Get, vt::DISPATCH, ResultShape::Collection, "IBuilding", 0, {},
     "collection of `IBuilding`: one `CKtBuilding` per item; also walked for the 3D-object files and the window macro texts of the archive"},
    {"Terrains", 22, MemberKind::Get, vt::DISPATCH, ResultShape::Collection, "ITerrain", 0, {},
     "collection of `ITerrain`: one `CKtTerrain` per item"},
    {"Dimensions", 24, MemberKind::Get, vt::DISPATCH, ResultShape::Collection, "IDimension", 0, {},
     "collection of `IDimension`, read by `CKtStory` through the application proxy: a `CKtDimension` for each item that belongs to that story"},
    {"Labelings", 25, MemberKind::Get, vt::DISPATCH, ResultShape::Collection, "ILabeling", 0, {},
     "collection of `ILabeling`, read by `CKtStory` likewise: a `CKtLabeling` for each item of that story"},
    {"Terrain", 26, MemberKind::Get, vt::DISPATCH, ResultShape::Object, "ITerrain", 0, {},
     "the project's terrain (`ITerrain`): when valid, one `CKtTerrain`, and only then the geodetic points"},
    {"MultiUserMode", 27, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"MultiUserMode\""},
    {"ObjectConstructors", 31, MemberKind::Get, vt::DISPATCH, ResultShape::Collection, "IObjectConstructor", 0, {},
     "collection of `IObjectConstructor`: one `CKtObjectConstructor` per item, written under the root's \"ObjectConstructors\" element"},
    {"KeltoDirectory", 32, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"KeltoDirectory\""},
    {"Cuts", 34, MemberKind::Get, vt::DISPATCH, ResultShape::Collection, "ICut", 0, {},
     "collection of `ICut`, read by `CKtStory` likewise: a `CKtCut` for each item of that story"},
    {"Logoff", 35, MemberKind::Method, vt::Void, ResultShape::Plain, nullptr, 0, {},
     "called when the connection is closed"},
    {"RegisterClient", 39, MemberKind::Method, vt::BOOL, ResultShape::Plain, nullptr, 2, {vt::I4, vt::Text},
     "client registration with 0 and the program's application name, used when `RegisterClientEx` fails"},
    {"AvailableRoofWindows", 131, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"AvailableRoofWindows\""},
    {"ConstructedRoofWindows", 132, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"ConstructedRoofWindows\""},
    {"AvailableWalls", 134, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"AvailableWalls\""},
    {"AvailableChimneys", 135, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"AvailableChimneys\""},
    {"AvailableSupports", 137, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"AvailableSupports\""},
    {"WindowTypeName", 139, MemberKind::Method, vt::BSTR, ResultShape::Plain, nullptr, 1, {vt::I4},
     "the name of a window type, read by `CKtWindow` with the window's \"Type\" value and written as its \"Name\""},
    {"DoorTypeName", 140, MemberKind::Method, vt::BSTR, ResultShape::Plain, nullptr, 1, {vt::I4},
     "the name of a door type, read by `CKtDoor` with the door's \"Type\" value and written as its \"Name\""},
    {"AvailableGauben", 144, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"AvailableGauben\""},
    {"ProgramName", 148, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"ProgramName\"; also the host name of the connection and the \"Name\" under \"KeltoVersion\""},
    {"ProgramVersion", 149, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"ProgramVersion\"; the host version, major version in the high 16 bits and minor version in the low 16 bits, kept by the connection and written under \"KeltoVersion\""},
    {"ProgramTypeID", 150, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"ProgramTypeID\""},
    {"ProgramProperties", 151, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"ProgramProperties\""},
    {"AvailablePfostenObjects", 171, MemberKind::Method, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"AvailablePfostenObjects\""},
    {"AvailableExternalViews", 184, MemberKind::Method, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"AvailableExternalViews\""},
    {"ActiveExternalViews", 185, MemberKind::Method, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"ActiveExternalViews\""},
    {"Dwellings", 235, MemberKind::Method, vt::DISPATCH, ResultShape::Collection, "IDwelling", 0, {},
     "collection of `IDwelling`: one `CKtDwelling` per item"},
    {"GeodeticPoints", 302, MemberKind::Method, vt::VARIANT, ResultShape::NumberArray, nullptr, 0, {},
     "the project's geodetic points, a two-dimensional array of `R4`, read by `CKtGlobalGeodeticPoints` when the host version is at least 8.0"},
    {"RegisterClientEx", 303, MemberKind::Method, vt::BOOL, ResultShape::Plain, nullptr, 3, {vt::I4, vt::Text, vt::Text},
     "client registration with 0, the program's application name and the program's client identifier; tried first"},
};

// Item names no interface because it serves collections of different types: the item type stands
// in the row that returned the collection, such as IBuilding for Buildings. Indexes start at 1, so
// a Count of 3 means Item(1), Item(2) and Item(3); a loop from 0 to 2 would ask for an index
// outside the range and miss the last item. Count is read again before every item, so a walk
// follows a collection that grows or shrinks meanwhile. An item without interface is skipped and
// does not end the walk.
constexpr HostMember kIObjectCollection[] = {
    {"Item", 0, MemberKind::Method, vt::DISPATCH, ResultShape::AnyObject, nullptr, 1, {vt::I4},
     "the item at a 1-based index; an item without interface is skipped"},
    {"Count", 1, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "number of items, read again before every item of a walk"},
};

// Binds each interface name to its member rows and its identifier string. A table becomes
// reachable through the look-ups only by an entry here, so a new array without one stays unseen.
// Names that the rows use for their results, such as IBuilding or ITerrain, have no entry in this
// group; a search for them has to go through the merged list of HostInterfaces().
constexpr HostInterface kInterfaces[] = {
    {"IKelto", kIKelto, "{1AED72C6-5ED2-52F2-BFE0-6DB7E7DFD192}"},
    {"IObjectCollection", kIObjectCollection, "{FC5C80D5-2E90-5139-BC76-8EBD589B9F19}"},
};

} // namespace

// Hands out a view, not a copy: the table has static storage, so the span stays valid for the
// whole run. The table sits in an unnamed namespace, which lets each group use the name
// kInterfaces without a clash. CollectInterfaces() puts the group functions in one braced list, so
// their signatures must stay identical or that list no longer compiles.
std::span<const HostInterface> ApplicationInterfaces() { return kInterfaces; }

} // namespace host
