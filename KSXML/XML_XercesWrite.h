#pragma once
// What both writers of the library (the utilities object's and the load-and-save variant's) do
// around the parser library's serializer: the document is prepared so that what is written
// reads back as it is, and files are written as the serializer makes the bytes.
#include "KSXML/XML_DOMUtilities.h"
#include "platform/file/FileReplace.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/XMLFormatter.hpp>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace XML_Write {

// Keeps the serializer's indentation out of the elements whose blanks are data: an element with
// xml:space="preserve" and its descendants, up to one with xml:space="default". The serializer
// writes a line break and indentation before start tags, comments and instructions, and before
// the end tag of an element that took more than one line, wherever its pretty-printing
// parameter is set at that moment; and it shows each node to its filter before it writes it.
// Shown a node, this filter sets the parameter for what the serializer writes until it shows
// the next one: the layout before the node (in its parent), and when the node has no children,
// the end tags of the elements whose last descendant it is.
class PreservedSpace final : public xercesc::DOMLSSerializerFilter {
public:
    void attach(xercesc::DOMConfiguration& configuration) { m_configuration = &configuration; }

    FilterAction acceptNode(const xercesc::DOMNode* node) const override;
    ShowType getWhatToShow() const override;

    // Whether the blanks of element are data, inherited when it says nothing of them.
    static bool Preserves(const xercesc::DOMNode* element, bool inherited);

private:
    struct Open {
        const xercesc::DOMNode* node;
        bool preserve; // whether blanks are data in its content
    };
    void setLayout(bool pretty) const;

    xercesc::DOMConfiguration* m_configuration = nullptr;
    mutable std::vector<Open> m_open; // the elements from the root down to the node shown last
    mutable bool m_pretty = true;
};

// Prepares a document for one serialisation and leaves it as it was afterwards.
//
// A CDATA section cannot hold "]]>", and the serializer loses those three characters when it
// splits such a section; it is split here between "]]" and ">" into sections of its own
// ("a]]>b" is written as "a]]" and ">b"), whose texts read back give the text whole.
//
// Pretty printing indents each line by the depth of its element: a deep document would grow
// without end (a thousand chains of 2,000 levels made 8 GB of blanks from 14 MB). It is given
// up where the indentation would pass IndentBudget and IndentPerNode bytes per node: such a
// document is written without indentation.
class Preparation {
public:
    static constexpr std::uint64_t IndentBudget = std::uint64_t{16} << 20;
    static constexpr std::uint64_t IndentPerNode = 32;

    explicit Preparation(xercesc::DOMNode* document);
    ~Preparation();
    Preparation(const Preparation&) = delete;
    Preparation& operator=(const Preparation&) = delete;

    bool prettyPrint() const { return m_prettyPrint; }
    // Whether the document is plain enough for WritePlain: besides its element only elements
    // and texts of the parser's own classes, attributes of no namespace that the document
    // specifies, texts and values without control characters or noncharacters, no text of
    // blanks only, and pretty printing without blanks that are data.
    bool plain() const { return m_plain && m_prettyPrint && !m_preservesSpace; }

    // Sets the serializer's layout for the document: pretty-printed when it is (and the
    // serializer can), with no indentation where the document's blanks are data. The
    // preparation must outlive the serializer's writing.
    void layOut(xercesc::DOMLSSerializer& serializer) const;

private:
    void split(xercesc::DOMCDATASection* section);

    struct Split {
        xercesc::DOMCDATASection* section;
        std::u16string text;                  // the section's own text, given back afterwards
        std::vector<xercesc::DOMNode*> added; // the sections added after it
    };
    void notePlain(const xercesc::DOMNode* node);

    std::vector<Split> m_splits;
    bool m_prettyPrint = true;
    bool m_plain = true;
    bool m_preservesSpace = false; // some element says that its blanks are data
    mutable PreservedSpace m_preservedSpace;
};

