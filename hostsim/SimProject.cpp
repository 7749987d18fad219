// Loading and checking the project of the simulated host.
#include "hostsim/SimProject.h"

#include "platform/com/Variant.h"
#include "platform/file/RegularFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace hostsim {
namespace {

using nlohmann::json;
using host::ResultShape;
namespace vt = host::vt;

// What a JSON value has to be: the member's (or parameter's) type and shape.
struct Expect {
    uint16_t type;
    ResultShape shape;
    const char* target; // interface of referenced objects; null: any
};

// Where the loader stands, for the messages.
struct Context {
    const std::string& file;
    const std::string& key;
    const host::HostInterface* iface;
    const char* member;

    [[noreturn]] void Fail(const std::string& message) const
    {
        std::string where = file + ": object \"" + key + "\"";
        if (iface)
            where += std::string(" (") + iface->name + ")";
        if (member)
            where += std::string(", member \"") + member + "\"";
        throw ProjectError(where + ": " + message);
    }
};

// The keys and interfaces of all objects, known before any member is read. An object's index is
// its place among the members of "objects".
struct Directory {
    std::unordered_map<std::string, int32_t> index;
    std::vector<const host::HostInterface*> interfaces;
};

// "${PROJECT_DIR}" in a text stands for the folder of the project file, so that a project can
// name files that it brings along (the sample's 3D object files) wherever it lies.
std::string ExpandProjectFolder(const std::string& file, std::string text)
{
    static constexpr std::string_view kPlaceholder = "${PROJECT_DIR}";
    size_t at = text.find(kPlaceholder);
    if (at == std::string::npos)
        return text;
    std::error_code ignored;
    const std::string folder = std::filesystem::absolute(file, ignored).parent_path().string();
    for (; at != std::string::npos; at = text.find(kPlaceholder, at + folder.size()))
        text.replace(at, kPlaceholder.size(), folder);
    return text;
}

std::string Describe(const json& j)
{
    std::string text = j.dump();
    return text.size() > 60 ? text.substr(0, 57) + "..." : text;
}

double ReadNumber(const Context& ctx, const json& j, uint16_t type)
{
    if (!j.is_number())
        ctx.Fail("expects a number, not " + Describe(j));
    double d = j.get<double>();
    auto integral = [&](double lo, double hi) {
        if (d != std::floor(d) || d < lo || d > hi)
            ctx.Fail("expects a whole number from " + std::to_string(static_cast<long long>(lo)) + " to " +
                     std::to_string(static_cast<long long>(hi)) + ", not " + Describe(j));
    };
    switch (type) {
    case vt::I2: integral(-32768, 32767); break;
    case vt::I4: integral(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()); break;
    case vt::R4:
        if (std::fabs(d) > std::numeric_limits<float>::max())
            ctx.Fail("expects a single-precision number, not " + Describe(j));
        break;
    case vt::CY:
        if (std::fabs(d) > 9.2e14)
            ctx.Fail("expects a currency value, not " + Describe(j));
        break;
    default: break;
    }
    return d;
}

int32_t ReadReference(const Context& ctx, const Directory& dir, const json& j, const char* target)
{
    if (j.is_null())
        return -1;
    if (!j.is_string())
        ctx.Fail("expects the key of an object, not " + Describe(j));
    const std::string& key = j.get_ref<const std::string&>();
    auto it = dir.index.find(key);
    if (it == dir.index.end())
        ctx.Fail("refers to \"" + key + "\", which no object has as its key");
    const host::HostInterface* found = dir.interfaces[static_cast<size_t>(it->second)];
    if (target && host::FindHostInterface(target) && std::string_view(found->name) != target)
        ctx.Fail("expects an object of " + std::string(target) + ", but \"" + it->first + "\" is " + found->name);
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
        ctx.Fail("expects a list of numbers, not " + Describe(values));
    const uint16_t element = elementType == VT_R4 ? vt::R4 : elementType == VT_I4 ? vt::I4 : vt::R8;
    bool twoDims = !values.empty() && values.front().is_array();
    v.dimCount = twoDims ? 2 : 1;
    if (!twoDims) {
        for (const auto& n : values)
            v.numbers.push_back(ReadNumber(ctx, n, element));
        v.dims[0] = static_cast<uint32_t>(v.numbers.size());
        return v;
    }
    v.dims[0] = static_cast<uint32_t>(values.front().size());
    v.dims[1] = static_cast<uint32_t>(values.size());
    for (const auto& row : values) {
        if (!row.is_array() || row.size() != v.dims[0])
            ctx.Fail("expects lists of equal length (one per index of dimension 2)");
        for (const auto& n : row)
            v.numbers.push_back(ReadNumber(ctx, n, element));
    }
    return v;
}

Value ReadNumberArray(const Context& ctx, const json& j)
{
    if (!j.is_object())
        return ReadNumbers(ctx, j, VT_R4);
    for (const auto& [name, item] : j.items())
        if (name != "values" && name != "type" && name != "lowerBounds")
            ctx.Fail("array: unknown entry \"" + name + "\"");
    if (!j.contains("values"))
        ctx.Fail("array: \"values\" missing");
    std::string type = j.value("type", "R4");
    const VARTYPE elementType = type == "R4" ? VT_R4 : type == "R8" ? VT_R8 : type == "I4" ? VT_I4 : VT_EMPTY;
    if (elementType == VT_EMPTY)
        ctx.Fail("array: type \"" + type + "\" is none of R4, R8, I4");
    Value v = ReadNumbers(ctx, j["values"], elementType);
    if (j.contains("lowerBounds")) {
        const json& lb = j["lowerBounds"];
        if (!lb.is_array() || lb.size() != v.dimCount)
            ctx.Fail("array: \"lowerBounds\" needs one number per dimension");
        for (size_t d = 0; d < v.dimCount; ++d)
            v.lowerBounds[d] = static_cast<int32_t>(ReadNumber(ctx, lb[d], vt::I4));
    }
    return v;
}

Value ReadTexts(const Context& ctx, const json& j)
{
    if (!j.is_array())
        ctx.Fail("expects a list of texts, not " + Describe(j));
    if (!j.empty() && j.front().is_number())
        return ReadNumbers(ctx, j, VT_I4); // character codes
    Value v;
    v.type = Value::Type::Texts;
    for (const auto& t : j) {
        if (!t.is_string())
            ctx.Fail("expects a list of texts, not " + Describe(j));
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
    if (j.is_array() && !j.empty() && j.front().is_string())
        return ReadTexts(ctx, j);
    return ReadNumberArray(ctx, j);
}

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
            ctx.Fail("expects a list of object keys, not " + Describe(j));
        v.type = Value::Type::Objects;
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
        v.object = ReadReference(ctx, dir, j, e.shape == ResultShape::Object || e.type == vt::VARIANT ? e.target : nullptr);
        return v;
    case ResultShape::Plain:
        break;
    }
    switch (e.type) {
    case vt::Void:
        if (!j.is_null())
            ctx.Fail("has no result; give \"out\" or \"fail\" instead of " + Describe(j));
        return v;
    case vt::BOOL:
        v.type = Value::Type::Number;
        if (j.is_boolean())
            v.number = j.get<bool>() ? VARIANT_TRUE : VARIANT_FALSE;
        else if (j.is_number())
            v.number = ReadNumber(ctx, j, vt::I2);
        else
            ctx.Fail("expects true, false or a number, not " + Describe(j));
        return v;
    case vt::BSTR:
    case vt::Text:
        if (!j.is_string())
            ctx.Fail("expects a text, not " + Describe(j));
        v.type = Value::Type::Text;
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
    std::vector<uint16_t> refs;
    for (int i = 0; i < m.paramCount; ++i)
        if (IsByRef(m.params[i]))
            refs.push_back(m.params[i]);
    if (!out.is_array())
        ctx.Fail("\"out\" expects a list of values, one per by-reference parameter");
    if (out.size() > refs.size())
        ctx.Fail("\"out\" gives " + std::to_string(out.size()) + " values, but the member has " +
                 std::to_string(refs.size()) + " by-reference parameters");
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].is_null())
            a.outputs.emplace_back(); // left as the caller set it
        else
            a.outputs.emplace_back(ReadOutput(ctx, dir, out[i], refs[i]));
    }
    return a;
}

