#pragma once
// The one parser configuration of this library for input that may come from anywhere: the
// utilities object (parseDocument, parseText, readDocument, and so the flat interface) and the
// load-and-save variant parse through it, within the bounds of XML_Limits.h. A document beyond
// a bound is refused while it is parsed, before more is built, with the parse's usual report and
// no document.
#include "KSXML/XML_Limits.h"

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/DOMLSParserImpl.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace XML_Guard {

// Where and why a parse was refused.
struct Refusal {
    std::string reason; // empty while the parse is not refused
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// The counts of one parse against its bounds. While it is alive, the parser's allocations are
// held against its allocation bound (one parse at a time, as the library serves one thread).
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
    // Notes the version of the document (from its XML declaration): in XML 1.1, control
    // characters may come in as references, and no document can be written with them.
    void declareVersion(const XMLCh* version);
    // Refuses text that no document can be written with (see XML_Text::Writable).
    void checkWritable(const XMLCh* text, std::size_t length)
    {
        if (m_xml11)
            refuseUnwritable(text, length);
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
    // Nothing external is opened. The external DTD subset, which a validating parser asks for
    // whatever it is told, reads as empty, so that the document reads as it does without
    // validation; any other external entity gets nothing, which fails the parse.
    xercesc::InputSource* resolve(const xercesc::XMLResourceIdentifier* resource) const;

    bool refused() const { return !m_refusal.reason.empty(); }
    const Refusal& refusal() const { return m_refusal; }

private:
    [[noreturn]] void refuse(const std::string& reason);
    void refuseUnwritable(const XMLCh* text, std::size_t length);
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
    std::unordered_map<std::u16string, Entity> m_entities;
    const xercesc::XMLScanner* m_scanner = nullptr;
    std::u16string m_externalSubset;
    xercesc::SecurityManager m_security;
    Refusal m_refusal;
    ParseGuard* m_previous;
};

// A parser of the parser library (XercesDOMParser or DOMLSParserImpl) whose document events
// are counted by a guard. It leaves external entities and DTDs unopened.
template <class Parser>
class GuardedParser final : public Parser {
public:
    explicit GuardedParser(ParseGuard& guard) : Parser(nullptr, ParseGuard::memoryManager()), m_guard(guard)
    {
        guard.watch(this->getScanner());
        // Every external entity comes through resolveEntity below (the parser itself asks only
        // an entity resolver that a caller installs).
        this->getScanner()->setEntityHandler(this);
    }

    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override
    {
        m_guard.addText(length);
        m_guard.checkWritable(chars, length);
        Parser::docCharacters(chars, length, cdataSection);
    }

    // Comments, instructions and ignorable whitespace count as text: an entity can hold them
    // as well as character data.
    void docComment(const XMLCh* const comment) override
    {
        const std::size_t length = xercesc::XMLString::stringLen(comment);
        m_guard.addText(length);
        m_guard.checkWritable(comment, length);
        Parser::docComment(comment);
    }

    void docPI(const XMLCh* const target, const XMLCh* const data) override
    {
        const std::size_t length = xercesc::XMLString::stringLen(data);
        m_guard.addText(xercesc::XMLString::stringLen(target) + length);
        m_guard.checkWritable(data, length);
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
        Parser::XMLDecl(versionStr, encodingStr, standaloneStr, actualEncStr);
    }

    void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId,
                      const XMLCh* const elemPrefix, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                      const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override
    {
        // Before the base builds the element: its attribute map takes time in the square of
        // the number of attributes.
        m_guard.enterElement(attrCount);
        for (XMLSize_t i = 0; i < attrCount; ++i) {
            const XMLCh* value = attrList.elementAt(i)->getValue();
            const std::size_t length = xercesc::XMLString::stringLen(value);
            m_guard.addText(length);
            m_guard.checkWritable(value, length);
        }
        // An empty element's end comes through endElement from the base.
        Parser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
    }

    void endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const elemPrefix) override
    {
        Parser::endElement(elemDecl, urlId, isRoot, elemPrefix);
        m_guard.leaveElement();
    }

    void entityDecl(const xercesc::DTDEntityDecl& entityDecl, const bool isPEDecl, const bool isIgnored) override
    {
        if (!isIgnored && !entityDecl.isExternal())
            m_guard.declareEntity(entityDecl.getName(), entityDecl.getValue(), isPEDecl);
        Parser::entityDecl(entityDecl, isPEDecl, isIgnored);
    }

    void doctypeDecl(const xercesc::DTDElementDecl& elemDecl, const XMLCh* const publicId,
                     const XMLCh* const systemId, const bool hasIntSubset, const bool hasExtSubset) override
    {
        m_guard.declareExternalSubset(systemId);
        Parser::doctypeDecl(elemDecl, publicId, systemId, hasIntSubset, hasExtSubset);
    }

    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override
    {
        return m_guard.resolve(resource);
    }

private:
    ParseGuard& m_guard;
};

using GuardedDOMParser = GuardedParser<xercesc::XercesDOMParser>;
using GuardedLSParser = GuardedParser<xercesc::DOMLSParserImpl>;

// Sets the bounds on a DOM parser: no external DTD, no external entity, no schema, the
// expansion limit.
void Configure(xercesc::XercesDOMParser& parser, ParseGuard& guard);
// The same through the load-and-save configuration.
void Configure(xercesc::DOMLSParser& parser, ParseGuard& guard);

} // namespace XML_Guard
