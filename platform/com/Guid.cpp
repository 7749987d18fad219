// GUIDs: text form and the well-known interface identifiers.
#include "platform/com/ComTypes.h"
#include "platform/text/Hex.h"

#include <cstdio>

namespace {

// Reads `digits` hex digits at text[pos]; false when one is missing.
bool ReadHex(std::string_view text, size_t pos, int digits, uint64_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        // A negative HexValue marks a character that is not a hex digit. Nothing here checks that
        // pos + digits stays inside text, so the caller must have checked the length first, as
        // GuidFromString does.
        int v = platform::text::HexValue(text[pos + static_cast<size_t>(i)]);
        if (v < 0)
            return false;
        value = value * 16 + static_cast<uint64_t>(v);
    }
    return true;
}

} // namespace

namespace platform::com {

bool GuidFromString(std::string_view text, GUID& guid)
{
    // The braces are optional: the 38-character form is cut down to the 36 characters inside, so
    // the fixed positions below hold for both forms.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    // The fields are collected in a local, so that guid keeps its old value when a later digit
    // turns out to be bad.
    GUID g;
    uint64_t v = 0;
    if (!ReadHex(text, 0, 8, v))
        return false;
    g.Data1 = static_cast<uint32_t>(v);
    if (!ReadHex(text, 9, 4, v))
        return false;
    g.Data2 = static_cast<uint16_t>(v);
    if (!ReadHex(text, 14, 4, v))
        return false;
    g.Data3 = static_cast<uint16_t>(v);
    // Text positions of the digit pairs of Data4. Two pairs (19, 21) stand before the dash at 23,
    // the other six start at 24.
    static constexpr size_t kBytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kBytePos[i], 2, v))
            return false;
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    guid = g;
    return true;
}

std::string GuidToString(REFGUID g)
{
    // The text is 38 characters long, so it needs 39 bytes with the terminator.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), static_cast<unsigned>(g.Data2),
                  static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buffer;
}

} // namespace platform::com

const IID IID_NULL{};
const IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IConnectionPointContainer{0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPoint{0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IFont{0xBEF6E002, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
const IID IID_IFontDisp{0xBEF6E003, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
