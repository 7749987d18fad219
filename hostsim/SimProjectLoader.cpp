// Loading the project of the simulated host: two passes of a streaming parse over the file's text,
// the first learning its outline, the second reading one object of the project at a time.
#include "hostsim/SimProjectValues.h"

#include "platform/com/CallWait.h"
#include "platform/file/RegularFile.h"
#include "platform/text/SystemErrorText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

namespace hostsim {

using nlohmann::json;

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

// Where an event of the parser stands, for both passes: how many lists and objects are open
// around it, and the keys under which the outermost object, the members of "objects" and their
// members are read. Depth 1 is the outermost object, 2 the value of one of its entries
// ("objects"), 3 an object of the project. A pass says, when a value opens, whether it follows
// it as "objects" or as an object of the project; keys inside a value it does not follow are not
// noted.
class Position {
public:
    size_t Depth() const { return m_depth; }
    const std::string& ObjectKey() const { return m_objectKey; }

    // The value that starts now is the value of the outermost object's entry `name`.
    bool AtEntry(std::string_view name) const { return m_depth == 1 && m_rootKey == name; }
    // ... the value of a key of the followed "objects": an object of the project.
    bool AtProjectObject() const { return m_depth == 2 && m_inObjects; }
    // ... the value of the member `name` of the followed object of the project.
    bool AtMember(std::string_view name) const { return m_depth == 3 && m_inObject && m_memberKey == name; }

    void Key(const std::string& name)
    {
        if (m_depth == 1)
            m_rootKey = name;
        else if (AtProjectObject())
            m_objectKey = name;
        else if (m_depth == 3 && m_inObject)
            m_memberKey = name;
    }
    // A list or object opens; `follow`: the pass reads into it as "objects" or as an object of
    // the project, where it stands at one of them.
    void Open(bool follow)
    {
        if (AtEntry("objects"))
            m_inObjects = follow;
        else if (AtProjectObject())
            m_inObject = follow;
        ++m_depth;
    }
    // Every 256th list or object that closes gives the caller's loop a turn: a large project
    // takes seconds to load, and the caller's window is to stay painted meanwhile.
    void Close()
    {
        if ((++m_closed & 0xFFu) == 0)
            platform::com::ServerWorking();
        --m_depth;
        if (m_depth == 1)
            m_inObjects = false;
        else if (m_depth == 2)
            m_inObject = false;
    }

private:
    size_t m_depth = 0;
    std::string m_rootKey;   // the entry of the outermost object being read
    std::string m_objectKey; // the key of the object of the project being read
    std::string m_memberKey; // the member of that object being read
    bool m_inObjects = false; // in the followed value of "objects"
    bool m_inObject = false;  // in a followed object of the project
    unsigned m_closed = 0;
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
        if (m_at.Depth() == 1)
            m_outline.rootEntries.insert(name);
        m_at.Key(name);
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const json::exception& error)
    {
        m_stop = error.id == 406 ? Stop::NumberRange : Stop::Syntax; // 406: a number beyond double
        m_position = position;
        return false;
    }

    Stop Stopped() const { return m_stop; }
    // The byte at which the parser stopped (counted from 1).
    std::size_t StopByte() const { return m_position; }

private:
    // A value (a list or object when it opens) at the position where the parse stands.
    bool Value(Kind kind, const std::string* text = nullptr)
    {
        if (m_at.Depth() == 0) {
            m_outline.rootIsObject = kind == Kind::Object;
        } else if (m_at.AtEntry("objects")) {
            ++m_outline.objectsOccurrences;
            m_outline.objectsIsObject = kind == Kind::Object;
            m_outline.objects.clear();
        } else if (m_at.AtEntry("application")) {
            m_outline.applicationIsText = kind == Kind::Text;
            m_outline.application = text ? *text : std::string();
        } else if (m_at.AtProjectObject()) {
            Outline::Object& object = m_outline.objects[m_at.ObjectKey()];
            object = Outline::Object{kind == Kind::Object, false, {}, object.occurrences + 1};
            m_object = &object;
        } else if (m_at.AtMember("interface")) {
            m_object->namesInterface = kind == Kind::Text;
            m_object->interface = text ? *text : std::string();
        }
        return true;
    }
    bool Open(Kind kind)
    {
        Value(kind);
        if (m_at.Depth() >= static_cast<size_t>(kMaxNesting)) {
            m_stop = Stop::TooDeep;
            return false;
        }
        m_at.Open(kind == Kind::Object);
        return true;
    }
    bool Close()
    {
        m_at.Close();
        return true;
    }

    Outline& m_outline;
    Position m_at;
    Outline::Object* m_object = nullptr;     // the outline of the object of the project being read
    Stop m_stop = Stop::None;
    std::size_t m_position = 0;
};

// "Zeile <l>, Spalte <c>" of the byte (counted from 1) where the parser stopped; the column
// counts bytes, as the parser does.
std::string LineAndColumn(const std::string& text, std::size_t position)
{
    const std::size_t end = std::min(position, text.size());
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i + 1 < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "Zeile " + std::to_string(line) + ", Spalte " + std::to_string(end - lineStart);
}

