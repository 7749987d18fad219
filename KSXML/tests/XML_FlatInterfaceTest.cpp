/*
 * Drives the flat XML interface, where a parsed document is known to its caller only by an integer
 * key. A text goes in through XML_parseDocument, its key then goes with a path into
 * XML_getAttributes, and XML_closeDocument ends the key. The helper Attributes turns each lookup
 * into a standard map, so a path that finds nothing and an element without attributes both compare
 * as the empty map. Every test opens its own documents, but the locale and the parser utilities
 * belong to the whole process, so tests that change them affect what runs later.
 */
#include "KSXML/XML_FlatInterface.h"
#include "KSXML/tests/XML_TestSupport.h"

#include <set>
#include <string>

using namespace xmltest;

namespace {

// The order of the children matters: Other is the third child of Export, so a wildcard with index
// 3 must count across names. Twelve E elements make a two-digit index necessary.
const char* const ExportText = "<Export><Item id=\"1\"/><Item id=\"7\" name=\"second\"/><Other k=\"o\"/>"
                               "<List><E n=\"1\"/><E n=\"2\"/><E n=\"3\"/><E n=\"4\"/><E n=\"5\"/><E n=\"6\"/>"
                               "<E n=\"7\"/><E n=\"8\"/><E n=\"9\"/><E n=\"10\"/><E n=\"11\"/><E n=\"12\"/>"
                               "</List></Export>";

std::map<std::string, std::string> Attributes(int key, const char* path)
{
    XML_AttributeMap attributes;
    // This entry must be gone after the call. If a failed lookup left the map as it was, each case
    // that expects an empty map would fail here.
    attributes.emplace("stale", "value");
    XML_getAttributes(key, path, &attributes);
    std::map<std::string, std::string> result;
    for (const auto& [name, value] : attributes)
        result.emplace(name.c_str(), value.c_str());
    return result;
}

using Map = std::map<std::string, std::string>;

} // namespace

