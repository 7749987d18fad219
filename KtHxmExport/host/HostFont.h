#pragma once
// The font object of labels, labelings and rooms. The host gives it in a VARIANT that holds the
// font's interface; the font is read through the standard OLE font interface's own getters, and
// each value counts only when its getter answers S_OK.
#include "platform/com/ComPtr.h"
#include "platform/com/Interfaces.h"
#include "platform/com/Variant.h"

#include <optional>
#include <string>

namespace host {

// The font interface of the object that the variant holds (VT_DISPATCH or VT_UNKNOWN, also by
// reference); empty when the variant holds no interface or the object does not answer IFont.
platform::com::ComPtr<IFont> FontOf(const VARIANT& value);

// The values of a font; a value whose getter failed is absent.
struct CHostFontValues {
    std::optional<BOOL> bold;          // 0 or 1
    std::optional<SHORT> charset;
    std::optional<BOOL> italic;
    std::optional<std::string> name;   // UTF-8
    std::optional<CY> size;            // points times 10000: SizeHi and SizeLo
    std::optional<BOOL> strikeThrough;
    std::optional<BOOL> underline;
    std::optional<SHORT> weight;
};

// Calls every getter once, in the order of the fields above; the name's string is freed.
CHostFontValues ReadFont(IFont& font);

} // namespace host
