// The proxies of section cuts, dimension lines, labelings and labels.
#include "KtHxmExport/host/KeltoProxies.h"

// Nothing is kept in the proxy: each use runs host::Call again, so a loop that needs the ID
// repeatedly does better to hold it in a local.
LONG ICut::GetID()
{
    // Call's template argument fixes the result type, and Row's two strings pick the member by
    // interface and name. Both strings are template arguments, so they are compile-time constants
    // and cannot be built from run-time text.
    return host::Call<LONG>(*this, host::Row<"ICut", "ID">());
}

IStory ICut::GetStory()
{
    return host::Call<IStory>(*this, host::Row<"ICut", "Story">());
}

BOOL ICut::GetPosition(float& startX, float& startY, float& endX, float& endY)
{
    // BOOL is only an integer typedef, so Call<BOOL> could not be told from Call<int>; the AsBool
    // tag makes the difference. The four outputs are all floats, so a swapped pair would still
    // compile: keep start x, start y, end x, end y.
    return host::Call<host::AsBool>(*this,
        host::Row<"ICut", "GetPosition">(),
        host::OutR4(startX),
        host::OutR4(startY),
        host::OutR4(endX),
        host::OutR4(endY));
}

// A SHORT under the key "Type"; ExtendedType below is a separate member with a LONG result, so
// neither can stand in for the other.
SHORT IDimension::GetType()
{
    return host::Call<SHORT>(*this, host::Row<"IDimension", "Type">());
}

SHORT IDimension::GetNachkommastellen()
{
    return host::Call<SHORT>(*this, host::Row<"IDimension", "Nachkommastellen">());
}

float IDimension::GetDistance()
{
    return host::Call<float>(*this, host::Row<"IDimension", "Distance">());
}

BOOL IDimension::GetArchitektenGerecht()
{
    return host::Call<host::AsBool>(*this, host::Row<"IDimension", "ArchitektenGerecht">());
}

IStory IDimension::GetStory()
{
    return host::Call<IStory>(*this, host::Row<"IDimension", "Story">());
}

LONG IDimension::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IDimension", "ID">());
}

BOOL IDimension::GetPosition(float& x1, float& y1, float& x2, float& y2)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IDimension", "GetPosition">(),
        host::OutR4(x1),
        host::OutR4(y1),
        host::OutR4(x2),
        host::OutR4(y2));
}

void IDimension::GetDisplayFlags(BOOL& architektengerechtImmerOhneCM, BOOL& ohneMasseinheit, BOOL& mitHoehen)
{
    // Automation booleans are 16 bits wide with true as -1, while BOOL is a 32-bit integer. Stored
    // raw into a zeroed BOOL, true would read 65535, hence OutBool instead of a plain integer
    // output.
    host::Call<void>(*this,
        host::Row<"IDimension", "GetDisplayFlags">(),
        host::OutBool(architektengerechtImmerOhneCM),
        host::OutBool(ohneMasseinheit),
        host::OutBool(mitHoehen));
}

LONG IDimension::ExtendedType()
{
    return host::Call<LONG>(*this, host::Row<"IDimension", "ExtendedType">());
}

// Only two components of the normal and one distance come back; there is no z output, and with a
// void result no success value to test either.
void IDimension::GetPlane(float& normalX, float& normalY, float& distance2Origin)
{
    host::Call<void>(*this,
        host::Row<"IDimension", "GetPlane">(),
        host::OutR4(normalX),
        host::OutR4(normalY),
        host::OutR4(distance2Origin));
}

// A variant carries its type at run time, so the caller has to look at that before taking the font
// out.
COleVariant ILabeling::GetFont()
{
    return host::Call<COleVariant>(*this, host::Row<"ILabeling", "Font">());
}

std::string ILabeling::GetText()
{
    return host::Call<std::string>(*this, host::Row<"ILabeling", "Text">());
}

LONG ILabeling::GetColor()
{
    return host::Call<LONG>(*this, host::Row<"ILabeling", "Color">());
}

float ILabeling::GetAngle()
{
    return host::Call<float>(*this, host::Row<"ILabeling", "Angle">());
}

IStory ILabeling::GetStory()
{
    return host::Call<IStory>(*this, host::Row<"ILabeling", "Story">());
}

LONG ILabeling::GetID()
{
    return host::Call<LONG>(*this, host::Row<"ILabeling", "ID">());
}

// One point, where ICut and IDimension fill two.
BOOL ILabeling::GetPosition(float& x, float& y)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"ILabeling", "GetPosition">(),
        host::OutR4(x),
        host::OutR4(y));
}

SHORT ILabel::GetAlignment()
{
    return host::Call<SHORT>(*this, host::Row<"ILabel", "Alignment">());
}

float ILabel::GetAngle()
{
    return host::Call<float>(*this, host::Row<"ILabel", "Angle">());
}

BOOL ILabel::GetAutosize()
{
    return host::Call<host::AsBool>(*this, host::Row<"ILabel", "Autosize">());
}

LONG ILabel::GetBackColor()
{
    return host::Call<LONG>(*this, host::Row<"ILabel", "BackColor">());
}

SHORT ILabel::GetBackStyle()
{
    return host::Call<SHORT>(*this, host::Row<"ILabel", "BackStyle">());
}

SHORT ILabel::GetBorderStyle()
{
    return host::Call<SHORT>(*this, host::Row<"ILabel", "BorderStyle">());
}

std::string ILabel::GetCaption()
{
    return host::Call<std::string>(*this, host::Row<"ILabel", "Caption">());
}

COleVariant ILabel::GetFont()
{
    return host::Call<COleVariant>(*this, host::Row<"ILabel", "Font">());
}

LONG ILabel::GetForeColor()
{
    return host::Call<LONG>(*this, host::Row<"ILabel", "ForeColor">());
}

// A label has no GetPosition: its rectangle takes four separate calls, for Left, Top, Witdh and
// Height.
float ILabel::GetHeight()
{
    return host::Call<float>(*this, host::Row<"ILabel", "Height">());
}

float ILabel::GetLeft()
{
    return host::Call<float>(*this, host::Row<"ILabel", "Left">());
}

float ILabel::GetTop()
{
    return host::Call<float>(*this, host::Row<"ILabel", "Top">());
}

float ILabel::GetWitdh()
{
    // The key is spelled "Witdh", as the method is. It selects the member by its text, so it has
    // to stay this way.
    return host::Call<float>(*this, host::Row<"ILabel", "Witdh">());
}

BOOL ILabel::GetWordWrap()
{
    return host::Call<host::AsBool>(*this, host::Row<"ILabel", "WordWrap">());
}
