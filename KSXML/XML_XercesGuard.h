#pragma once
// The one parser configuration of this library for input that may come from anywhere: the
// utilities object (parseDocument, parseText, readDocument, and so the flat interface) and the
// load-and-save variant parse through it, within the bounds of XML_Limits.h. A document beyond
// a bound is refused while it is parsed, before more is built, with the parse's usual report and
// no document.
#include "KSXML/XML_Limits.h"
#include "KSXML/XML_OneThread.h"
#include "KSXML/XML_XercesPrivate.h"

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/framework/XMLBuffer.hpp>
#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/DOMLSParserImpl.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include <xercesc/util/TransService.hpp>
#include <xercesc/framework/XMLNotationDecl.hpp>
#include <xercesc/validators/DTD/DTDAttDef.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace XML_Guard {

// The divisor of the bounds that scale (1 for every document of users). Only the static library
// for tests sets it; it is not exported from the shared library.
extern unsigned BoundsDivisor __attribute__((visibility("hidden")));

// Where and why a parse was refused.
struct Refusal {
    std::string reason; // empty while the parse is not refused
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// The counts of one parse against its bounds. While it is alive, the parser's allocations are
// held against its allocation bound. Guards chain through one process-wide pointer to the guard
// in force: they serve one thread, and end in the reverse order of their making (a guard that
// ends out of order, or on another thread, ends the process: the chain would be broken).
class ParseGuard {
public:
    explicit ParseGuard(std::uint64_t inputBytes);
    ~ParseGuard();
    ParseGuard(const ParseGuard&) = delete;
    ParseGuard& operator=(const ParseGuard&) = delete;

    // The memory manager for parsers under a guard (and the documents they build).
    static xercesc::MemoryManager* memoryManager();
    // Applies the common bounds to a parser's scanner settings.
    xercesc::SecurityManager* securityManager() { return &m_security; }

    void watch(const xercesc::XMLScanner* scanner) { m_scanner = scanner; }

    // Each refuses (and ends the parse) when its bound is passed.
    void addText(std::uint64_t units);
    void enterElement(std::size_t attributes);
    void leaveElement();
    // Counts a name of an element or attribute that the parser has not seen before in this
    // parse, and a namespace declaration that comes into scope with the element entered last.
    void addName();
    void addNamespaceBinding();
    // Notes the version of the document (from its XML declaration): in XML 1.1, control
    // characters may come in as references, and no document can be written with them.
    void declareVersion(const XMLCh* version);
    // Refuses text that no document can be written with (see XML_Text::Writable).
    void checkWritable(const XMLCh* text, std::size_t length) { refuseUnwritable(text, length); }
    // Notes the encoding in which the document was read: a writer writes it in that encoding
    // again, so a name, comment, instruction or CDATA section (which cannot hold references)
    // must hold only characters that the encoding has.
    void declareEncoding(const XMLCh* encoding);
    // Refuses markup text that the document's encoding cannot write (see declareEncoding).
    void checkEncodable(const XMLCh* text, std::size_t length)
    {
        if (m_transcoder)
            refuseUnencodable(text, length);
    }
    void checkEncodable(const XMLCh* name)
    {
        if (m_transcoder)
            refuseUnencodable(name, xercesc::XMLString::stringLen(name));
    }
    // Records an internal entity and the entities its value refers to; refuses when a chain of
    // references would nest deeper than the bound (a cycle counts as endless).
    void declareEntity(const XMLCh* name, const XMLCh* value, bool parameter);
    // Holds the parser's memory against the memory bound: bytes taken, and bytes given back.
    void allocate(std::uint64_t bytes);
    void release(std::uint64_t bytes) { m_memory -= std::min(bytes, m_memory); }
    // Tells the allocations of this parse from those of others.
    std::uint64_t serial() const { return m_serial; }

    // Remembers the system identifier of the document's external DTD subset.
    void declareExternalSubset(const XMLCh* systemId);
    // The parser library, as Debian builds it, never frees the pseudo entity that it makes for
    // the external DTD subset when a validating parser has been given that subset (it keeps it
    // so that nothing can use it after it is freed). Under the leak checker of the sanitizer
    // builds, what the parser library allocates from the answer to its question for the subset
    // until the root element begins is not counted as a leak; everything else of the parse,
    // the answer itself included, is. Without the sanitizer both do nothing.
    void beginExternalSubsetAllocations();
    void endExternalSubsetAllocations();
    // Nothing external is opened. The external DTD subset, which a validating parser asks for
    // whatever it is told, reads as empty, so that the document reads as it does without
    // validation; any other external entity gets nothing, which fails the parse.
    xercesc::InputSource* resolve(const xercesc::XMLResourceIdentifier* resource) const;

