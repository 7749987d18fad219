// Fuzz target: the flat function interface driven by the input, one command a line:
//   p<text>         XML_parseDocument of the text
//   g<c><path>      XML_getAttributes(key, path) of a key handed out earlier (c picks which)
//   c<c>            XML_closeDocument of a key handed out earlier (open or closed)
// Property: a key is never handed out twice while open; closing gives true exactly for an open
// key; a closed key reads no attributes; reading twice gives the same attributes. Every document
// is closed at the end: the leak checker finds what stays, the address checker any access to a
// closed document. No accepted document nests deeper than the parse's depth bound, so a path of
// more steps than that reads nothing. The parses run under bounds scaled down by the harness
// scale, so that inputs near every bound are small.
#include "KSXML/XML_FlatInterface.h"
#include "KSXML/XML_Limits.h"
#include "KSXML/testing/XML_TestBounds.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using ksfuzz::Check;

// The steps of a path at least: the runs of separators ("/a//b" has two steps however the
// separators between them are read).
std::size_t Steps(const std::string& path)
{
    std::size_t runs = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        runs += path[i] == '/' && (i == 0 || path[i - 1] != '/');
    return runs;
}

struct Session {
    std::vector<int> handedOut; // every key in the order given
    std::set<int> open;

    ~Session()
    {
        for (int key : open)
            XML_closeDocument(key);
    }

    int Pick(std::string_view& command) const
    {
        const int choice = command.empty() ? 0 : static_cast<unsigned char>(command.front());
        command.remove_prefix(command.empty() ? 0 : 1);
        return handedOut.empty() ? choice - 128 : handedOut[static_cast<size_t>(choice) % handedOut.size()];
    }

    void Parse(std::string_view text)
    {
        const std::string copy(text); // the length counts, not a NUL
        const int key = XML_parseDocument(copy.data(), static_cast<int>(copy.size()));
        if (key == -1)
            return; // the table is full
        Check(key >= 0, "a key is -1 or a table index");
        Check(open.insert(key).second, "a key is not handed out while it is open");
        handedOut.push_back(key);
    }

    void Read(std::string_view command) const
    {
        const int key = Pick(command);
        // The interface takes the path as a C string: it ends at the first NUL.
        const std::string path(command.substr(0, command.find('\0')));
        XML_AttributeMap first{{"stale", "value"}};
        XML_getAttributes(key, path.c_str(), &first);
        if (!open.contains(key))
            Check(first.empty(), "a closed or unknown key reads nothing");
        if (Steps(path) > XML_Guard::DepthBound())
            Check(first.empty(), "a path deeper than the depth bound reads nothing");
        XML_AttributeMap second;
        XML_getAttributes(key, path.c_str(), &second);
        Check(first == second, "a read gives the same attributes again");
    }

    void Close(std::string_view command)
    {
        const int key = Pick(command);
        const bool wasOpen = open.erase(key) == 1;
        Check(XML_closeDocument(key) == wasOpen, "closing gives true exactly for an open key");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    [[maybe_unused]] static const bool scaled = [] {
        XML_Guard::ScaleBoundsForTesting(XML_Guard::FuzzHarnessScale);
        return true;
    }();
    std::string_view input = ksfuzz::AsText(data, size);
    Session session;
    for (int commands = 0; !input.empty() && commands < 64; ++commands) {
        std::string_view command = ksfuzz::TakeLine(input);
        if (command.empty())
            continue;
        const char op = command.front();
        command.remove_prefix(1);
        if (op == 'p')
            session.Parse(command);
        else if (op == 'g')
            session.Read(command);
        else if (op == 'c')
            session.Close(command);
    }
    return 0;
}
