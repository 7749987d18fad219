#pragma once
// Helpers shared by the tests of the XML library.
#include "KSXML/XML_DOM.h"
#include "KSXML/XML_DOMUtilSchema.h"
#include "KSXML/XML_DOMUtilities.h"
#include "ksStandard/KSString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

namespace xmltest {

// Reaches the protected members of the utilities object.
struct UtilitiesAccess : XML_DOMUtilities {
    using XML_DOMUtilities::getCDATANode;
    using XML_DOMUtilities::getElementAttribute;
    using XML_DOMUtilities::getElementNode;
    using XML_DOMUtilities::getErrorStatus;
    using XML_DOMUtilities::getTextNode;
    using XML_DOMUtilities::releaseUtilities;
    static XML_DOMUtilities* current() { return Utilities; }
    // The member named through this class is the base's own, so it applies to any object.
    static XML_DOM::Error statusOf(const XML_DOMUtilities* utilities)
    {
        XML_DOM::Error (XML_DOMUtilities::*status)() const = &UtilitiesAccess::getErrorStatus;
        return (utilities->*status)();
    }
};

inline XML_DOMUtilities& Utilities()
{
    XML_DOMUtilities* utilities = XML_DOMUtilities::getUtilities(0);
    if (!utilities)
        throw std::runtime_error("no XML utilities");
    return *utilities;
}

inline XML_DOMDocument Create(const char* root)
{
    XML_DOMDocument document;
    Utilities().createDocument(root, document);
    return document;
}

inline XML_DOMDocument Parse(const std::string& text)
{
    XML_DOMDocument document;
    Utilities().parseText(text.data(), text.size(), document);
    return document;
}

inline std::string Write(XML_DOMDocument& document)
{
    std::ostringstream out;
    EXPECT_EQ(Utilities().writeDocument(document, out, 0, 0), XML_DOM::NoError);
    return out.str();
}

// A document that the serializer fails on part way: it is in ISO-8859-1, and an element name
// holds a character that this encoding has no byte for (a name cannot be written as a
// reference). Every text of a document can be written; a name in a foreign encoding cannot.
inline XML_DOMDocument Unwritable()
{
    XML_DOMDocument document = Parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Root a=\"1\"/>");
    document.getDocumentElement().appendTextElement("Cost\xE2\x82\xAC", "1");
    return document;
}

inline std::string Text(const KS::CKSString& text)
{
    return text.c_str();
}

inline std::string NameOf(const XML_DOMNode& node)
{
    KS::CKSString name;
    node.getNodeName(name);
    return name.c_str();
}

inline long ChildCount(const XML_DOMNode& node)
{
    XML_DOMNodeList children;
    node.getChildNodes(children);
    return children.length();
}

inline XML_DOMNode ChildAt(const XML_DOMNode& node, long index)
{
    XML_DOMNodeList children;
    node.getChildNodes(children);
    XML_DOMNode child;
    children.item(index, child);
    return child;
}

// The variant leaves the four stream-based operations to a derived class, and a class that
// implements those four is complete.
class Schema : public XML_DOMUtilSchema {
public:
    using XML_DOMUtilSchema::createDocument;
    using XML_DOMUtilSchema::readDocument;
    using XML_DOMUtilSchema::writeDocument;
    void parseDocument(std::istream& in, XML_DOMDocument& out) override
    {
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        parseText(text.data(), text.size(), out);
    }
    void readDocument(const char* path, XML_DOMDocument& out) override { out = readDocument(path); }
    void createDocument(const char* rootName, XML_DOMDocument& out) override { out = createDocument(rootName); }
    XML_DOM::Error writeDocument(XML_DOMDocument& document, std::ostream& out, int, int) override
    {
        StreamSink sink(out);
        return writeDocument(document, sink);
    }
    XML_DOM::Error status() const { return getErrorStatus(); }

private:
    struct StreamSink final : XML_DOMByteSink {
        explicit StreamSink(std::ostream& stream) : out(stream) {}
        bool write(const char* bytes, std::size_t count) override
        {
            return static_cast<bool>(out.write(bytes, static_cast<std::streamsize>(count)));
        }
        std::ostream& out;
    };
};

// A folder of its own for a test, removed with the object.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ksxml-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace xmltest