    bool refused() const { return !m_refusal.reason.empty(); }
    const Refusal& refusal() const { return m_refusal; }

private:
    [[noreturn]] void refuse(const std::string& reason);
    void refuseUnwritable(const XMLCh* text, std::size_t length);
    void refuseUnencodable(const XMLCh* text, std::size_t length);
    [[noreturn]] void refuseMemory();
    [[noreturn]] void refuseExpansions();
    void checkMemory()
    {
        if (m_expansionsPassed)
            refuseExpansions();
        if (m_memoryPassed)
            refuseMemory();
    }

    // An entity of the document: how deep references nest when it is expanded (0 while it is
    // not declared), and the entities whose values refer to it.
    struct Entity {
        std::size_t depth = 0;
        bool declared = false;
        std::vector<std::u16string> referrers;
    };
    void raiseNesting(const std::u16string& key, std::size_t depth);

    std::uint64_t m_textBound;
    std::uint64_t m_memoryBound;
    std::uint64_t m_expansionBound;
    std::uint64_t m_readers = 0;
    std::uint64_t m_text = 0;
    std::uint64_t m_memory = 0;
    // Set when a small allocation passed the memory bound: refused at the next document event,
    // where the parser library is between two of its own steps.
    bool m_memoryPassed = false;
    // Set when the readers of entities passed the expansion bound.
    bool m_expansionsPassed = false;
    bool m_xml11 = false;
    std::uint64_t m_serial;
    std::size_t m_depth = 0;
    std::uint64_t m_names = 0;
    // The namespace declarations in scope: their number, and how many each open element made.
    std::uint64_t m_bindings = 0;
    std::vector<std::uint32_t> m_elementBindings;
    std::unique_ptr<xercesc::XMLTranscoder> m_transcoder; // null for the encodings of Unicode
    std::unordered_map<std::u16string, Entity> m_entities;
    const xercesc::XMLScanner* m_scanner = nullptr;
    std::u16string m_externalSubset;
    bool m_externalSubsetAllocations = false;
    xercesc::SecurityManager m_security;
    Refusal m_refusal;
    ParseGuard* m_previous;
    std::thread::id m_thread;
};

// Sets the bounds on a DOM parser: no external DTD, no external entity, no schema, the
// expansion limit.
void Configure(xercesc::XercesDOMParser& parser, ParseGuard& guard);
// The same through the load-and-save configuration.
void Configure(xercesc::DOMLSParser& parser, ParseGuard& guard);

// Builds the text of a document's internal DTD subset as the grammar reads it back: every value
// in quotes escaped as its literal needs, parameter entities declared as such. The parser
// library's own text holds the values as they were expanded (a value with a quotation mark or a
// percent sign in it does not read again).
class SubsetText {
public:
    void entity(const xercesc::DTDEntityDecl& entity, bool parameter);
    void startAttributes(const XMLCh* element);
    void attribute(const xercesc::DTDAttDef& definition);
    void endAttributes() { m_text += u'>'; }
    void element(const xercesc::DTDElementDecl& element);
    void notation(const xercesc::XMLNotationDecl& notation);
    void comment(const XMLCh* comment);
    void instruction(const XMLCh* target, const XMLCh* data);
    const XMLCh* text() const { return m_text.c_str(); }

private:
    void externalId(const XMLCh* publicId, const XMLCh* systemId);
    void literal(const XMLCh* value, bool entityValue);

    std::u16string m_text;
};

// A parser of the parser library (XercesDOMParser or DOMLSParserImpl) whose document events
// are counted by a guard, configured with the guard's bounds when it is made. It leaves
// external entities and DTDs unopened. The guard must outlive the parser.
template <class Parser>
class GuardedParser final : public Parser {
public:
    // With dropBlankText, text that is only blanks (space, tab, carriage return, line feed)
    // between two tags, comments or instructions is left out of the document as it is built,
    // except where the document says that its blanks are data: within an element with
    // xml:space="preserve" and its descendants, up to one with xml:space="default".
    explicit GuardedParser(ParseGuard& guard, bool dropBlankText = false)
        : Parser(nullptr, ParseGuard::memoryManager()), m_guard(guard), m_dropBlankText(dropBlankText),
          m_blank(1023, ParseGuard::memoryManager())
    {
        guard.watch(this->getScanner());
        // Every external entity comes through resolveEntity below (the parser itself asks only
        // an entity resolver that a caller installs).
        this->getScanner()->setEntityHandler(this);
        Configure(static_cast<Parser&>(*this), guard);
    }

    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override
    {
        m_guard.addText(length);
        m_guard.checkWritable(chars, length);
        if (cdataSection)
            m_guard.checkEncodable(chars, length);
        if (!m_dropBlankText || preserving()) {
            Parser::docCharacters(chars, length, cdataSection);
            return;
        }
        // A run of text may come in several pieces (entities, references, the reader's buffer):
        // blanks at its start are held until the next piece shows whether the run is more than
        // blanks; a tag, comment, instruction or CDATA section that comes first drops them.
        if (cdataSection) {
            endText();
        } else if (!m_inText) {
            if (IsBlank(chars, length)) {
                m_blank.append(chars, length);
                return;
            }
            if (!m_blank.isEmpty())
                Parser::docCharacters(m_blank.getRawBuffer(), m_blank.getLen(), false);
            m_blank.reset();
            m_inText = true;
        }
        Parser::docCharacters(chars, length, cdataSection);
    }

