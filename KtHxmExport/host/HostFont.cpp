// Reading the font object of labels, labelings and rooms.
#include "KtHxmExport/host/HostFont.h"

#include "platform/com/Bstr.h"

namespace host {
namespace {

// Taking the getter as a member pointer lets one helper serve bold, italic, strike-through and
// underline. Comparing with S_OK, not using FAILED, also treats other success codes such as
// S_FALSE as no value.
std::optional<BOOL> ReadFlag(IFont& font, HRESULT (IFont::*getter)(BOOL*))
{
    BOOL value = 0;
    if ((font.*getter)(&value) != S_OK)
        return std::nullopt;
    return value != 0 ? 1 : 0;
}

std::optional<SHORT> ReadShort(IFont& font, HRESULT (IFont::*getter)(SHORT*))
{
    SHORT value = 0;
    if ((font.*getter)(&value) != S_OK)
        return std::nullopt;
    return value;
}

// The pointer returned is borrowed from the variant, without an added reference, so it must not be
// released and is good only while the variant keeps its object.
IUnknown* InterfaceOf(const VARIANT& value)
{
    switch (value.vt) {
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return value.punkVal;
    case VT_DISPATCH | VT_BYREF:
    case VT_UNKNOWN | VT_BYREF:
        return value.ppunkVal ? *value.ppunkVal : nullptr;
    case VT_VARIANT | VT_BYREF:
        // A variant that refers to another is followed until the interface itself is reached.
        return value.pvarVal ? InterfaceOf(*value.pvarVal) : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

platform::com::ComPtr<IFont> FontOf(const VARIANT& value)
{
    platform::com::ComPtr<IFont> font;
    IUnknown* object = InterfaceOf(value);
    // QueryInterface adds the reference that font then owns, so the font may outlive the variant.
    if (object != nullptr && FAILED(object->QueryInterface(IID_IFont, font.PutVoid())))
        font.Reset();
    return font;
}

CHostFontValues ReadFont(IFont& font)
{
    CHostFontValues values;
    values.bold = ReadFlag(font, &IFont::get_Bold);
    values.charset = ReadShort(font, &IFont::get_Charset);
    values.italic = ReadFlag(font, &IFont::get_Italic);
    // The wrapper owns the string that get_Name allocates and frees it at the end of the function.
    platform::com::Bstr name;
    if (font.get_Name(name.out()) == S_OK)
        values.name = name.utf8();
    CY size{};
    if (font.get_Size(&size) == S_OK)
        values.size = size;
    values.strikeThrough = ReadFlag(font, &IFont::get_Strikethrough);
    values.underline = ReadFlag(font, &IFont::get_Underline);
    values.weight = ReadShort(font, &IFont::get_Weight);
    return values;
}

} // namespace host