bool IsSettingObject(const json& j)
{
    if (!j.is_object() || j.empty())
        return false;
    return std::all_of(j.items().begin(), j.items().end(), [](const auto& item) {
        return item.key() == "result" || item.key() == "out" || item.key() == "cases" || item.key() == "fail";
    });
}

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
        ctx.Fail("\"fail\" expects a description, a negative status code or true, not " + Describe(j));
    }
    return f;
}

MemberSetting ReadSetting(const Context& ctx, const Directory& dir, const json& j, const host::HostMember& m)
{
    MemberSetting s;
    s.member = &m;
    if (!IsSettingObject(j)) {
        s.answer = ReadAnswer(ctx, dir, &j, nullptr, m);
        return s;
    }
    s.answer = ReadAnswer(ctx, dir, Entry(j, "result"), Entry(j, "out"), m);
    if (j.contains("fail"))
        s.failure = std::make_unique<const Failure>(ReadFailure(ctx, j["fail"]));
    if (!j.contains("cases"))
        return s;
    const json& cases = j["cases"];
    if (!cases.is_array())
        ctx.Fail("\"cases\" expects a list");
    std::vector<uint16_t> byValue;
    for (int i = 0; i < m.paramCount; ++i)
        if (!IsByRef(m.params[i]))
            byValue.push_back(m.params[i]);
    for (const json& c : cases) {
        if (!c.is_object() || !c.contains("args") || !c["args"].is_array())
            ctx.Fail("each case needs \"args\", a list of the by-value arguments");
        if (c["args"].size() != byValue.size())
            ctx.Fail("a case gives " + std::to_string(c["args"].size()) + " arguments, but the member takes " +
                     std::to_string(byValue.size()) + " by value");
        for (const auto& item : c.items())
            if (item.key() != "args" && item.key() != "result" && item.key() != "out")
                ctx.Fail("a case has the unknown entry \"" + item.key() + "\"");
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
        ctx.Fail("\"alsoInterfaces\" is no list of interface names");
    std::vector<GUID> iids;
    for (const json& name : names) {
        const host::HostInterface* iface = name.is_string() ? host::FindHostInterface(name.get<std::string>()) : nullptr;
        if (!iface)
            ctx.Fail("\"alsoInterfaces\" names an unknown interface: " + name.dump());
        iids.push_back(InterfaceId(*iface));
    }
    return iids;
}

ObjectData ReadObject(const std::string& file, const Directory& dir, size_t index, const std::string& key, const json& object)
{
    ObjectData data;
    data.key = key;
    data.iface = dir.interfaces[index];
    data.iid = InterfaceId(*data.iface);
    data.settings.reserve(object.size());
    for (const auto& [name, setting] : object.items()) {
        if (name == "interface")
            continue;
        if (name == "alsoInterfaces") {
            data.furtherIids = ReadFurtherInterfaces(Context{file, key, data.iface, nullptr}, setting);
            continue;
        }
        const host::HostMember* member = host::FindHostMember(*data.iface, name);
        Context ctx{file, key, data.iface, name.c_str()};
        if (!member)
            ctx.Fail(std::string("unknown member: ") + data.iface->name + " has no member \"" + name + "\"");
        data.settings.push_back(ReadSetting(ctx, dir, setting, *member));
    }
    std::sort(data.settings.begin(), data.settings.end(), [](const MemberSetting& a, const MemberSetting& b) {
        return a.member->dispid != b.member->dispid ? a.member->dispid < b.member->dispid : a.member->kind < b.member->kind;
    });
    return data;
}

} // namespace