    // Comments, instructions and ignorable whitespace count as text: an entity can hold them
    // as well as character data.
    void docComment(const XMLCh* const comment) override
    {
        const std::size_t length = xercesc::XMLString::stringLen(comment);
        m_guard.addText(length);
        m_guard.checkWritable(comment, length);
        m_guard.checkEncodable(comment, length);
        endText();
        Parser::docComment(comment);
    }

    void docPI(const XMLCh* const target, const XMLCh* const data) override
    {
        const std::size_t length = xercesc::XMLString::stringLen(data);
        const std::size_t targetLength = xercesc::XMLString::stringLen(target);
        m_guard.addText(targetLength + length);
        m_guard.checkWritable(data, length);
        m_guard.checkEncodable(target, targetLength);
        m_guard.checkEncodable(data, length);
        endText();
        Parser::docPI(target, data);
    }

    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override
    {
        m_guard.addText(length);
        Parser::ignorableWhitespace(chars, length, cdataSection);
    }

    void XMLDecl(const XMLCh* const versionStr, const XMLCh* const encodingStr, const XMLCh* const standaloneStr,
                 const XMLCh* const actualEncStr) override
    {
        m_guard.declareVersion(versionStr);
        // The writers write the document in the encoding it declares.
        m_guard.declareEncoding(encodingStr && *encodingStr ? encodingStr : actualEncStr);
        Parser::XMLDecl(versionStr, encodingStr, standaloneStr, actualEncStr);
    }

    void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId,
                      const XMLCh* const elemPrefix, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                      const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override
    {
        m_guard.endExternalSubsetAllocations();
        endText();
        // Before the base builds the element: its attribute map takes time in the square of
        // the number of attributes.
        m_guard.enterElement(attrCount);
        countElement(&elemDecl);
        m_guard.checkEncodable(elemDecl.getFullName());
        for (XMLSize_t i = 0; i < attrCount; ++i) {
            const xercesc::XMLAttr* attribute = attrList.elementAt(i);
            const XMLCh* value = attribute->getValue();
            const std::size_t length = xercesc::XMLString::stringLen(value);
            m_guard.addText(length);
            m_guard.checkWritable(value, length);
            countAttribute(attribute->getQName());
            m_guard.checkEncodable(attribute->getQName());
        }
        m_preserve.push_back(SpaceOf(attrList, attrCount, preserving()));
        // An empty element's end comes through endElement from the base.
        Parser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
    }

    void endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const elemPrefix) override
    {
        endText();
        Parser::endElement(elemDecl, urlId, isRoot, elemPrefix);
        if (!m_preserve.empty())
            m_preserve.pop_back();
        m_guard.leaveElement();
    }

    void entityDecl(const xercesc::DTDEntityDecl& entityDecl, const bool isPEDecl, const bool isIgnored) override
    {
        if (!isIgnored && !entityDecl.isExternal()) {
            const XMLCh* value = entityDecl.getValue();
            m_guard.declareEntity(entityDecl.getName(), value, isPEDecl);
            m_guard.checkWritable(value, xercesc::XMLString::stringLen(value));
        }
        Parser::entityDecl(entityDecl, isPEDecl, isIgnored);
        // Only the first declaration binds; a later one is left out of the written subset.
        if (!isIgnored && inInternalSubset())
            m_subset.entity(entityDecl, isPEDecl);
    }

    // The internal subset as written again (see SubsetText): each declaration of it as well.
    void attDef(const xercesc::DTDElementDecl& elemDecl, const xercesc::DTDAttDef& attDef, const bool ignoring) override
    {
        if (const XMLCh* value = attDef.getValue())
            m_guard.checkWritable(value, xercesc::XMLString::stringLen(value));
        Parser::attDef(elemDecl, attDef, ignoring);
        if (inInternalSubset())
            m_subset.attribute(attDef);
    }

    void startAttList(const xercesc::DTDElementDecl& elemDecl) override
    {
        Parser::startAttList(elemDecl);
        if (inInternalSubset())
            m_subset.startAttributes(elemDecl.getFullName());
    }

    void endAttList(const xercesc::DTDElementDecl& elemDecl) override
    {
        if (inInternalSubset())
            m_subset.endAttributes();
        Parser::endAttList(elemDecl);
    }

