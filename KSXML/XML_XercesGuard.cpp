#include "KSXML/XML_XercesGuard.h"

#include "KSXML/XML_XercesString.h"

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/internal/XMLReader.hpp>
#include <xercesc/util/BinMemInputStream.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>
#include <vector>

using namespace xercesc;

namespace XML_Guard {

namespace {

// The guard of the parse under way; null between parses.
ParseGuard* g_current = nullptr;
// The serial number of the latest guard.
std::uint64_t g_serial = 0;
// The divisor of ScaleBoundsForTesting.
unsigned g_scale = 1;

// Below this size an allocation is one of the parser library's small objects; from it on, the
// buffer of a text that grows or a block of the document's own heap. A large allocation beyond
// the memory bound is refused at once: the library gives up such a growth without losing
// anything. A small one is refused at the next event of the document, unless the memory is
// twice the bound by then.
constexpr std::uint64_t LargeAllocation = 4096;

// What the memory manager keeps in front of each allocation: its size and the parse it was
// made for. The alignment keeps the allocation itself aligned for any type.
struct alignas(std::max_align_t) AllocationHeader {
    std::uint64_t size;
    std::uint64_t serial;
};

// The size of the parser's reader of an entity, which the library allocates with a header of
// the size of a pointer, aligned.
constexpr std::size_t ReaderHeader = 2 * sizeof(void*);
bool IsReader(std::size_t size)
{
    return size >= sizeof(XMLReader) && size <= sizeof(XMLReader) + ReaderHeader;
}

// Holds what the parser allocates against the memory bound of the parse under way, and gives
// back what is released while it runs. The documents that a parser builds keep their manager
// for their whole life, so the manager lives as long as the process.
//
// The parser makes a reader of 160 KB for every entity it expands and frees it at the entity's
// end: a few of those blocks are kept for the next ones, which saves a mapping of fresh memory
// for each expansion (and a millisecond each under the address sanitizer).
class BoundedMemoryManager final : public MemoryManager {
public:
    MemoryManager* getExceptionMemoryManager() override { return this; }

    void* allocate(XMLSize_t size) override
    {
        if (g_current)
            g_current->allocate(size);
        void* block = nullptr;
        try {
            block = takeBlock(size);
        } catch (const std::bad_alloc&) {
            if (g_current)
                g_current->release(size);
            // The parser library's own report of missing memory, which every caller handles.
            throw OutOfMemoryException();
        }
        auto* header = static_cast<AllocationHeader*>(block);
        header->size = size;
        header->serial = g_current ? g_current->serial() : 0;
        return header + 1;
    }

    void deallocate(void* p) override
    {
        if (!p)
            return;
        AllocationHeader* header = static_cast<AllocationHeader*>(p) - 1;
        if (g_current && header->serial == g_current->serial())
            g_current->release(header->size);
        if (IsReader(header->size) && m_readers.size() < KeptReaders) {
            m_readers.push_back(header);
            return;
        }
        ::operator delete(header);
    }

private:
    static constexpr std::size_t KeptReaders = 8;

    void* takeBlock(std::size_t size)
    {
        if (!IsReader(size))
            return ::operator new(sizeof(AllocationHeader) + size);
        if (m_readers.empty())
            return ::operator new(sizeof(AllocationHeader) + sizeof(XMLReader) + ReaderHeader);
        void* block = m_readers.back();
        m_readers.pop_back();
        return block;
    }

    std::vector<void*> m_readers;
};

// a * b, or the largest value where the product does not fit.
std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    return b != 0 && a > largest / b ? largest : a * b;
}

} // namespace

std::size_t DepthBound()
{
    return std::max<std::size_t>(MaxElementDepth / g_scale, 8);
}

std::uint64_t TextFloor()
{
    return std::max<std::uint64_t>(MinTextBound / g_scale, 4096);
}

std::uint64_t TextBound(std::uint64_t inputBytes)
{
    return std::max(SaturatingProduct(inputBytes, TextPerInputByte), TextFloor());
}

