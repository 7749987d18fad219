#include "KSXML/XML_XercesGuard.h"

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <limits>
#include <new>

using namespace xercesc;

namespace XML_Guard {

namespace {

// The guard of the parse under way; null between parses.
ParseGuard* g_current = nullptr;

std::uint64_t Bound(std::uint64_t inputBytes, std::uint64_t perByte, std::uint64_t least, bool add)
{
    const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t scaled = inputBytes > largest / perByte ? largest : inputBytes * perByte;
    if (!add)
        return scaled > least ? scaled : least;
    return scaled > largest - least ? largest : scaled + least;
}

// Counts what the parser allocates against the memory bound of the parse under way. The
// documents that a parser builds keep their manager for their whole life, so the manager lives
// as long as the process.
class BoundedMemoryManager final : public MemoryManager {
public:
    MemoryManager* getExceptionMemoryManager() override { return this; }

    void* allocate(XMLSize_t size) override
    {
        if (g_current)
            g_current->allocate(size);
        try {
            return ::operator new(size);
        } catch (const std::bad_alloc&) {
            // The parser library's own report of missing memory, which every caller handles.
            throw OutOfMemoryException();
        }
    }

    void deallocate(void* p) override { ::operator delete(p); }
};

} // namespace

std::uint64_t TextBound(std::uint64_t inputBytes)
{
    return Bound(inputBytes, TextPerInputByte, MinTextBound, false);
}

std::uint64_t MemoryBound(std::uint64_t inputBytes)
{
    return Bound(inputBytes, MemoryPerInputByte, MemoryAllowance, true);
}

ParseGuard::ParseGuard(std::uint64_t inputBytes)
    : m_textBound(TextBound(inputBytes)), m_memoryBound(MemoryBound(inputBytes)), m_previous(g_current)
{
    m_security.setEntityExpansionLimit(MaxEntityExpansions);
    g_current = this;
}

ParseGuard::~ParseGuard()
{
    g_current = m_previous;
}

MemoryManager* ParseGuard::memoryManager()
{
    static BoundedMemoryManager* const manager = new BoundedMemoryManager();
    return manager;
}

void ParseGuard::refuse(const std::string& reason)
{
    if (!refused()) {
        m_refusal.reason = reason;
        if (const Locator* locator = m_scanner ? m_scanner->getLocator() : nullptr) {
            m_refusal.line = locator->getLineNumber();
            m_refusal.column = locator->getColumnNumber();
        }
    }
    // Ends the scan the way the scanner ends it at a fatal error: the scanner catches its own
    // error codes and stops.
    throw XMLErrs::EntityExpansionLimitExceeded;
}

void ParseGuard::addText(std::uint64_t units)
{
    m_text += units;
    if (m_text > m_textBound)
        refuse("the text of the document grows beyond " + std::to_string(m_textBound) +
               " characters when its entities are expanded");
}

void ParseGuard::enterElement()
{
    if (++m_depth > MaxElementDepth)
        refuse("elements nest deeper than " + std::to_string(MaxElementDepth) + " levels");
}

void ParseGuard::leaveElement()
{
    if (m_depth > 0)
        --m_depth;
}

void ParseGuard::enterEntity()
{
    if (++m_entities > MaxEntityNesting)
        refuse("entity references nest deeper than " + std::to_string(MaxEntityNesting) + " levels");
}

void ParseGuard::leaveEntity()
{
    if (m_entities > 0)
        --m_entities;
}

void ParseGuard::allocate(std::uint64_t bytes)
{
    m_memory += bytes;
    if (m_memory > m_memoryBound)
        refuse("reading the document needs more than " + std::to_string(m_memoryBound) + " bytes of memory");
}

void ParseGuard::declareExternalSubset(const XMLCh* systemId)
{
    m_externalSubset = systemId ? std::u16string(systemId) : std::u16string();
}

InputSource* ParseGuard::resolve(const XMLResourceIdentifier* resource) const
{
    static const XMLByte nothing[1] = {0};
    const XMLCh* systemId = resource ? resource->getSystemId() : nullptr;
    if (!systemId || m_externalSubset.empty() || m_externalSubset != systemId)
        return nullptr;
    return new MemBufInputSource(nothing, 0, systemId, false);
}

void Configure(XercesDOMParser& parser, ParseGuard& guard)
{
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    parser.setDoSchema(false);
    parser.setValidationSchemaFullChecking(false);
    parser.setLoadExternalDTD(false);
    parser.setLoadSchema(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setSecurityManager(guard.securityManager());
}

void Configure(DOMLSParser& parser, ParseGuard& guard)
{
    DOMConfiguration* configuration = parser.getDomConfig();
    configuration->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
    configuration->setParameter(XMLUni::fgXercesLoadSchema, false);
    configuration->setParameter(XMLUni::fgXercesSchema, false);
    configuration->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    configuration->setParameter(XMLUni::fgXercesSecurityManager, guard.securityManager());
}

} // namespace XML_Guard
