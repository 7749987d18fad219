// The values of the simulated host's project: each member's setting read from its JSON value and
// checked against the member tables.
#include "hostsim/SimProjectValues.h"

#include "platform/com/Variant.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>

namespace hostsim {
namespace {

using nlohmann::json;
using host::ResultShape;
namespace vt = host::vt;

// What a JSON value has to be: the member's (or parameter's) type and shape.
struct Expect {
    // For a parameter this is the type without its ByRef flag, which ParamExpect strips; for a
    // result it is the member's type as the table gives it.
    uint16_t type;
    ResultShape shape;
    const char* target; // interface of referenced objects; null: any
};

// "${PROJECT_DIR}" in a text stands for the folder of the project file, so that a project can
// name files that it brings along (the sample's 3D object files) wherever it lies.
std::string ExpandProjectFolder(const std::string& file, std::string text)
{
    static constexpr std::string_view kPlaceholder = "${PROJECT_DIR}";
    // A text without the placeholder returns before any path is computed, so most of the work is
    // spent on the texts that need it.
    size_t at = text.find(kPlaceholder);
    if (at == std::string::npos)
        return text;
    std::error_code ignored;
    // A relative file name is first made absolute against the current directory. With the file
    // "/data/p/haus.json", "${PROJECT_DIR}/a.obj" becomes "/data/p/a.obj"; the folder carries no
    // trailing separator, so the text has to supply it.
    const std::string folder = std::filesystem::absolute(file, ignored).parent_path().string();
    // The search goes on behind the folder just inserted. A folder whose own name contains the
    // placeholder is therefore not expanded again, which would otherwise keep the loop running
    // without end.
    for (; at != std::string::npos; at = text.find(kPlaceholder, at + folder.size()))
        text.replace(at, kPlaceholder.size(), folder);
    return text;
}

// JSON text of a value for an error message, held to 60 bytes: a dump of 61 bytes or more is cut
// to its first 57 with three dots behind them.
std::string Describe(const json& j)
{
    std::string text = j.dump();
    return text.size() > 60 ? text.substr(0, 57) + "..." : text;
}

// Checks a number against the range of its target type but returns it as the double it was read
// as; nothing is rounded or narrowed here.
double ReadNumber(const Context& ctx, const json& j, uint16_t type)
{
    if (!j.is_number())
        ctx.Fail("erwartet eine Zahl, nicht " + Describe(j));
    double d = j.get<double>();
    // Takes 2.0 as well as 2, since the value counts and not its spelling, and refuses 2.5. Both
    // bounds are included: for I2, 32767 passes and 40000 is refused. A double holds every 32-bit
    // integer exactly, so the comparison loses nothing.
    auto integral = [&](double lo, double hi) {
        if (d != std::floor(d) || d < lo || d > hi)
            ctx.Fail("erwartet eine ganze Zahl von " + std::to_string(static_cast<long long>(lo)) + " bis " +
                     std::to_string(static_cast<long long>(hi)) + ", nicht " + Describe(j));
    };
    switch (type) {
    case vt::I2: integral(-32768, 32767); break;
    case vt::I4: integral(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()); break;
    case vt::R4:
        // Bounds the magnitude, not the precision: 0.1 passes although no float holds it exactly,
        // while 1e39 is refused.
        if (std::fabs(d) > std::numeric_limits<float>::max())
            ctx.Fail("erwartet eine Zahl einfacher Genauigkeit (float), nicht " + Describe(j));
        break;
    case vt::CY:
        // A CY is a 64-bit integer counting ten-thousandths, so it ends near 9.22e14; the bound
        // lies just inside that.
        if (std::fabs(d) > 9.2e14)
            ctx.Fail("erwartet einen Währungsbetrag, nicht " + Describe(j));
        break;
    // The remaining types take any number that the parser could read as a double.
    default: break;
    }
    return d;
}

// Turns an object's key into its index in the directory, which is also its place in the project's
// list of objects; JSON null gives -1, no object. The directory is complete before the first
// object is read, so a reference may point to an object further down the file, or to the object
// itself.
int32_t ReadReference(const Context& ctx, const Directory& dir, const json& j, const char* target)
{
    if (j.is_null())
        return -1;
    if (!j.is_string())
        ctx.Fail("erwartet den Schlüssel eines Objekts, nicht " + Describe(j));
    const std::string& key = j.get_ref<const std::string&>();
    auto it = dir.index.find(key);
    if (it == dir.index.end())
        ctx.Fail("verweist auf \"" + key + "\", aber kein Objekt hat diesen Schlüssel");
    const host::HostInterface* found = dir.interfaces[static_cast<size_t>(it->second)];
    // The interface has to match by name. The check is skipped when the target is null or names an
    // interface that the host tables do not know, because no object of the project could then ever
    // have it.
    if (target && host::FindHostInterface(target) && std::string_view(found->name) != target)
        ctx.Fail("erwartet ein Objekt von " + std::string(target) + ", aber \"" + it->first + "\" ist " + found->name);
    return it->second;
}

// The values of a number array: a list of numbers, or a list of lists (one per index of
// dimension 2), each fitting the element type.
Value ReadNumbers(const Context& ctx, const json& values, VARTYPE elementType)
{
    Value v;
    v.type = Value::Type::Numbers;
    v.elementType = elementType;
    if (!values.is_array())
        ctx.Fail("erwartet eine Liste von Zahlen, nicht " + Describe(values));
    // The element type picks the range check of ReadNumber; R8, the remaining case, has none.
    const uint16_t element = elementType == VT_R4 ? vt::R4 : elementType == VT_I4 ? vt::I4 : vt::R8;
    // The first item alone decides between one and two dimensions. A list that mixes numbers and
    // lists is refused later, by ReadNumber or by the check of the rows. An empty list is one
    // dimension of length 0.
    bool twoDims = !values.empty() && values.front().is_array();
    v.dimCount = twoDims ? 2 : 1;
    if (!twoDims) {
        for (const auto& n : values)
            v.numbers.push_back(ReadNumber(ctx, n, element));
        v.dims[0] = static_cast<uint32_t>(v.numbers.size());
        return v;
    }
    // Dimension 1 runs within a row and dimension 2 counts the rows: [[1,2,3],[4,5,6]] gives dims
    // 3 and 2 and the numbers 1 to 6 in that order, so the first index varies fastest, as in the
    // data of a SAFEARRAY.
    v.dims[0] = static_cast<uint32_t>(values.front().size());
    v.dims[1] = static_cast<uint32_t>(values.size());
    for (const auto& row : values) {
        // All rows need the length of the first, or the flat list of numbers would no longer fit
        // the dims.
        if (!row.is_array() || row.size() != v.dims[0])
            ctx.Fail("erwartet Listen gleicher Länge (eine je Index der Dimension 2)");
        for (const auto& n : row)
            v.numbers.push_back(ReadNumber(ctx, n, element));
    }
    return v;
}

// Takes the short form, a bare list with elements of type R4, or an object that adds the element
// type and the lower bounds to "values".
Value ReadNumberArray(const Context& ctx, const json& j)
{
    if (!j.is_object())
        return ReadNumbers(ctx, j, VT_R4);
    // Unknown entries are refused before anything is read, so that a misspelt "lowerBounds" is
    // reported instead of being dropped.
    for (const auto& [name, item] : j.items())
        if (name != "values" && name != "type" && name != "lowerBounds")
            ctx.Fail("Feld: unbekannter Eintrag \"" + name + "\"");
    // The lookups by [] below work on a const value, where the library requires the key to exist;
    // each is preceded by a test with contains.
    if (!j.contains("values"))
        ctx.Fail("Feld: \"values\" fehlt");
    if (j.contains("type") && !j["type"].is_string())
        ctx.Fail("Feld: \"type\" erwartet einen Text (R4, R8 oder I4), nicht " + Describe(j["type"]));
    const std::string type = j.contains("type") ? j["type"].get<std::string>() : "R4";
    // VT_EMPTY serves as the mark for a name that is none of the three.
    const VARTYPE elementType = type == "R4" ? VT_R4 : type == "R8" ? VT_R8 : type == "I4" ? VT_I4 : VT_EMPTY;
    if (elementType == VT_EMPTY)
        ctx.Fail("Feld: der Typ \"" + type + "\" ist keiner von R4, R8, I4");
    Value v = ReadNumbers(ctx, j["values"], elementType);
    if (j.contains("lowerBounds")) {
        const json& lb = j["lowerBounds"];
        // One bound per dimension, in the order of dims: for two rows of three numbers, [1,0] lets
        // the index within a row start at 1 and the index of the rows at 0.
        if (!lb.is_array() || lb.size() != v.dimCount)
            ctx.Fail("Feld: \"lowerBounds\" braucht eine Zahl je Dimension");
        for (size_t d = 0; d < v.dimCount; ++d)
            v.lowerBounds[d] = static_cast<int32_t>(ReadNumber(ctx, lb[d], vt::I4));
    }
    return v;
}

// Reads a list of texts, or a list of character codes, told apart by the first item. The codes
// come back as a Numbers value with I4 elements, so a caller must look at the value's type.
Value ReadTexts(const Context& ctx, const json& j)
{
    if (!j.is_array())
        ctx.Fail("erwartet eine Liste von Texten, nicht " + Describe(j));
    if (!j.empty() && j.front().is_number())
        return ReadNumbers(ctx, j, VT_I4); // character codes
    Value v;
    v.type = Value::Type::Texts;
    for (const auto& t : j) {
        if (!t.is_string())
            ctx.Fail("erwartet eine Liste von Texten, nicht " + Describe(j));
        v.texts.push_back(t.get<std::string>());
    }
    return v;
}

// A variant whose content the tables leave open: null, a number, a text, or an array.
Value ReadAnyVariant(const Context& ctx, const json& j)
{
    Value v;
    if (j.is_null())
        return v;
    if (j.is_boolean() || j.is_number()) {
        v.type = Value::Type::Number;
        v.number = j.is_boolean() ? (j.get<bool>() ? 1 : 0) : j.get<double>();
        return v;
    }
    if (j.is_string()) {
        v.type = Value::Type::Text;
        v.text = j.get<std::string>();
        return v;
    }
    // An empty list does not match here and ends as an empty number array, since it has no first
    // item to tell its kind.
    if (j.is_array() && !j.empty() && j.front().is_string())
        return ReadTexts(ctx, j);
    return ReadNumberArray(ctx, j);
}

// The shape is decided first: each one but Plain returns from the first switch. The type matters
// there just for variants and untyped objects; for Plain it selects the reading in the second
// switch.
Value ReadValue(const Context& ctx, const Directory& dir, const json& j, const Expect& e)
{
    Value v;
    switch (e.shape) {
    case ResultShape::Collection:
    case ResultShape::ObjectArray:
        if (j.is_null()) {
            v.type = Value::Type::Null; // no collection object / a variant that holds no array
            return v;
        }
        if (!j.is_array())
            ctx.Fail("erwartet eine Liste von Objektschlüsseln, nicht " + Describe(j));
        v.type = Value::Type::Objects;
        // A null in the list is kept as -1, so the later items keep their positions.
        for (const auto& item : j)
            v.objects.push_back(ReadReference(ctx, dir, item, e.target));
        return v;
    case ResultShape::NumberArray:
        if (j.is_null())
            return v;
        return ReadNumberArray(ctx, j);
    case ResultShape::TextArray:
        if (j.is_null())
            return v;
        return ReadTexts(ctx, j);
    case ResultShape::Object:
    case ResultShape::AnyObject:
        if (e.type == vt::VARIANT && j.is_number()) // a variant that holds a number, not an object
            return ReadAnyVariant(ctx, j);
        v.type = Value::Type::Object;
        // For AnyObject that is no variant the target is dropped, and an object of any interface
        // is accepted.
        v.object = ReadReference(ctx, dir, j, e.shape == ResultShape::Object || e.type == vt::VARIANT ? e.target : nullptr);
        return v;
    case ResultShape::Plain:
        break;
    }
    switch (e.type) {
    case vt::Void:
        // A member without a result still accepts null, so a setting can name it without giving it
        // a value.
        if (!j.is_null())
            ctx.Fail("hat kein Ergebnis; statt " + Describe(j) + " bitte \"out\" oder \"fail\" angeben");
        return v;
    case vt::BOOL:
        v.type = Value::Type::Number;
        // VARIANT_TRUE is -1, not 1. A number is taken as it stands within the range of I2, so a
        // project can also give values other than the two constants.
        if (j.is_boolean())
            v.number = j.get<bool>() ? VARIANT_TRUE : VARIANT_FALSE;
        else if (j.is_number())
            v.number = ReadNumber(ctx, j, vt::I2);
        else
            ctx.Fail("erwartet true, false oder eine Zahl, nicht " + Describe(j));
        return v;
    case vt::BSTR:
    case vt::Text:
        if (!j.is_string())
            ctx.Fail("erwartet einen Text, nicht " + Describe(j));
        v.type = Value::Type::Text;
        // The context's file is the project file itself, whose folder replaces the placeholder.
        v.text = ExpandProjectFolder(ctx.file, j.get<std::string>());
        return v;
    case vt::DISPATCH:
        v.type = Value::Type::Object;
        v.object = ReadReference(ctx, dir, j, e.target);
        return v;
    case vt::VARIANT:
        return ReadAnyVariant(ctx, j);
    default:
        v.type = Value::Type::Number;
        v.number = ReadNumber(ctx, j, e.type);
        return v;
    }
}

bool IsByRef(uint16_t param) { return (param & vt::ByRef) != 0; }

// The parameter tables carry a type but no shape or target, so an object parameter accepts a key
// of any interface.
Expect ParamExpect(uint16_t param)
{
    uint16_t base = static_cast<uint16_t>(param & ~vt::ByRef);
    return {base, base == vt::DISPATCH ? ResultShape::AnyObject : ResultShape::Plain, nullptr};
}

// A by-reference output. An object output takes the key of an object, or a list of keys for a
// collection of them (the point collections of the polygon methods).
Value ReadOutput(const Context& ctx, const Directory& dir, const json& j, uint16_t param)
{
    Expect e = ParamExpect(param);
    // ParamExpect yields AnyObject for an object parameter, which would refuse a list; the shape
    // is switched before ReadValue sees it.
    if (e.type == vt::DISPATCH && j.is_array())
        e.shape = ResultShape::Collection;
    return ReadValue(ctx, dir, j, e);
}

// The entry of an object, or null when it has none.
const json* Entry(const json& object, const char* name)
{
    const auto it = object.find(name);
    return it != object.end() ? &*it : nullptr;
}

// An answer: the result (null: none given) and the by-reference outputs (null: none given).
Answer ReadAnswer(const Context& ctx, const Directory& dir, const json* result, const json* outputs, const host::HostMember& m)
{
    Answer a;
    if (result)
        a.result = ReadValue(ctx, dir, *result, Expect{m.result, m.shape, m.target});
    if (!outputs)
        return a;
    const json& out = *outputs;
    // Outputs are matched by position among the by-reference parameters alone. For parameters I4,
    // R8 by reference and BSTR by reference, "out": [null, "x"] leaves the R8 alone and sets the
    // BSTR.
    std::vector<uint16_t> refs;
    for (int i = 0; i < m.paramCount; ++i)
        if (IsByRef(m.params[i]))
            refs.push_back(m.params[i]);
    if (!out.is_array())
        ctx.Fail("\"out\" erwartet eine Liste von Werten, einen je Referenzparameter");
    // Fewer values than by-reference parameters are allowed; a.outputs is then shorter than the
    // parameter list, and code that reads it must check its size.
    if (out.size() > refs.size())
        ctx.Fail("\"out\" gibt " + std::to_string(out.size()) + " Werte an, aber das Element hat " +
                 std::to_string(refs.size()) + " Referenzparameter");
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].is_null())
            a.outputs.emplace_back(); // left as the caller set it
        else
            a.outputs.emplace_back(ReadOutput(ctx, dir, out[i], refs[i]));
    }
    return a;
}

