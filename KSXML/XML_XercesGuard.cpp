#include "KSXML/XML_XercesGuard.h"

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <limits>
#include <utility>
#include <new>

using namespace xercesc;

namespace XML_Guard {

namespace {

// The guard of the parse under way; null between parses.
ParseGuard* g_current = nullptr;

// Holds what the parser allocates against the allocation bound of the parse under way. The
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

namespace {

// a * b, or the largest value where the product does not fit.
std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    return b != 0 && a > largest / b ? largest : a * b;
}

} // namespace

std::uint64_t TextBound(std::uint64_t inputBytes)
{
    return std::max(SaturatingProduct(inputBytes, TextPerInputByte), MinTextBound);
}

std::uint64_t AllocationBound(std::uint64_t inputBytes)
{
    return SaturatingProduct(TextBound(inputBytes), BytesPerTextUnitAllocated);
}

ParseGuard::ParseGuard(std::uint64_t inputBytes)
    : m_textBound(TextBound(inputBytes)), m_allocationBound(AllocationBound(inputBytes)), m_previous(g_current)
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

void ParseGuard::allocate(std::uint64_t bytes)
{
    // Only buffers that grow (an attribute value, a text) get this large, and they give up a
    // growth without losing anything, so the refusal is thrown from here.
    if (bytes > m_allocationBound)
        refuse("the text of the document grows beyond " + std::to_string(m_textBound) +
               " characters when its entities are expanded");
}

namespace {

// The names of the entities that value refers to: "&name;" for general entities, "%name;" for
// parameter entities (character references are none).
std::vector<std::u16string> References(const XMLCh* value, bool parameter)
{
    std::vector<std::u16string> names;
    const XMLCh mark = parameter ? u'%' : u'&';
    for (const XMLCh* c = value; c && *c; ++c) {
        if (*c != mark || c[1] == u'#')
            continue;
        const XMLCh* end = c + 1;
        while (*end && *end != u';' && *end != mark)
            ++end;
        if (*end == u';' && end > c + 1)
            names.emplace_back(c + 1, end);
        c = end - 1;
    }
    return names;
}

} // namespace

void ParseGuard::declareEntity(const XMLCh* name, const XMLCh* value, bool parameter)
{
    const std::u16string prefix = parameter ? u"%" : u"&";
    const std::u16string key = prefix + (name ? name : u"");
    if (m_entities[key].declared)
        return; // the first declaration binds
    m_entities[key].declared = true;
    std::size_t depth = 1;
    for (const std::u16string& reference : References(value, parameter)) {
        Entity& referred = m_entities[prefix + reference];
        referred.referrers.push_back(key);
        if (referred.declared)
            depth = std::max(depth, referred.depth + 1);
    }
    raiseNesting(key, depth);
}

void ParseGuard::raiseNesting(const std::u16string& key, std::size_t depth)
{
    // Each entity's depth only grows, and never beyond the bound: the walk ends.
    std::vector<std::pair<std::u16string, std::size_t>> pending{{key, depth}};
    while (!pending.empty()) {
        const auto [current, nesting] = pending.back();
        pending.pop_back();
        Entity& entity = m_entities[current];
        if (!entity.declared || nesting <= entity.depth)
            continue;
        if (nesting > MaxEntityNesting)
            refuse("entity references nest deeper than " + std::to_string(MaxEntityNesting) + " levels");
        entity.depth = nesting;
        for (const std::u16string& referrer : entity.referrers)
            pending.emplace_back(referrer, nesting + 1);
    }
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