const MemberSetting* ObjectData::Find(const host::HostMember* member) const
{
    for (const MemberSetting& s : settings)
        if (s.member == member)
            return &s;
    return nullptr;
}

int32_t Project::Find(const std::string& key) const
{
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].key == key)
            return static_cast<int32_t>(i);
    return -1;
}

GUID InterfaceId(const host::HostInterface& iface)
{
    GUID iid = GUID_NULL;
    if (iface.iid)
        platform::com::GuidFromString(iface.iid, iid);
    return iid;
}

namespace {

// Arrays and objects nest at most this deep (the file's outermost object is level 1). A host
// object model needs a handful of levels; the bound keeps every walk over a value - the checks,
// the texts and the freeing of the loader - from going deeper than its stack allows.
constexpr int kMaxNesting = 256;

// Frees what a value holds from its leaves up. The library's own destructor first moves a
// value's whole tree into a vector, which takes memory in proportion to its size: when a large
// project has used up the memory, that destructor would throw while the loader unwinds, and the
// program would end in std::terminate. An emptied list or object and a plain value are freed without allocating.
// The recursion goes as deep as the value nests, which the parse bounds.
void Dismantle(json& value) noexcept
{
    if (value.is_array()) {
        json::array_t& items = value.get_ref<json::array_t&>();
        for (json& item : items)
            Dismantle(item);
        items.clear();
    } else if (value.is_object()) {
        json::object_t& members = value.get_ref<json::object_t&>();
        for (auto& member : members)
            Dismantle(member.second);
        members.clear();
    }
}

// A value built by the loader; freed by Dismantle, whether the load succeeds or not.
struct BuiltValue {
    BuiltValue() = default;
    BuiltValue(const BuiltValue&) = delete;
    BuiltValue& operator=(const BuiltValue&) = delete;
    ~BuiltValue() { Dismantle(root); }