// Tells the long form of a setting from a plain value. All keys have to be among the four:
// {"result": 5} is a setting, while {"values": [1, 2]} is a number array and so the result itself.
// An empty object counts as a value too.
bool IsSettingObject(const json& j)
{
    if (!j.is_object() || j.empty())
        return false;
    return std::all_of(j.items().begin(), j.items().end(), [](const auto& item) {
        return item.key() == "result" || item.key() == "out" || item.key() == "cases" || item.key() == "fail";
    });
}

// A text fails with DISP_E_EXCEPTION and that description, true with E_FAIL, and a negative
// integer is the status itself: -2147467259 is 0x80004005, E_FAIL. The value false fits no branch
// and is refused.
Failure ReadFailure(const Context& ctx, const json& j)
{
    Failure f;
    if (j.is_string()) {
        f.status = DISP_E_EXCEPTION;
        f.description = j.get<std::string>();
    } else if (j.is_boolean() && j.get<bool>()) {
        f.status = E_FAIL;
    } else if (j.is_number_integer() && j.get<long long>() < 0 && j.get<long long>() >= std::numeric_limits<int32_t>::min()) {
        f.status = static_cast<HRESULT>(j.get<long long>());
    } else {
        ctx.Fail("\"fail\" erwartet eine Beschreibung, einen negativen Statuscode oder true, nicht " + Describe(j));
    }
    return f;
}