// The first pass over the file's text; refuses what is no JSON or nests too deep.
Outline ScanOutline(const std::string& text, const std::string& file)
{
    Outline outline;
    OutlineScan scan(outline);
    if (json::sax_parse(text, &scan))
        return outline;
    switch (scan.Stopped()) {
    case OutlineScan::Stop::TooDeep:
        throw ProjectError(file + ": Listen und Objekte sind tiefer als " + std::to_string(kMaxNesting) +
                           " Ebenen verschachtelt");
    case OutlineScan::Stop::NumberRange:
        throw ProjectError(file + ": Die Zahl in " + LineAndColumn(text, scan.StopByte()) +
                           " liegt außerhalb des Bereichs einer Gleitkommazahl (double)");
    case OutlineScan::Stop::Syntax:
    case OutlineScan::Stop::None:
        break;
    }
    throw ProjectError(file + ": Die Datei ist keine gültige JSON-Datei (Syntaxfehler in " +
                       LineAndColumn(text, scan.StopByte()) + ")");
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
            ctx.Fail("ist kein JSON-Objekt");
        if (!object.namesInterface)
            ctx.Fail("nennt keine Schnittstelle (\"interface\": \"IWall\", ...)");
        const host::HostInterface* iface = host::FindHostInterface(object.interface);
        if (!iface)
            ctx.Fail("nennt die unbekannte Schnittstelle \"" + object.interface + "\"");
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
        m_at.Key(name);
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
        if (m_at.AtEntry("objects"))
            ++m_objectsSeen;
        else if (m_at.AtProjectObject() && IsLastValue(m_at.ObjectKey()) && kind == Kind::Object)
            m_builder.emplace(m_tree.root);
        return m_builder.has_value();
    }
    // Of the values of "objects", only the last is followed (when it is an object).
    bool Follows(Kind kind) const
    {
        return kind == Kind::Object && (!m_at.AtEntry("objects") || m_objectsSeen == m_outline.objectsOccurrences);
    }
    bool Open(Kind kind, std::size_t count)
    {
        const bool build = Starts(kind);
        m_at.Open(Follows(kind));
        if (!build)
            return true;
        return kind == Kind::Object ? m_builder->start_object(count) : m_builder->start_array(count);
    }
    bool Close(bool (TreeBuilder::*close)())
    {
        m_at.Close();
        if (!m_builder)
            return true;
        (*m_builder.*close)();
        if (m_at.Depth() == 2)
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
        const size_t index = static_cast<size_t>(m_dir.index.at(m_at.ObjectKey()));
        m_project.objects[index] = ReadObject(m_file, m_dir, index, m_at.ObjectKey(), m_tree.root);
        Dismantle(m_tree.root);
        m_tree.root = nullptr;
    }

    const std::string& m_file;
    const Outline& m_outline;
    const Directory& m_dir;
    Project& m_project;
    BuiltValue m_tree;                     // the object being read
    std::optional<TreeBuilder> m_builder;   // while its value is read
    Position m_at;
    int m_objectsSeen = 0;
    std::unordered_map<std::string, int> m_seen; // values read so far of the keys given twice
};

std::shared_ptr<const Project> ReadProject(const std::string& text, const std::string& file, uid_t owner = ::geteuid())
{
    const Outline outline = ScanOutline(text, file);
    if (!outline.rootIsObject || outline.objectsOccurrences == 0 || !outline.objectsIsObject)
        throw ProjectError(file + ": Die Datei braucht \"objects\": { \"<Schlüssel>\": { \"interface\": ... }, ... }");
    for (const std::string& entry : outline.rootEntries)
        if (entry != "objects" && entry != "application" && entry != "comment")
            throw ProjectError(file + ": unbekannter Eintrag \"" + entry + "\"");
    const Directory dir = ReadDirectory(file, outline);

    auto project = std::make_shared<Project>();
    project->file = file;
    project->owner = owner;
    project->objects.resize(dir.interfaces.size());
    ObjectStream stream(file, outline, dir, *project);
    if (!json::sax_parse(text, &stream))
        throw ProjectError(file + ": Die Projektdatei kann kein zweites Mal gelesen werden"); // the first pass read it whole

    if (!outline.applicationIsText)
        throw ProjectError(file + ": \"application\" muss den Schlüssel des IKelto-Objekts angeben");
    const std::string& app = outline.application;
    auto it = dir.index.find(app);
    if (it == dir.index.end() || std::string_view(dir.interfaces[static_cast<size_t>(it->second)]->name) != "IKelto")
        throw ProjectError(file + ": \"application\": \"" + app + "\" ist kein Objekt von IKelto");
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
        throw ProjectError(file + ": Das Projekt ist zu groß, um es zu laden (nicht ausreichend Arbeitsspeicher)");
    } catch (const std::exception& e) {
        throw ProjectError(file + ": Das Projekt kann nicht geladen werden: " + e.what());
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
        struct stat status {};
        const int error =
            platform::file::ReadRegularFile(file, text, std::numeric_limits<std::uint64_t>::max(), &status);
        if (error == EISDIR || error == EINVAL)
            throw ProjectError(file + ": Die Projektdatei kann nicht geöffnet werden: Sie ist keine reguläre Datei "
                                      "(sondern ein Verzeichnis, eine Pipe oder ein Gerät)");
        if (error == ENOMEM)
            throw std::bad_alloc();
        if (error == EIO)
            throw ProjectError(file + ": Die Projektdatei kann nicht gelesen werden");
        if (error != 0)
            throw ProjectError(file + ": Die Projektdatei kann nicht geöffnet werden: " +
                               platform::text::SystemErrorText(error));
        return ReadProject(text, file, status.st_uid);
    });
}

} // namespace hostsim