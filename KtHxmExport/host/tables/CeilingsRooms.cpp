// Host member tables: ceilings, ceiling openings, chimneys, rooms and 2D polygons with their points.
#include "KtHxmExport/host/tables/HostTableParts.h"

namespace host {
namespace {

// Gives the automation members through which ceilings, chimneys, rooms and outlines are read. Rows
// link to other tables by interface name: a ceiling leads through Openings to IAutoCeilingOpening,
// both lead through Polygon to IPolygon2D, and its Points lead to IPoint2D. Chimneys and rooms
// refer to their story by ID instead of holding it. DISPIDs count per interface, so ID is 6 for a
// ceiling, 3 for an opening, 12 for a chimney and 26 for a room; a number from one table must not
// be used with another.
constexpr HostMember kICeiling[] = {
    {"LowerSurfaceTexture", 2, MemberKind::Get, vt::DISPATCH, ResultShape::Object, "ITexture", 0, {},
     "texture sub-object under \"LowerSurfaceTexture\""},
    {"UpperSurfaceTexture", 3, MemberKind::Get, vt::DISPATCH, ResultShape::Object, "ITexture", 0, {},
     "texture sub-object under \"UpperSurfaceTexture\""},
    {"EdgeTexture", 4, MemberKind::Get, vt::DISPATCH, ResultShape::Object, "ITexture", 0, {},
     "texture sub-object under \"EdgeTexture\""},
    {"Polygon", 5, MemberKind::Get, vt::DISPATCH, ResultShape::Object, "IPolygon2D", 0, {},
     "polygon sub-object under \"Polygon\""},
    {"ID", 6, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "the \"ID\" attribute of \"ICeiling\""},
    {"Openings", 9, MemberKind::Get, vt::DISPATCH, ResultShape::Collection, "IAutoCeilingOpening", 0, {},
     "collection of `IAutoCeilingOpening`: one `CKtCeilingOpening` (not automatic) per item, the ceiling's children; `CKtAutoCeiling` also gathers their `ID`s"},
};

// Both rows have two uses. The polygon is written as a sub-object and its points are read for the
// overlap test, while ID is written and also gathered by CKtAutoCeiling, so a changed DISPID or
// type here reaches both. Polygon is 2 here but 5 in ICeiling.
constexpr HostMember kIAutoCeilingOpening[] = {
    {"Polygon", 2, MemberKind::Get, vt::DISPATCH, ResultShape::Object, "IPolygon2D", 0, {},
     "polygon sub-object under \"OpeningPolygon\"; its `Points` also give the opening's outline for the overlap test"},
    {"ID", 3, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "the \"ID\" attribute of the opening's element; gathered by `CKtAutoCeiling`"},
};

// GetPosition delivers two values through by-reference R4 arguments, and its BOOL result tells
// whether they count. Both variables start at 0, but a zero result leaves PosX and PosY out
// altogether, so a missing position differs in the output from a chimney at 0, 0. The test is for
// non-zero because automation's true is -1, not 1. Without a valid story, StoryReferenceID is
// absent rather than 0.
constexpr HostMember kIChimney[] = {
    {"Type", 2, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Type\""},
    {"Thickness", 3, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Thickness\""},
    {"Width", 4, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Width\""},
    {"Height", 5, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Height\""},
    {"Angle", 6, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Angle\""},
    {"ToCeiling", 7, MemberKind::Get, vt::BOOL, ResultShape::Plain, nullptr, 0, {},
     "written as \"ToCeiling\""},
    {"Texture", 8, MemberKind::Get, vt::DISPATCH, ResultShape::Object, "ITexture", 0, {},
     "texture sub-object under \"Texture\""},
    {"Story", 9, MemberKind::Get, vt::DISPATCH, ResultShape::Object, "IStory", 0, {},
     "when valid, its `ID` (`IStory`) is written as \"StoryReferenceID\""},
    {"Remark", 11, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"Remark\""},
    {"ID", 12, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "the \"ID\" attribute of \"IChimney\""},
    {"GetPosition", 15, MemberKind::Method, vt::BOOL, ResultShape::Plain, nullptr, 2, {vt::R4 | vt::ByRef, vt::R4 | vt::ByRef},
     "both set to 0 first; when the result is non-zero, the first is written as \"PosX\" and the second as \"PosY\""},
};

// Some values need more than one plain read. SchwerpunktX and SchwerpunktY are computed from the
// wall segments of those contours in Conturs whose Room has this room's ID. GetHatch returns
// nothing to test, so its two variables are set to 0 beforehand. Objects answers with an array, so
// the Item and Count walk does not apply to it. The DIN277NGFLEQ150 rows need host version 7.0,
// packed as 7 * 65536 = 458752; a 6.5 host gives 393221 and both are left out. Look-ups respect
// case: NettoGrundflaechenformel, but NettoDeckenflaechenFormel.
constexpr HostMember kIRoom[] = {
    {"Name", 1, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"Name\""},
    {"Flags", 3, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Flags\""},
    {"Font", 4, MemberKind::Get, vt::VARIANT, ResultShape::AnyObject, "IFont", 0, {},
     "the room's font object: when it answers the standard OLE font interface, the font writer writes an \"IFont\" element directly under \"IRoom\", after all other properties"},
    {"Angle", 5, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Angle\""},
    {"Story", 6, MemberKind::Get, vt::DISPATCH, ResultShape::Object, "IStory", 0, {},
     "when valid, its `ID` (`IStory`) is written as \"StoryReferenceID\""},
    {"Conturs", 7, MemberKind::Get, vt::DISPATCH, ResultShape::Collection, "IContur", 0, {},
     "collection of `IContur`, searched by `CKtRoom` for the contours whose `Room` has this room's `ID`; from their wall segments it computes the values written as \"SchwerpunktX\" and \"SchwerpunktY\", which are left out when no value results"},
    {"NettoGrundflaeche", 8, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"NettoGrundflaeche\""},
    {"NettoGrundflaechenformel", 9, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"NettoGrundflaechenformel\""},
    {"NettoDeckenflaeche", 10, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"NettoDeckenflaeche\""},
    {"NettoDeckenflaechenFormel", 11, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"NettoDeckenflaechenFormel\""},
    {"Volumen", 12, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Volumen\""},
    {"VolumenFormel", 13, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"VolumenFormel\""},
    {"Bodenflaeche", 14, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Bodenflaeche\""},
    {"BodenflaechenFormel", 15, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"BodenflaechenFormel\""},
    {"Deckenflaeche", 16, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Deckenflaeche\""},
    {"DeckenflaechenFormel", 17, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"DeckenflaechenFormel\""},
    {"Supports", 18, MemberKind::Get, vt::DISPATCH, ResultShape::Collection, "ISupport", 0, {},
     "collection of `ISupport`: when valid, \"SupportReferenceIDs\", and under it per valid item an element \"SupportReference\" holding \"SupportReferenceID\" (the support's ID)"},
    {"Remark", 20, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"Remark\""},
    {"Ordnungszahl", 21, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"Ordnungszahl\""},
    {"Nutzflachenart", 22, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"Nutzflachenart\""},
    {"Umschliessungsart", 23, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"Umschliessungsart\""},
    {"PlasterThickness", 24, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"PlasterThickness\""},
    {"PlasterName", 25, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"PlasterName\""},
    {"ID", 26, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "the \"ID\" attribute of \"IRoom\"; written by other classes as \"RoomReferenceID\" (contour, wall segment, and inside each \"RoomReference\" of a dwelling) and as \"RoomReferenceID1\" and \"RoomReferenceID2\" (3D object)"},
    {"FloorTexture", 30, MemberKind::Get, vt::DISPATCH, ResultShape::Object, "ITexture", 0, {},
     "texture sub-object under \"FloorTexture\""},
    {"CeilingTexture", 31, MemberKind::Get, vt::DISPATCH, ResultShape::Object, "ITexture", 0, {},
     "texture sub-object under \"CeilingTexture\""},
    {"RoofAreas", 32, MemberKind::Get, vt::DISPATCH, ResultShape::Collection, "IRoofArea", 0, {},
     "collection of roof areas: when valid, \"RoofAreaReferenceIDs\", and under it per valid item an element \"RoofAreaReference\" holding \"RoofAreaReferenceID\" (the roof area's ID)"},
    {"GetHatch", 34, MemberKind::Method, vt::Void, ResultShape::Plain, nullptr, 2, {vt::I4 | vt::ByRef, vt::I4 | vt::ByRef},
     "both set to 0 first; the first written as \"HatchStyle\", the second as \"HatchColor\""},
    {"Objects", 35, MemberKind::Method, vt::VARIANT, ResultShape::ObjectArray, "IObject3D", 0, {},
     "array of the 3D objects in the room: \"ObjectReferenceIDs\" with one \"ObjectReference\" per object"},
    {"IIBvArea", 36, MemberKind::Method, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"IIBvArea\""},
    {"IIBvAreaFormula", 37, MemberKind::Method, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"IIBvAreaFormula\""},
    {"Nutzungsart", 38, MemberKind::Method, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Nutzungsart\""},
    {"DIN277NGFLEQ150", 43, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "only when the host version is at least 7.0: written as \"DIN277NGFLEQ150\""},
    {"DIN277NGFLEQ150FORMEL", 44, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "only when the host version is at least 7.0: written as \"DIN277NGFLEQ150FORMEL\""},
};

// The outline itself comes from Points, where an item that is not valid is left out: five items
// with one such point give four IPoint2D sub-objects. Names shared with IShape have other DISPIDs
// there, so rows cannot be copied across: BackColor is 18 here and 19 there, BorderWidth 22 here
// and 23 there.
constexpr HostMember kIPolygon2D[] = {
    {"BackColor", 18, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"BackColor\""},
    {"BackStyle", 19, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"BackStyle\""},
    {"BorderColor", 20, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"BorderColor\""},
    {"BorderStyle", 21, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"BorderStyle\""},
    {"BorderWidth", 22, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"BorderWidth\""},
    {"Closed", 23, MemberKind::Get, vt::BOOL, ResultShape::Plain, nullptr, 0, {},
     "written as \"Closed\""},
    {"DrawMode", 24, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"DrawMode\""},
    {"FillColor", 25, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"FillColor\""},
    {"FillStyle", 26, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"FillStyle\""},
    {"Points", 27, MemberKind::Get, vt::DISPATCH, ResultShape::Collection, "IPoint2D", 0, {},
     "collection of `IPoint2D`: when valid, \"Points\", and under it one `IPoint2D` sub-object (`CKtPoint2D`) per valid point; also read for the outline of an opening"},
};

// Coordinates are single-precision floats, so a vertex carries about seven significant decimal
// digits. The names are lower case and look-ups respect case: a search for "X" returns nullptr.
// The same two rows serve the points of polygons, outer contours and holes.
constexpr HostMember kIPoint2D[] = {
    {"x", 1, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"x\"; also a vertex's x of an opening outline"},
    {"y", 2, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"y\"; also a vertex's y of an opening outline"},
};

// Hole is a method with an index, and each of its results is itself a collection of points. With
// NumberOfHoles at 2 the loop calls Hole(1) and Hole(2); with 0 it makes no call. The bound is
// read again before every call, so a number that drops meanwhile ends the loop early. A result
// that is not valid adds no "Hole" element, so the written NumberOfHoles can exceed the number of
// those elements.
constexpr HostMember kIPoly2DWithHoles[] = {
    {"Hole", 0, MemberKind::Method, vt::DISPATCH, ResultShape::Collection, "IPoint2D", 1, {vt::I4},
     "called with 1 up to `NumberOfHoles` (read again before every call); each valid result is a collection of `IPoint2D`, written as a new empty element \"Hole\" (the current sub-element) with one `IPoint2D` sub-object per valid point"},
    {"OuterContour", 1, MemberKind::Get, vt::DISPATCH, ResultShape::Collection, "IPoint2D", 0, {},
     "collection of `IPoint2D`: when valid, \"OuterContour\" with one `IPoint2D` sub-object per valid point"},
    {"NumberOfHoles", 2, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"NumberOfHoles\"; the bound of the hole loop"},
};

// FindHostInterface() takes the first entry with a matching name across the merged groups, so a
// name used twice would hide the later entry. IPolygon2D and IPoly2DWithHoles are separate
// interfaces with their own identifiers: the first has one Points collection, the second an outer
// contour plus indexed holes.
constexpr HostInterface kInterfaces[] = {
    {"ICeiling", kICeiling, "{256384DD-B9C3-5A44-9794-437B9A01EC3B}"},
    {"IAutoCeilingOpening", kIAutoCeilingOpening, "{095FE3E5-AA83-53AA-A14A-C79BB6CD75A2}"},
    {"IChimney", kIChimney, "{0785BA92-2815-54F9-8C8A-2FDCF4E02EAF}"},
    {"IRoom", kIRoom, "{A8A1C74D-F47C-5398-A905-165F6E172FF4}"},
    {"IPolygon2D", kIPolygon2D, "{8EE5EA0A-D840-5823-91E1-8F7A59671FFF}"},
    {"IPoint2D", kIPoint2D, "{14E3D0FE-D5DD-5739-897E-9912402BB7CC}"},
    {"IPoly2DWithHoles", kIPoly2DWithHoles, "{7B1A1FCB-6FCC-52DE-95A5-1BEDC62A312F}"},
};

} // namespace

// Returns a view of the static array above. CollectInterfaces() copies these entries once into the
// merged list, so the table has to be complete before the first look-up, which constexpr ensures.
std::span<const HostInterface> CeilingsRoomsInterfaces() { return kInterfaces; }

} // namespace host