    void elementDecl(const xercesc::DTDElementDecl& decl, const bool isIgnored) override
    {
        Parser::elementDecl(decl, isIgnored);
        if (inInternalSubset())
            m_subset.element(decl);
    }

    void notationDecl(const xercesc::XMLNotationDecl& notDecl, const bool isIgnored) override
    {
        Parser::notationDecl(notDecl, isIgnored);
        if (inInternalSubset())
            m_subset.notation(notDecl);
    }

    void doctypeComment(const XMLCh* const comment) override
    {
        Parser::doctypeComment(comment);
        if (inInternalSubset() && comment)
            m_subset.comment(comment);
    }

    void doctypePI(const XMLCh* const target, const XMLCh* const data) override
    {
        Parser::doctypePI(target, data);
        if (inInternalSubset())
            m_subset.instruction(target, data);
    }

    void startIntSubset() override
    {
        Parser::startIntSubset();
        m_inInternalSubset = true;
    }

    // The base gives the document type the text it gathered: this one in its place.
    void endIntSubset() override
    {
        this->fInternalSubset.set(m_subset.text());
        Parser::endIntSubset();
        m_inInternalSubset = false;
    }

    void doctypeDecl(const xercesc::DTDElementDecl& elemDecl, const XMLCh* const publicId,
                     const XMLCh* const systemId, const bool hasIntSubset, const bool hasExtSubset) override
    {
        m_guard.declareExternalSubset(systemId);
        Parser::doctypeDecl(elemDecl, publicId, systemId, hasIntSubset, hasExtSubset);
        // An entity that the document does not declare itself would come from its external
        // subset, which is not read (or from a parameter entity of the internal one). The
        // scanner passes over a reference to it without a word unless the document is
        // standalone: taken as one, the reference fails the parse and names the entity, as it
        // does in a document without DTD, instead of vanishing from the text.
        XML_XercesPrivate::SetStandalone(*this->getScanner());
    }

    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override
    {
        xercesc::InputSource* answer = m_guard.resolve(resource);
        if (answer)
            m_guard.beginExternalSubsetAllocations(); // only the external subset gets an answer
        return answer;
    }

private:
    static bool IsBlank(const XMLCh* chars, std::size_t length)
    {
        for (std::size_t i = 0; i < length; ++i)
            if (chars[i] != u' ' && chars[i] != u'\t' && chars[i] != u'\r' && chars[i] != u'\n')
                return false;
        return true;
    }

    // Whether the blanks of the element entered last are data (see the constructor).
    bool preserving() const { return !m_preserve.empty() && m_preserve.back(); }

    // Whether the blanks of an element with these attributes are data, inherited when it says
    // nothing of them (a default value of the DTD counts as said).
    static bool SpaceOf(const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes, XMLSize_t count, bool inherited)
    {
        for (XMLSize_t i = 0; i < count; ++i) {
            const xercesc::XMLAttr* attribute = attributes.elementAt(i);
            if (!xercesc::XMLString::equals(attribute->getQName(), u"xml:space"))
                continue;
            if (xercesc::XMLString::equals(attribute->getValue(), u"preserve"))
                return true;
            if (xercesc::XMLString::equals(attribute->getValue(), u"default"))
                return false;
        }
        return inherited;
    }

    // The run of text under way, if any, has ended.
    void endText()
    {
        m_inText = false;
        if (!m_blank.isEmpty())
            m_blank.reset();
    }

    bool inInternalSubset() const { return m_inInternalSubset; }

    // The parser library keeps each name once: an element's declaration is made the first time
    // its name comes, an attribute's name is counted here.
    void countElement(const void* declaration)
    {
        if (m_elements.insert(declaration).second)
            m_guard.addName();
    }

    void countAttribute(const XMLCh* name)
    {
        if (m_attributes.emplace(name).second)
            m_guard.addName();
        if (xercesc::XMLString::startsWith(name, u"xmlns") && (name[5] == 0 || name[5] == u':'))
            m_guard.addNamespaceBinding();
    }

    ParseGuard& m_guard;
    const bool m_dropBlankText;
    bool m_inText = false;     // non-blank text of the current run has been passed on
    xercesc::XMLBuffer m_blank; // the blanks at the start of the current run, held
    std::vector<bool> m_preserve; // for each open element, whether its blanks are data
    SubsetText m_subset;
    bool m_inInternalSubset = false;
    std::unordered_set<const void*> m_elements;
    std::unordered_set<std::u16string> m_attributes;
};

using GuardedDOMParser = GuardedParser<xercesc::XercesDOMParser>;
using GuardedLSParser = GuardedParser<xercesc::DOMLSParserImpl>;

} // namespace XML_Guard
