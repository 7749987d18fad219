// Host member tables: plan drawing objects (lines, shapes) and the font object of labels, labelings and rooms.
#include "KtHxmExport/host/tables/HostTableParts.h"

namespace host {
namespace {

// Lists the members of plan lines, plan shapes and fonts, each with its DISPID, type and the
// element name its value is written under. The three tables do not refer to each other; they meet
// only in the interface list at the end, which the look-ups reach through the merged list. Rows
// stand in DISPID order, which is not the order of output: a line has X1, X2, Y1, Y2 here but is
// written as X1, Y1, X2, Y2. Names are compared exactly, so BorderWitdh here and BorderWidth in
// IShape are different keys.
constexpr HostMember kILine[] = {
    {"BorderColor", 18, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"BorderColor\""},
    {"BorderStyle", 19, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"BorderStyle\""},
    {"BorderWitdh", 20, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"BorderWitdh\""},
    {"DrawMode", 21, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"DrawMode\""},
    {"X1", 22, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"X1\""},
    {"X2", 23, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"X2\" (after \"Y1\")"},
    {"Y1", 24, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Y1\" (before \"X2\")"},
    {"Y2", 25, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Y2\""},
};

// A shape is placed by Left, Top, Width and Height plus Angle, where a line has two end points.
// Names shared with ILine have other DISPIDs: BorderColor is 21 here and 18 there, DrawMode 24
// here and 21 there.
constexpr HostMember kIShape[] = {
    {"Angle", 18, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Angle\""},
    {"BackColor", 19, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"BackColor\""},
    {"BackStyle", 20, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"BackStyle\""},
    {"BorderColor", 21, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"BorderColor\""},
    {"BorderStyle", 22, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"BorderStyle\""},
    {"BorderWidth", 23, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"BorderWidth\""},
    {"DrawMode", 24, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"DrawMode\""},
    {"FillColor", 25, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"FillColor\""},
    {"FillStyle", 26, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"FillStyle\""},
    {"Height", 27, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Height\""},
    {"Left", 28, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Left\""},
    {"Shape", 29, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"Shape\""},
    {"Top", 30, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Top\""},
    {"Width", 31, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Width\""},
};

// Each getter may fail on its own, and then just its value is missing from "IFont". Size is a
// 64-bit currency value scaled by 10000 and split into two numbers: 8.25 points is 82500, so
// SizeHi is 0 and SizeLo is 82500. To rebuild it, take SizeLo as unsigned before joining the
// halves, since a low half of 2147483648 or more is written as a negative number.
constexpr HostMember kIFont[] = {
    {"Name", 0, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"Name\" under \"IFont\"; left out when the getter fails"},
    {"Size", 2, MemberKind::Get, vt::CY, ResultShape::Plain, nullptr, 0, {},
     "points times 10000: the high 32 bits written as \"SizeHi\", the low 32 bits (signed) as \"SizeLo\"; both left out when the getter fails"},
    {"Bold", 3, MemberKind::Get, vt::BOOL, ResultShape::Plain, nullptr, 0, {},
     "written as \"Bold\" under \"IFont\"; left out when the getter fails"},
    {"Italic", 4, MemberKind::Get, vt::BOOL, ResultShape::Plain, nullptr, 0, {},
     "written as \"Italic\" under \"IFont\"; left out when the getter fails"},
    {"Underline", 5, MemberKind::Get, vt::BOOL, ResultShape::Plain, nullptr, 0, {},
     "written as \"Underline\" under \"IFont\"; left out when the getter fails"},
    {"StrikeThrough", 6, MemberKind::Get, vt::BOOL, ResultShape::Plain, nullptr, 0, {},
     "written as \"StrikeThrough\" under \"IFont\"; left out when the getter fails"},
    {"Weight", 7, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"Weight\" under \"IFont\"; left out when the getter fails"},
    {"Charset", 8, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"Charset\" under \"IFont\"; left out when the getter fails"},
};

// The IFont entry carries the identifier of the standard OLE font interface, so it must stay
// exactly as it is for font objects to answer to it.
constexpr HostInterface kInterfaces[] = {
    {"ILine", kILine, "{E70CFF50-4422-51E1-8B27-1E2002C77184}"},
    {"IShape", kIShape, "{4D652205-2B07-5453-9FCE-EDC28842F6AF}"},
    {"IFont", kIFont, "{BEF6E002-A874-101A-8BBA-00AA00300CAB}"},
};

} // namespace

// The span refers to static storage, so callers may keep it without owning anything.
std::span<const HostInterface> DrawingInterfaces() { return kInterfaces; }

} // namespace host