std::uint64_t ExpansionBound(std::uint64_t inputBytes)
{
    // Each expansion sets up a reader of its own, which costs far more than a character,
    // above all under the sanitizers: the scaled-down bounds scale this one down by the square.
    const std::uint64_t bound = std::max(SaturatingProduct(inputBytes, ExpansionsPerInputByte), MinExpansionBound);
    return std::max<std::uint64_t>(bound / g_scale / g_scale, 16);
}

std::uint64_t MemoryBound(std::uint64_t inputBytes)
{
    // The parser itself needs some MiB whatever the document (each entity nested in another
    // holds a reader of its own): a scaled-down text floor leaves it that much.
    constexpr std::uint64_t ParserBase = std::uint64_t{12} << 20;
    return std::max(SaturatingProduct(TextBound(inputBytes), BytesPerTextUnit), ParserBase);
}

void ScaleBoundsForTesting(unsigned divisor)
{
    g_scale = std::max(divisor, 1u);
}

ParseGuard::ParseGuard(std::uint64_t inputBytes)
    : m_textBound(TextBound(inputBytes)), m_memoryBound(MemoryBound(inputBytes)),
      m_expansionBound(ExpansionBound(inputBytes)), m_serial(++g_serial), m_previous(g_current)
{
    // The parser library's own count stays just above the guard's, which counts everywhere and
    // names the bound in its report.
    const std::uint64_t expansions = std::min<std::uint64_t>(m_expansionBound + 2, std::numeric_limits<XMLSize_t>::max());
    m_security.setEntityExpansionLimit(static_cast<XMLSize_t>(expansions));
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
    checkMemory();
    m_text += units;
    if (m_text > m_textBound)
        refuse("the text of the document grows beyond " + std::to_string(m_textBound) + " characters");
}

void ParseGuard::enterElement(std::size_t attributes)
{
    checkMemory();
    if (++m_depth > DepthBound())
        refuse("elements nest deeper than " + std::to_string(DepthBound()) + " levels");
    if (attributes > MaxAttributes)
        refuse("an element has more than " + std::to_string(MaxAttributes) + " attributes");
}

void ParseGuard::leaveElement()
{
    if (m_depth > 0)
        --m_depth;
}

void ParseGuard::declareVersion(const XMLCh* version)
{
    m_xml11 = version && XMLString::equals(version, u"1.1");
}

void ParseGuard::refuseUnwritable(const XMLCh* text, std::size_t length)
{
    const std::size_t at = XML_Text::FirstUnwritable(text, length, true);
    if (at == length)
        return;
    char code[16];
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(text[at]));
    refuse(std::string("the document holds the character U+") + code + ", which cannot be written");
}

void ParseGuard::allocate(std::uint64_t bytes)
{
    // The parser reads each entity it expands through a reader of its own, allocated as one
    // object over a memory stream made just before it: counting the readers counts every
    // expansion, also those in the defaults of the DTD, which the parser library's own count of
    // expansions passes over. The document itself is read by one more. The library's objects
    // carry a header of the size of a pointer, aligned. A refusal is thrown at the stream of the
    // next expansion, before anything of it exists: a reader that cannot be made loses its stream.
    if (m_expansionsPassed && bytes >= sizeof(BinMemInputStream) && bytes <= sizeof(BinMemInputStream) + ReaderHeader)
        refuseExpansions();
    if (IsReader(bytes) && ++m_readers > m_expansionBound + 1)
        m_expansionsPassed = true;
    m_memory += bytes;
    if (m_memory <= m_memoryBound)
        return;
    if (bytes >= LargeAllocation || m_memory / 2 > m_memoryBound) {
        m_memory -= bytes;
        refuseMemory();
    }
    m_memoryPassed = true;
}

void ParseGuard::refuseExpansions()
{
    refuse("the document expands more than " + std::to_string(m_expansionBound) + " entity references");
}

void ParseGuard::refuseMemory()
{
    refuse("the parser's memory grows beyond " + std::to_string(m_memoryBound) + " bytes");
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