// Writes a plain document (Preparation::plain) in UTF-8 as the parser library's serializer writes
// it pretty-printed: the same bytes, without the cost that its formatter takes for every
// character and every blank of the indentation. False, with nothing written, where the document
// declares another version than 1.0 or another encoding than UTF-8.
class SinkTarget;
bool WritePlain(const xercesc::DOMDocument& document, const Preparation& preparation, SinkTarget& target);

// Connects the serializer to a byte sink. The serializer hands over a few bytes at a time (a
// name, a bracket, an indentation): they are gathered here and given to the sink in large pieces.
// A sink that refuses bytes, or fails with an exception (which must not cross the parser
// library), gets no further bytes.
class SinkTarget final : public xercesc::XMLFormatTarget {
public:
    explicit SinkTarget(XML_DOMByteSink& sink) : m_sink(&sink) {}
    ~SinkTarget() override = default;

    void writeChars(const XMLByte* const toWrite, const XMLSize_t count, xercesc::XMLFormatter* const) override
    {
        const char* bytes = reinterpret_cast<const char*>(toWrite);
        if (count > m_pending.size() - m_used) {
            flush();
            if (count >= m_pending.size()) {
                pass(bytes, count);
                return;
            }
        }
        std::memcpy(m_pending.data() + m_used, bytes, count);
        m_used += count;
    }

    // Gives the gathered bytes to the sink.
    void flush() override
    {
        pass(m_pending.data(), m_used);
        m_used = 0;
    }

    bool failed() const { return m_failed; }

private:
    void pass(const char* bytes, std::size_t count)
    {
        if (m_failed || count == 0)
            return;
        try {
            m_failed = !m_sink->write(bytes, count);
        } catch (...) {
            m_failed = true;
        }
    }

    XML_DOMByteSink* m_sink;
    std::array<char, 16384> m_pending;
    std::size_t m_used = 0;
    bool m_failed = false;
};

// A byte sink that writes a file's new contents through the suite's file replacement, piece by
// piece as the serializer makes them. Nothing replaces the file until commit().
class FileSink final : public XML_DOMByteSink {
public:
    explicit FileSink(const std::string& path);

    // 0 when the file can be written, else the errno.
    int error() const { return m_error; }
    bool write(const char* bytes, std::size_t count) override;
    // Makes the bytes written the file's contents: 0 or an errno (the file then stays as it was).
    int commit();

private:
    platform::file::CFileReplacement m_replacement;
    int m_error;
};

// Sets the encoding of an output: the given one (the parser's names of the byte orders it finds
// without a declaration, "UTF-16 (LE)" and the like, as the registered name they stand for), or
// UTF-8 when none is given. UTF-16 and UCS-4 are written with the byte order mark that a
// document in them begins with; UTF-8 stays without one.
void SetEncoding(xercesc::DOMLSOutput& output, xercesc::DOMConfiguration& configuration, const XMLCh* encoding);

// Whether document would read again once written: it has its one element and nothing a document
// may not hold (text beside the element above all). Reports why not on the standard error stream.
bool ReadsBack(const xercesc::DOMDocument* document);

// The serializer writes the identifiers of the document type in double quotation marks, whatever
// they hold. For one serialisation, a system identifier that holds a double quotation mark is
// written in single ones; an identifier that holds both marks cannot be written (failure()).
class DoctypeLine {
public:
    explicit DoctypeLine(xercesc::DOMDocument* document);
    ~DoctypeLine();
    DoctypeLine(const DoctypeLine&) = delete;
    DoctypeLine& operator=(const DoctypeLine&) = delete;

    // Empty, or why the document cannot be written.
    const std::string& failure() const { return m_failure; }

private:
    xercesc::DOMDocumentType* m_doctype = nullptr; // changed for the serialisation, else null
    const XMLCh* m_name = nullptr;
    const XMLCh* m_publicId = nullptr;
    const XMLCh* m_systemId = nullptr;
    std::u16string m_line;
    std::string m_failure;
};

} // namespace XML_Write