// Reads either form of a setting: a plain value is the result, the long form can add outputs, a
// failure and cases that depend on the arguments.
MemberSetting ReadSetting(const Context& ctx, const Directory& dir, const json& j, const host::HostMember& m)
{
    MemberSetting s;
    s.member = &m;
    if (!IsSettingObject(j)) {
        s.answer = ReadAnswer(ctx, dir, &j, nullptr, m);
        return s;
    }
    s.answer = ReadAnswer(ctx, dir, Entry(j, "result"), Entry(j, "out"), m);
    // The failure stays null when "fail" is absent; an answer and cases may stand beside it.
    if (j.contains("fail"))
        s.failure = std::make_unique<const Failure>(ReadFailure(ctx, j["fail"]));
    if (!j.contains("cases"))
        return s;
    const json& cases = j["cases"];
    if (!cases.is_array())
        ctx.Fail("\"cases\" erwartet eine Liste");
    // A case lists the by-value arguments alone, in parameter order; by-reference parameters are
    // left out of the count, unlike in "out".
    std::vector<uint16_t> byValue;
    for (int i = 0; i < m.paramCount; ++i)
        if (!IsByRef(m.params[i]))
            byValue.push_back(m.params[i]);
    for (const json& c : cases) {
        if (!c.is_object() || !c.contains("args") || !c["args"].is_array())
            ctx.Fail("jeder Fall braucht \"args\", eine Liste der Wertargumente");
        if (c["args"].size() != byValue.size())
            ctx.Fail("ein Fall gibt " + std::to_string(c["args"].size()) + " Argumente an, aber das Element nimmt " +
                     std::to_string(byValue.size()) + " Wertargumente");
        // "fail" is not among the entries of a case; a failure applies to the member's setting as
        // a whole.
        for (const auto& item : c.items())
            if (item.key() != "args" && item.key() != "result" && item.key() != "out")
                ctx.Fail("ein Fall hat den unbekannten Eintrag \"" + item.key() + "\"");
        Case entry;
        for (size_t i = 0; i < byValue.size(); ++i)
            entry.args.push_back(ReadValue(ctx, dir, c["args"][i], ParamExpect(byValue[i])));
        entry.answer = ReadAnswer(ctx, dir, Entry(c, "result"), Entry(c, "out"), m);
        s.cases.push_back(std::move(entry));
    }
    return s;
}

