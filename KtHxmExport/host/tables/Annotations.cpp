// Host member tables: section cuts, dimension lines, labelings and labels.
#include "KtHxmExport/host/tables/HostTableParts.h"

namespace host {
namespace {

// Describes at compile time which members of four host interfaces can be called and how their
// values are written out. A row gives name, number, kind, result type, result shape, object
// interface or nullptr, parameter count, parameter types and a note on the output. The count is
// written by hand and must equal the number of listed types: GetPosition here has 4 and four R4
// references. kInterfaces joins the tables to their interface names, and AnnotationsInterfaces()
// hands them out.
constexpr HostMember kICut[] = {
    {"ID", 1, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "the \"ID\" attribute of \"ICut\""},
    {"Story", 4, MemberKind::Get, vt::DISPATCH, ResultShape::Object, "IStory", 0, {},
     "when valid, its `ID` is written as \"StoryReference\"; also the test whether the item belongs to the walking story"},
    {"GetPosition", 5, MemberKind::Method, vt::BOOL, ResultShape::Plain, nullptr, 4, {vt::R4 | vt::ByRef, vt::R4 | vt::ByRef, vt::R4 | vt::ByRef, vt::R4 | vt::ByRef},
     "when non-zero: written as \"StartX\", \"StartY\", \"EndX\", \"EndY\""},
};

// Row numbers jump from 7 to 10, 12, 14 and 16, so they cannot be derived from a row's place in
// the array. The kind cannot be guessed either: ExtendedType is a Method although it has no
// parameters. GetDisplayFlags and GetPlane return nothing, which is why their values are written
// unconditionally, while GetPosition has a result to test.
constexpr HostMember kIDimension[] = {
    {"Type", 2, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"Type\""},
    {"Nachkommastellen", 3, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"Nachkommastellen\""},
    {"Distance", 4, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Distance\""},
    {"ArchitektenGerecht", 5, MemberKind::Get, vt::BOOL, ResultShape::Plain, nullptr, 0, {},
     "written as \"ArchitektenGerecht\""},
    {"Story", 6, MemberKind::Get, vt::DISPATCH, ResultShape::Object, "IStory", 0, {},
     "when valid, its `ID` is written as \"StoryReference\"; also the test whether the item belongs to the walking story"},
    {"ID", 7, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "the \"ID\" attribute of \"IDimension\""},
    {"GetPosition", 10, MemberKind::Method, vt::BOOL, ResultShape::Plain, nullptr, 4, {vt::R4 | vt::ByRef, vt::R4 | vt::ByRef, vt::R4 | vt::ByRef, vt::R4 | vt::ByRef},
     "when non-zero: written as \"PosX1\", \"PosY1\", \"PosX2\", \"PosY2\""},
    {"GetDisplayFlags", 12, MemberKind::Method, vt::Void, ResultShape::Plain, nullptr, 3, {vt::BOOL | vt::ByRef, vt::BOOL | vt::ByRef, vt::BOOL | vt::ByRef},
     "always written, in parameter order, as \"ArchitektengerechtImmerOhneCM\", \"OhneMasseinheit\", \"MitHoehen\": each 1 when the returned value is exactly 1, else 0"},
    {"ExtendedType", 14, MemberKind::Method, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"ExtendedType\""},
    {"GetPlane", 16, MemberKind::Method, vt::Void, ResultShape::Plain, nullptr, 3, {vt::R4 | vt::ByRef, vt::R4 | vt::ByRef, vt::R4 | vt::ByRef},
     "always written, in parameter order, as \"NormalX\", \"NormalY\", \"Distance2Origin\""},
};

// Font differs from Story in both type and shape: it arrives as a VARIANT holding any object and
// is used only if it answers the font interface, whereas Story is a DISPATCH of a known interface.
constexpr HostMember kILabeling[] = {
    {"Font", 2, MemberKind::Get, vt::VARIANT, ResultShape::AnyObject, "IFont", 0, {},
     "the font object: an \"IFont\" element when it answers the OLE font interface"},
    {"Text", 3, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"Text\""},
    {"Color", 4, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Color\""},
    {"Angle", 5, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Angle\""},
    {"Story", 6, MemberKind::Get, vt::DISPATCH, ResultShape::Object, "IStory", 0, {},
     "when valid, its `ID` is written as \"StoryReference\"; also the test whether the item belongs to the walking story"},
    {"ID", 7, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "the \"ID\" attribute of \"ILabeling\""},
    {"GetPosition", 10, MemberKind::Method, vt::BOOL, ResultShape::Plain, nullptr, 2, {vt::R4 | vt::ByRef, vt::R4 | vt::ByRef},
     "when non-zero: written as \"PosX\", \"PosY\""},
};

// Row order is not output order: Font stands between Caption and ForeColor but is written last.
// Unlike the other three tables, this one has no ID or Story row, so a label cannot be matched to
// a story through it. The spelling "Witdh" is both the member name and the written name.
constexpr HostMember kILabel[] = {
    {"Alignment", 18, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"Alignment\""},
    {"Angle", 19, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Angle\""},
    {"Autosize", 20, MemberKind::Get, vt::BOOL, ResultShape::Plain, nullptr, 0, {},
     "written as \"Autosize\""},
    {"BackColor", 21, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"BackColor\""},
    {"BackStyle", 22, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"BackStyle\""},
    {"BorderStyle", 23, MemberKind::Get, vt::I2, ResultShape::Plain, nullptr, 0, {},
     "written as \"BorderStyle\""},
    {"Caption", 24, MemberKind::Get, vt::BSTR, ResultShape::Plain, nullptr, 0, {},
     "written as \"Caption\""},
    {"Font", 25, MemberKind::Get, vt::VARIANT, ResultShape::AnyObject, "IFont", 0, {},
     "the font object: an \"IFont\" element when it answers the OLE font interface (written last)"},
    {"ForeColor", 26, MemberKind::Get, vt::I4, ResultShape::Plain, nullptr, 0, {},
     "written as \"ForeColor\""},
    {"Height", 27, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Height\""},
    {"Left", 28, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Left\""},
    {"Top", 29, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Top\""},
    {"Witdh", 30, MemberKind::Get, vt::R4, ResultShape::Plain, nullptr, 0, {},
     "written as \"Witdh\""},
    {"WordWrap", 31, MemberKind::Get, vt::BOOL, ResultShape::Plain, nullptr, 0, {},
     "written as \"WordWrap\""},
};

// The tables have internal linkage, so one that is not entered here cannot be reached from
// outside. No row counts appear, so adding a row to a table needs no change in this list.
constexpr HostInterface kInterfaces[] = {
    {"ICut", kICut, "{082ACC36-5BA3-50D3-BC74-8E43DFF649DC}"},
    {"IDimension", kIDimension, "{672AA6E5-BD5D-5107-AC30-F9F8E7FE2981}"},
    {"ILabeling", kILabeling, "{39B043BF-0A09-5C1F-AB56-6E55A30A181F}"},
    {"ILabel", kILabel, "{07AFA6E7-787F-5838-858C-E374520550F4}"},
};

} // namespace

// Returns a view of four entries, not a copy. The array is constant and lives as long as the
// program, so the caller may keep the span and has nothing to free.
std::span<const HostInterface> AnnotationsInterfaces() { return kInterfaces; }

} // namespace host