TEST(XmlFlatInterface, PathsAddressElements)
{
    const int key = XML_parseDocument(ExportText, 0);
    // Indexes count from 1 and default to 1, among the siblings that match the step. The leading
    // slash may be missing, and the index on the root step has no effect: /Export[5]/Other still
    // finds k="o". Malformed steps, a trailing slash and indexes out of range find nothing.
    struct Case {
        const char* path;
        Map expected;
    } cases[] = {
        {"/Export/Item[2]", {{"id", "7"}, {"name", "second"}}},
        {"/*/Item[2]", {{"id", "7"}, {"name", "second"}}},
        {"Export/Item[2]", {{"id", "7"}, {"name", "second"}}},
        {"/Export/Item", {{"id", "1"}}},
        {"/Export/Item[1]", {{"id", "1"}}},
        {"/Export/*[3]", {{"k", "o"}}},
        {"/Export/List/E[12]", {{"n", "12"}}},
        {"/Export[5]/Other", {{"k", "o"}}},
        {"/Export", {}},
        {"/Export/Item[3]", {}},
        {"/Export/Item[0]", {}},
        {"/Export/Item[-1]", {}},
        {"/Export/Item[x]", {}},
        {"/Export/Item[]", {}},
        {"/Export/Item[2", {}},
        {"/Other/Item", {}},
        {"//Export", {}},
        {"/", {}},
        {"", {}},
        {nullptr, {}},
        {"/Export/Item/", {}},
        {"/Export/List/E[13]", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Attributes(key, c.path), c.expected) << (c.path ? c.path : "(null)");
    // A null map is accepted; the call merely has to return.
    XML_getAttributes(key, "/Export", nullptr);
    EXPECT_TRUE(XML_closeDocument(key));
}

TEST(XmlFlatInterface, KeysAndClosing)
{
    const int first = XML_parseDocument(ExportText, 0);
    // A length of -1 works like 0: the text is read up to its terminator.
    const int second = XML_parseDocument(ExportText, -1);
    EXPECT_NE(first, second);
    EXPECT_GE(first, 0);
    EXPECT_EQ(Attributes(second, "/Export/Item[2]").at("id"), "7");
    EXPECT_TRUE(XML_closeDocument(first));
    EXPECT_FALSE(XML_closeDocument(first));
    // A closed key finds nothing, while the second document, parsed from the same text, still
    // answers.
    EXPECT_EQ(Attributes(first, "/Export/Item"), Map{});
    EXPECT_EQ(Attributes(second, "/Export/Item").at("id"), "1");
    EXPECT_TRUE(XML_closeDocument(second));
}

TEST(XmlFlatInterface, TextIsBoundedByItsLength)
{
    // The length given ends the text even without a terminator behind it.
    const std::string text = "<A x=\"1\"/><garbage";
    // The element <A x="1"/> is exactly 10 characters long, so the broken tag behind it is never
    // parsed.
    const int key = XML_parseDocument(text.data(), 10);
    EXPECT_EQ(Attributes(key, "/A"), (Map{{"x", "1"}}));
    XML_closeDocument(key);

    // A text that does not parse still gets a key; its entry holds no document.
    testing::internal::CaptureStderr();
    const int broken = XML_parseDocument("<A>", 3);
    const int none = XML_parseDocument(nullptr, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Fatal Error at file"), std::string::npos);
    EXPECT_EQ(Attributes(broken, "/A"), Map{});
    EXPECT_EQ(Attributes(none, "/*"), Map{});
    EXPECT_TRUE(XML_closeDocument(broken));
    EXPECT_TRUE(XML_closeDocument(none));
}

TEST(XmlFlatInterface, ManyOpenDocumentsHaveDistinctKeys)
{
    std::set<int> keys;
    for (int i = 0; i < 200; ++i)
        keys.insert(XML_parseDocument("<A/>", 0));
    EXPECT_EQ(keys.size(), 200u);
    for (int key : keys)
        EXPECT_TRUE(XML_closeDocument(key));
}

TEST(XmlFlatInterface, ParsesAfterTheUtilitiesWereMadeAnew)
{
    const int before = XML_parseDocument("<A x=\"1\"/>", 0);
    EXPECT_EQ(Attributes(before, "/A"), (Map{{"x", "1"}}));
    // Releasing the utilities object ends the parser library and the documents with it.
    UtilitiesAccess::releaseUtilities();
    // The key outlives its document: lookups find nothing, yet closing it below still succeeds
    // once.
    EXPECT_EQ(Attributes(before, "/A"), Map{});
    const int after = XML_parseDocument("<B y=\"2\"/>", 0);
    EXPECT_EQ(Attributes(after, "/B"), (Map{{"y", "2"}}));
    EXPECT_TRUE(XML_closeDocument(before));
    EXPECT_TRUE(XML_closeDocument(after));
}

// The path walk goes by siblings: the last of 100,000 children is found in one pass (the time is
// measured by the benchmark bench_Xml). Names compare as the process's locale compares texts.
TEST(XmlFlatInterface, AWideDocumentIsWalkedInOnePass)
{
    constexpr int Children = 100000;
    std::string text = "<Export>";
    // Odd numbers become IWall and even ones IDoor, so the k-th IWall has id 2k-1 and the k-th
    // IDoor 2k. IWall[50000] is therefore 99999, and IDoor[50001] is one past the last.
    for (int i = 1; i <= Children; ++i)
        text += (i % 2 ? "<IWall id=\"" : "<IDoor id=\"") + std::to_string(i) + "\"/>";
    text += "</Export>";
    const int key = XML_parseDocument(text.c_str(), 0);
    EXPECT_EQ(Attributes(key, "/Export/IWall[50000]"), (Map{{"id", "99999"}}));
    EXPECT_EQ(Attributes(key, "/Export/*[100000]"), (Map{{"id", "100000"}}));
    EXPECT_EQ(Attributes(key, "/Export/IDoor[50001]"), Map{});
    // Under this locale names must still match exactly: IDoor is found and IDOOR is not.
    ASSERT_TRUE(KS::CKSString::SetLocale("de_DE"));
    EXPECT_EQ(Attributes(key, "/Export/IDoor[50000]"), (Map{{"id", "100000"}}));
    EXPECT_EQ(Attributes(key, "/Export/IDOOR[1]"), Map{});
    // The locale is set for the process, so it has to go back before other tests run.
    KS::CKSString::SetLocale("C");
    EXPECT_TRUE(XML_closeDocument(key));
}