// "alsoInterfaces": the names of further interfaces that the object answers to QueryInterface;
// its members are still those of its "interface".
std::vector<GUID> ReadFurtherInterfaces(const Context& ctx, const json& names)
{
    if (!names.is_array())
        ctx.Fail("\"alsoInterfaces\" ist keine Liste von Schnittstellennamen");
    std::vector<GUID> iids;
    for (const json& name : names) {
        // An item that is no text takes the same path as an unknown name, so one message covers
        // both.
        const host::HostInterface* iface = name.is_string() ? host::FindHostInterface(name.get<std::string>()) : nullptr;
        if (!iface)
            ctx.Fail("\"alsoInterfaces\" nennt eine unbekannte Schnittstelle: " + name.dump());
        iids.push_back(InterfaceId(*iface));
    }
    return iids;
}

} // namespace

// Reads one object of the project from its JSON value. The loader frees that value right after
// this call, so what is kept must be copied out of it; the member and interface pointers lead into
// the host's tables instead.
ObjectData ReadObject(const std::string& file, const Directory& dir, size_t index, const std::string& key, const json& object)
{
    ObjectData data;
    data.key = key;
    data.iface = dir.interfaces[index];
    data.iid = InterfaceId(*data.iface);
    data.settings.reserve(object.size());
    for (const auto& [name, setting] : object.items()) {
        // The directory has already resolved this entry, and dir.interfaces[index] holds the
        // outcome.
        if (name == "interface")
            continue;
        if (name == "alsoInterfaces") {
            data.furtherIids = ReadFurtherInterfaces(Context{file, key, data.iface, nullptr}, setting);
            continue;
        }
        const host::HostMember* member = host::FindHostMember(*data.iface, name);
        Context ctx{file, key, data.iface, name.c_str()};
        if (!member)
            ctx.Fail(std::string("unbekanntes Element: ") + data.iface->name + " hat kein Element \"" + name + "\"");
        data.settings.push_back(ReadSetting(ctx, dir, setting, *member));
    }
    // The rows of an interface's member table lie in one array in DISPID order: ordered by their
    // rows, the settings are in DISPID order, and a setting is found without a look at the row.
    std::sort(data.settings.begin(), data.settings.end(), [](const MemberSetting& a, const MemberSetting& b) {
        // std::less orders pointers totally, which the plain < operator does not promise for every
        // pair. Find searches with the same comparison, so the two have to change together.
        return std::less<>()(a.member, b.member);
    });
    return data;
}

// Binary search that relies on the order ReadObject leaves behind; null means the project gives no
// setting for the member. The result points into settings and holds as long as that list is not
// changed.
const MemberSetting* ObjectData::Find(const host::HostMember* member) const
{
    const auto it = std::lower_bound(settings.begin(), settings.end(), member,
                                     [](const MemberSetting& s, const host::HostMember* m) { return std::less<>()(s.member, m); });
    // lower_bound gives the first setting not ordered before the member, which may belong to a
    // later one, hence the test for equality.
    return it != settings.end() && it->member == member ? &*it : nullptr;
}

GUID InterfaceId(const host::HostInterface& iface)
{
    // An interface whose table entry has no identifier keeps GUID_NULL.
    GUID iid = GUID_NULL;
    if (iface.iid)
        platform::com::GuidFromString(iface.iid, iid);
    return iid;
}

} // namespace hostsim