    json root;
};

// Builds a JSON value from the parser's events.
class TreeBuilder {
public:
    explicit TreeBuilder(json& root) : m_root(root) {}

    bool null() { return Add(nullptr); }
    bool boolean(bool value) { return Add(value); }
    bool number_integer(json::number_integer_t value) { return Add(value); }
    bool number_unsigned(json::number_unsigned_t value) { return Add(value); }
    bool number_float(json::number_float_t value, const json::string_t&) { return Add(value); }
    bool string(json::string_t& value) { return Add(value); }
    bool binary(json::binary_t& value) { return Add(json::binary(value)); } // no JSON text has one
    bool start_object(std::size_t) { return Open(json::value_t::object); }
    bool start_array(std::size_t) { return Open(json::value_t::array); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    // A key given twice keeps its last value, as in the library's own parse.
    bool key(json::string_t& name)
    {
        json& slot = m_open.back()->get_ref<json::object_t&>()[name];
        Dismantle(slot);
        m_member = &slot;
        return true;
    }

private:
    // Places a value where the parse stands and gives it.
    template <typename V>
    json& Place(V&& value)
    {
        if (m_open.empty()) {
            m_root = json(std::forward<V>(value));
            return m_root;
        }
        json& parent = *m_open.back();
        if (parent.is_array())
            return parent.get_ref<json::array_t&>().emplace_back(std::forward<V>(value));
        *m_member = json(std::forward<V>(value));
        return *m_member;
    }
    template <typename V>
    bool Add(V&& value)
    {
        Place(std::forward<V>(value));
        return true;
    }
    bool Open(json::value_t type)
    {
        m_open.push_back(&Place(json(type)));
        return true;
    }
    bool Close()
    {
        m_open.pop_back();
        return true;
    }

    json& m_root;
    std::vector<json*> m_open; // the lists and objects not yet closed, outermost first
    json* m_member = nullptr;  // the value of the key just read
};

// The kinds of values that the passes over the file tell apart.
enum class Kind { Object, List, Text, Other };

// Where an event of the parser stands: how many lists and objects are open around it, and the
// keys under which the outermost object, the members of "objects" and their members are read.
// Depth 1 is the outermost object, 2 the value of one of its entries ("objects"), 3 an object of
// the project.
struct Position {
    size_t depth = 0;
    std::string rootKey;   // the entry of the outermost object being read
    std::string objectKey; // the key of the object of the project being read
    std::string memberKey; // the member of that object being read
};

// What the first pass learns of the file without building its values: the entries of the
// outermost object and, for every key in "objects", whether its value is an object and which
// interface it names. An entry or key given twice counts with its last value, as in JSON.
struct Outline {
    struct Object {
        bool isObject = false;
        bool namesInterface = false; // "interface" is given as a text
        std::string interface;
        int occurrences = 0; // how often the key is given
    };
    bool rootIsObject = false;
    std::set<std::string> rootEntries;
    int objectsOccurrences = 0; // how often "objects" is given
    bool objectsIsObject = false;
    std::map<std::string, Object> objects; // in the order of their keys, the order of the project's objects
    bool applicationIsText = false;
    std::string application;
};

// The first pass: reads the whole text without building its values and learns its outline,
// checking that it is JSON and that its lists and objects nest at most kMaxNesting levels (the
// parser itself works without recursion). It stops at the first fault.
class OutlineScan {
public:
    enum class Stop { None, TooDeep, Syntax, NumberRange };

