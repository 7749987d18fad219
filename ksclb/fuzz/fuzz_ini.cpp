// Fuzz target: ini_write_string and ini_read_string on a file made of the input.
// Input: "<section>\n<key>\n<value>\n<the file's bytes>".
// Property: a write followed by a read of the key gives the written value, under the names the
// reader finds (a section name without blanks at its ends, a key without blanks and control
// characters before it and blanks behind it); every other key of every section reads as before,
// and the comment lines stay as they were. A section, key or value that would make other lines
// of the file, or a value whose end the reader would cut, is refused and the file stays as it was.
#include "fuzz/FuzzSupport.h"
#include "ksclb/Ini.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using ksfuzz::Check;

bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimControls(std::string_view text)
{
    while (!text.empty() && IsControlOrBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsControlOrBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The names of the sections as the headers give them, the unnamed section first; and the
// comment lines in order.
struct Shape {
    std::vector<std::string> sections{""};
    std::vector<std::string> comments;
};

Shape ShapeOf(std::string_view file)
{
    Shape shape;
    while (!file.empty()) {
        std::string_view line = TrimControls(ksfuzz::TakeLine(file));
        if (line.starts_with(';'))
            shape.comments.emplace_back(line);
        if (!line.starts_with('['))
            continue;
        std::string_view name = line.substr(1, line.find(']') == std::string_view::npos ? line.npos : line.find(']') - 1);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        if (!name.empty() && std::find(shape.sections.begin(), shape.sections.end(), name) == shape.sections.end())
            shape.sections.emplace_back(name);
    }
    return shape;
}

// Every key of every section with the value that a read gives.
using Values = std::map<std::pair<std::string, std::string>, std::string>;

std::string Read(const std::string& file, const std::string& section, const char* key, int& status)
{
    std::vector<char> buffer(1 << 16);
    int length = static_cast<int>(buffer.size());
    status = ini_read_string(file.c_str(), section.c_str(), key, buffer.data(), &length);
    return status == 0 ? std::string(buffer.data(), static_cast<size_t>(length)) : std::string();
}

Values ValuesOf(const std::string& file, const Shape& shape)
{
    Values values;
    for (const std::string& section : shape.sections) {
        int status = 0;
        std::string keys = Read(file, section, nullptr, status);
        for (size_t at = 0; at < keys.size();) {
            const size_t end = keys.find('\0', at);
            std::string key = keys.substr(at, end - at);
            at = end + 1;
            int keyStatus = 0;
            std::string value = Read(file, section, key.c_str(), keyStatus);
            values.emplace(std::make_pair(section, key), keyStatus == 0 ? value : "<status " + std::to_string(keyStatus) + ">");
        }
    }
    return values;
}

std::string Load(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A name that a file can hold as a key or a section: no control characters, no blanks at the
// ends, none of the characters that would make the line something else.
bool UsableName(std::string_view name, bool section)
{
    if (name.empty() || name.size() > 79 || name.front() == ' ' || name.back() == ' ')
        return false;
    if (name.front() == ';' || name.front() == '[')
        return false;
    return std::none_of(name.begin(), name.end(), [section](char c) {
        return static_cast<unsigned char>(c) < 32 || c == 127 || c == (section ? ']' : '=');
    });
}

// A text that a line cannot hold as it is: a line break in a name, a line feed in a value (a CR
// inside a value ends no line), ']' in a section name, '=' in a key, a key that would start a
// header or a comment.
bool MakesOtherLines(std::string_view section, std::string_view key, std::string_view value)
{
    const auto lineBreak = [](std::string_view text) { return text.find_first_of("\r\n") != text.npos; };
    const std::string_view trimmedKey = TrimControls(key);
    return lineBreak(section) || lineBreak(key) || value.find('\n') != value.npos || section.find(']') != section.npos ||
           key.find('=') != key.npos || trimmedKey.starts_with('[') || trimmedKey.starts_with(';');
}

// A value whose last character the reader cuts from the line.
bool CutByTheReader(std::string_view value)
{
    return !value.empty() && IsControlOrBlank(value.back());
}

std::string SectionAsFound(std::string_view name)
{
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    return std::string(name);
}

std::string KeyAsFound(std::string_view key)
{
    while (!key.empty() && IsControlOrBlank(key.front()))
        key.remove_prefix(1);
    while (!key.empty() && key.back() == ' ')
        key.remove_suffix(1);
    return std::string(key);
}

bool UsableValue(std::string_view value)
{
    if (CutByTheReader(value))
        return false;
    return std::none_of(value.begin(), value.end(),
                        [](char c) { return (static_cast<unsigned char>(c) < 32 && c != '\r') || c == 127; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input = ksfuzz::AsText(data, size);
    const std::string given(ksfuzz::TakeLine(input));
    const std::string givenKey(ksfuzz::TakeLine(input));
    const std::string value(ksfuzz::TakeLine(input));
    if ((MakesOtherLines(given, givenKey, value) || CutByTheReader(value)) && givenKey.find('\0') == givenKey.npos &&
        given.find('\0') == given.npos && value.find('\0') == value.npos) {
        const std::string file = ksfuzz::WriteFile("fuzz.ini", input);
        Check(ini_write_string(file.c_str(), given.c_str(), givenKey.c_str(), value.c_str()) < 0,
              "a text that makes other lines is refused", given + "|" + givenKey + "|" + value);
        Check(Load(file) == input, "a refused write leaves the file as it was");
        return 0;
    }
    // The names as the reader finds them; the write is given them with what it takes off.
    const std::string section = SectionAsFound(given);
    const std::string key = KeyAsFound(givenKey);
    if (given.find('\0') != given.npos || givenKey.find('\0') != givenKey.npos)
        return -1;
    if ((!section.empty() && !UsableName(section, true)) || !UsableName(key, false) || !UsableValue(value))
        return -1;
    const std::string file = ksfuzz::WriteFile("fuzz.ini", input);

    // The C interface cannot name a section or key that holds a NUL byte: with one in the file,
    // only the written key and the comments are compared.
    const bool nameable = input.find('\0') == std::string_view::npos;
    const Shape before = ShapeOf(input);
    Values expected = nameable ? ValuesOf(file, before) : Values();
    Check(ini_write_string(file.c_str(), given.c_str(), givenKey.c_str(), value.c_str()) == 0, "the write succeeds");

    int status = 0;
    const std::string read = Read(file, section, key.c_str(), status);
    const std::string written = Load(file);
    Check(status == 0 && read == value, "the read gives the written value", "read \"" + read + "\" of:\n" + written);

    const Shape after = ShapeOf(written);
    Check(after.comments == before.comments, "the comment lines stay", written);
    if (!nameable)
        return 0;
    expected[{section, key}] = value;
    Shape both = before;
    if (std::find(both.sections.begin(), both.sections.end(), section) == both.sections.end())
        both.sections.push_back(section);
    Check(ValuesOf(file, both) == expected, "every other key reads as before", written);
    return 0;
}