    explicit OutlineScan(Outline& outline) : m_outline(outline) {}

    bool null() { return Value(Kind::Other); }
    bool boolean(bool) { return Value(Kind::Other); }
    bool number_integer(json::number_integer_t) { return Value(Kind::Other); }
    bool number_unsigned(json::number_unsigned_t) { return Value(Kind::Other); }
    bool number_float(json::number_float_t, const json::string_t&) { return Value(Kind::Other); }
    bool string(json::string_t& text) { return Value(Kind::Text, &text); }
    bool binary(json::binary_t&) { return Value(Kind::Other); }
    bool start_object(std::size_t) { return Open(Kind::Object); }
    bool start_array(std::size_t) { return Open(Kind::List); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(json::string_t& name)
    {
        if (m_at.depth == 1) {
            m_at.rootKey = name;
            m_outline.rootEntries.insert(name);
        } else if (m_at.depth == 2 && m_inObjects) {
            m_at.objectKey = name;
        } else if (m_at.depth == 3 && m_inObject) {
            m_at.memberKey = name;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const json::exception& error)
    {
        m_stop = error.id == 406 ? Stop::NumberRange : Stop::Syntax; // 406: a number beyond double
        m_message = error.what();
        return false;
    }

    Stop Stopped() const { return m_stop; }
    const std::string& Message() const { return m_message; }

private:
    // A value (a list or object when it opens) at the position where the parse stands.
    bool Value(Kind kind, const std::string* text = nullptr)
    {
        if (m_at.depth == 0) {
            m_outline.rootIsObject = kind == Kind::Object;
        } else if (m_at.depth == 1 && m_at.rootKey == "objects") {
            ++m_outline.objectsOccurrences;
            m_outline.objectsIsObject = kind == Kind::Object;
            m_outline.objects.clear();
        } else if (m_at.depth == 1 && m_at.rootKey == "application") {
            m_outline.applicationIsText = kind == Kind::Text;
            m_outline.application = text ? *text : std::string();
        } else if (m_at.depth == 2 && m_inObjects) {
            Outline::Object& object = m_outline.objects[m_at.objectKey];
            object = Outline::Object{kind == Kind::Object, false, {}, object.occurrences + 1};
            m_object = &object;
        } else if (m_at.depth == 3 && m_inObject && m_at.memberKey == "interface") {
            m_object->namesInterface = kind == Kind::Text;
            m_object->interface = text ? *text : std::string();
        }
        return true;
    }
    bool Open(Kind kind)
    {
        Value(kind);
        if (m_at.depth >= static_cast<size_t>(kMaxNesting)) {
            m_stop = Stop::TooDeep;
            return false;
        }
        const bool object = kind == Kind::Object;
        if (m_at.depth == 1 && m_at.rootKey == "objects")
            m_inObjects = object;
        else if (m_at.depth == 2 && m_inObjects)
            m_inObject = object;
        ++m_at.depth;
        return true;
    }
    bool Close()
    {
        --m_at.depth;
        if (m_at.depth == 1)
            m_inObjects = false;
        else if (m_at.depth == 2)
            m_inObject = false;
        return true;
    }

    Outline& m_outline;
    Position m_at;
    bool m_inObjects = false;                // in the object of "objects"
    bool m_inObject = false;                 // in one of its objects
    Outline::Object* m_object = nullptr;     // that object's outline
    Stop m_stop = Stop::None;
    std::string m_message;
};

// The first pass over the file's text; refuses what is no JSON or nests too deep.
Outline ScanOutline(const std::string& text, const std::string& file)
{
    Outline outline;
    OutlineScan scan(outline);
    if (json::sax_parse(text, &scan))
        return outline;
    switch (scan.Stopped()) {
    case OutlineScan::Stop::TooDeep:
        throw ProjectError(file + ": nests lists and objects deeper than " + std::to_string(kMaxNesting) + " levels");
    case OutlineScan::Stop::NumberRange:
        throw ProjectError(file + ": holds a number beyond the range of a double: " + scan.Message());
    case OutlineScan::Stop::Syntax:
    case OutlineScan::Stop::None:
        break;
    }
    throw ProjectError(file + ": not a JSON file: " + scan.Message());
}

// The keys and interfaces of all objects, from the outline, in the order of the keys.
Directory ReadDirectory(const std::string& file, const Outline& outline)
{
    Directory dir;
    dir.index.reserve(outline.objects.size());
    dir.interfaces.reserve(outline.objects.size());
    for (const auto& [key, object] : outline.objects) {
        Context ctx{file, key, nullptr, nullptr};
        if (!object.isObject)
            ctx.Fail("is no JSON object");
        if (!object.namesInterface)
            ctx.Fail("names no interface (\"interface\": \"IWall\", ...)");
        const host::HostInterface* iface = host::FindHostInterface(object.interface);
        if (!iface)
            ctx.Fail("names the unknown interface \"" + object.interface + "\"");
        dir.index.emplace(key, static_cast<int32_t>(dir.interfaces.size()));
        dir.interfaces.push_back(iface);
    }
    return dir;
}

// The second pass: builds the value of one object of the project at a time, reads it into the
// project and frees it before the next, so that the load needs memory for the project and one
// object's value, not for the tree of the whole file. Of an entry or key given twice, only the
// last value is read.
class ObjectStream {
public:
    ObjectStream(const std::string& file, const Outline& outline, const Directory& dir, Project& project)
        : m_file(file), m_outline(outline), m_dir(dir), m_project(project)
    {
    }

    bool null() { return !Starts(Kind::Other) || m_builder->null(); }
    bool boolean(bool value) { return !Starts(Kind::Other) || m_builder->boolean(value); }
    bool number_integer(json::number_integer_t value) { return !Starts(Kind::Other) || m_builder->number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return !Starts(Kind::Other) || m_builder->number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text)
    {
        return !Starts(Kind::Other) || m_builder->number_float(value, text);
    }
    bool string(json::string_t& value) { return !Starts(Kind::Text) || m_builder->string(value); }
    bool binary(json::binary_t& value) { return !Starts(Kind::Other) || m_builder->binary(value); }
    bool start_object(std::size_t count) { return Open(Kind::Object, count); }
    bool start_array(std::size_t count) { return Open(Kind::List, count); }
    bool end_object() { return Close(&TreeBuilder::end_object); }
    bool end_array() { return Close(&TreeBuilder::end_array); }

    bool key(json::string_t& name)
    {
        if (m_builder)
            return m_builder->key(name);
        if (m_depth == 1)
            m_rootKey = name;
        else if (m_depth == 2 && m_inObjects)
            m_objectKey = name;
        return true;
    }

    // The first pass read the same text to its end.
    bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

private:
    // Notes a value that starts where the parse stands, and tells whether it is built: a value
    // inside an object being built, or an object of the project that is its key's last value.
    bool Starts(Kind kind)
    {
        if (m_builder)
            return true;
        if (m_depth == 1 && m_rootKey == "objects")
            m_inObjects = ++m_objectsSeen == m_outline.objectsOccurrences && kind == Kind::Object;
        else if (m_depth == 2 && m_inObjects && IsLastValue(m_objectKey) && kind == Kind::Object)
            m_builder.emplace(m_tree.root);
        return m_builder.has_value();
    }
    bool Open(Kind kind, std::size_t count)
    {
        const bool build = Starts(kind);
        ++m_depth;
        if (!build)
            return true;
        return kind == Kind::Object ? m_builder->start_object(count) : m_builder->start_array(count);
    }
    bool Close(bool (TreeBuilder::*close)())
    {
        --m_depth;
        if (m_depth == 1)
            m_inObjects = false;
        if (!m_builder)
            return true;
        (*m_builder.*close)();
        if (m_depth == 2)
            ReadBuiltObject();
        return true;
    }
    // Whether the value that starts now is the key's last one.
    bool IsLastValue(const std::string& key)
    {
        const int occurrences = m_outline.objects.at(key).occurrences;
        return occurrences == 1 || ++m_seen[key] == occurrences;
    }
    void ReadBuiltObject()
    {
        m_builder.reset();
        const size_t index = static_cast<size_t>(m_dir.index.at(m_objectKey));
        m_project.objects[index] = ReadObject(m_file, m_dir, index, m_objectKey, m_tree.root);
        Dismantle(m_tree.root);
        m_tree.root = nullptr;
    }

    const std::string& m_file;
    const Outline& m_outline;
    const Directory& m_dir;
    Project& m_project;
    BuiltValue m_tree;                     // the object being read
    std::optional<TreeBuilder> m_builder;   // while its value is read
    size_t m_depth = 0;
    std::string m_rootKey;
    std::string m_objectKey;
    bool m_inObjects = false;               // in the last value of "objects", an object
    int m_objectsSeen = 0;
    std::unordered_map<std::string, int> m_seen; // values read so far of the keys given twice
};

std::shared_ptr<const Project> ReadProject(const std::string& text, const std::string& file)
{
    const Outline outline = ScanOutline(text, file);
    if (!outline.rootIsObject || outline.objectsOccurrences == 0 || !outline.objectsIsObject)
        throw ProjectError(file + ": the file needs \"objects\": { \"<key>\": { \"interface\": ... }, ... }");
    for (const std::string& entry : outline.rootEntries)
        if (entry != "objects" && entry != "application" && entry != "comment")
            throw ProjectError(file + ": unknown entry \"" + entry + "\"");
    const Directory dir = ReadDirectory(file, outline);

    auto project = std::make_shared<Project>();
    project->file = file;
    project->objects.resize(dir.interfaces.size());
    ObjectStream stream(file, outline, dir, *project);
    if (!json::sax_parse(text, &stream))
        throw ProjectError(file + ": the project file cannot be read a second time"); // the first pass read it whole

    if (!outline.applicationIsText)
        throw ProjectError(file + ": \"application\" must give the key of the IKelto object");
    const std::string& app = outline.application;
    auto it = dir.index.find(app);
    if (it == dir.index.end() || std::string_view(dir.interfaces[static_cast<size_t>(it->second)]->name) != "IKelto")
        throw ProjectError(file + ": \"application\": \"" + app + "\" is no object of IKelto");
    project->application = it->second;
    return project;
}

// Every failure to load a project becomes a refusal that names the file: the host then serves no
// project, and its user learns why.
template <typename Load>
std::shared_ptr<const Project> Refusing(const std::string& file, Load load)
{
    try {
        return load();
    } catch (const ProjectError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw ProjectError(file + ": the project is too large to load (out of memory)");
    } catch (const std::exception& e) {
        throw ProjectError(file + ": the project cannot be loaded: " + e.what());
    }
}

} // namespace

std::shared_ptr<const Project> ParseProject(const std::string& text, const std::string& file)
{
    return Refusing(file, [&] { return ReadProject(text, file); });
}

std::shared_ptr<const Project> LoadProject(const std::string& file)
{
    return Refusing(file, [&] {
        std::string text;
        const int error = platform::file::ReadRegularFile(file, text, std::numeric_limits<std::uint64_t>::max());
        if (error == EISDIR || error == EINVAL)
            throw ProjectError(file + ": cannot open the project file: it is no regular file (a folder, a pipe, a device)");
        if (error == ENOMEM)
            throw std::bad_alloc();
        if (error == EIO)
            throw ProjectError(file + ": cannot read the project file");
        if (error != 0)
            throw ProjectError(file + ": cannot open the project file: " + std::strerror(error));
        return ReadProject(text, file);
    });
}

} // namespace hostsim
