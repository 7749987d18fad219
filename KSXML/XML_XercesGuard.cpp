#include "KSXML/XML_XercesGuard.h"

#include "KSXML/XML_XercesString.h"

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/BinMemInputStream.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>

#if defined(__SANITIZE_ADDRESS__)
#define KSXML_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KSXML_LEAK_CHECKER 1
#endif
#endif
#ifdef KSXML_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

using namespace xercesc;

namespace XML_Guard {

unsigned BoundsDivisor = 1;

namespace {

// The guard of the parse under way on this thread; null between parses. Each thread parses
// under guards of its own, so parses on two threads are bounded each by its own guard.
thread_local ParseGuard* g_current = nullptr;
// The serial number of the latest guard of any thread.
std::atomic<std::uint64_t> g_serial{0};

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
    return size >= XML_XercesPrivate::ReaderSize && size <= XML_XercesPrivate::ReaderSize + ReaderHeader;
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
        if (IsReader(header->size) && keepReader(header))
            return;
        ::operator delete(header);
    }

private:
    static constexpr std::size_t KeptReaders = 8;

    void* takeBlock(std::size_t size)
    {
        if (!IsReader(size))
            return ::operator new(sizeof(AllocationHeader) + size);
        {
            const std::lock_guard lock(m_readersMutex);
            if (!m_readers.empty()) {
                void* block = m_readers.back();
                m_readers.pop_back();
                return block;
            }
        }
        return ::operator new(sizeof(AllocationHeader) + XML_XercesPrivate::ReaderSize + ReaderHeader);
    }

    bool keepReader(void* block)
    {
        const std::lock_guard lock(m_readersMutex);
        if (m_readers.size() >= KeptReaders)
            return false;
        m_readers.push_back(block);
        return true;
    }

    // The manager serves the parses of every thread.
    std::mutex m_readersMutex;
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
    return std::max<std::size_t>(MaxElementDepth / BoundsDivisor, 8);
}

std::uint64_t TextFloor()
{
    return std::max<std::uint64_t>(MinTextBound / BoundsDivisor, 4096);
}

std::uint64_t DistinctNamesBound()
{
    // An element may carry as many attributes as their bound allows, each of a name of its own.
    return std::max<std::uint64_t>(MaxDistinctNames / BoundsDivisor, 2 * MaxAttributes);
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
    return std::max<std::uint64_t>(bound / BoundsDivisor / BoundsDivisor, 16);
}

std::uint64_t MemoryBound(std::uint64_t inputBytes)
{
    // The parser itself needs some MiB whatever the document (each entity nested in another
    // holds a reader of its own): a scaled-down text floor leaves it that much.
    constexpr std::uint64_t ParserBase = std::uint64_t{12} << 20;
    const std::uint64_t text = SaturatingProduct(TextBound(inputBytes), BytesPerTextUnit);
    const std::uint64_t nodes = SaturatingProduct(inputBytes, BytesPerInputByte);
    return std::max({text, nodes, ParserBase});
}

void TwoThreads()
{
    std::fputs("KSXML: two threads use the library at once; a document serves one thread at a time\n", stderr);
    std::abort();
}

namespace {

// Whether the process may ask for a barrier that every one of its threads passes before the
// call returns (membarrier), set up once.
bool BarrierOfAllThreadsRegistered()
{
    static const bool registered =
        ::syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    return registered;
}

} // namespace

void UseMark::take(std::thread::id self)
{
    std::thread::id last = m_user.load(std::memory_order_acquire);
    if (!m_user.compare_exchange_strong(last, self, std::memory_order_acq_rel))
        TwoThreads(); // another thread took it at the same time
    const bool barrier = BarrierOfAllThreadsRegistered();
    if (barrier && !s_takerReachesAll.load(std::memory_order_relaxed))
        s_takerReachesAll.store(true, std::memory_order_relaxed);
    if (last != std::thread::id{}) {
        // The last user's entry, should it be inside, is seen past the barrier; without one,
        // every user fences each entry itself (see FenceOfTheUser).
        if (!barrier || ::syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
            std::atomic_thread_fence(std::memory_order_seq_cst);
        if (m_entries.load(std::memory_order_acquire) != 0)
            TwoThreads();
    }
    m_entries.store(1, std::memory_order_relaxed);
}

void UseMark::lost()
{
    TwoThreads();
}

ParseGuard::ParseGuard(std::uint64_t inputBytes)
    : m_textBound(TextBound(inputBytes)), m_memoryBound(MemoryBound(inputBytes)),
      m_expansionBound(ExpansionBound(inputBytes)), m_serial(++g_serial), m_previous(g_current),
      m_thread(std::this_thread::get_id())
{
    // The parser library's own count stays just above the guard's, which counts everywhere and
    // names the bound in its report.
    const std::uint64_t expansions = std::min<std::uint64_t>(m_expansionBound + 2, std::numeric_limits<XMLSize_t>::max());
    m_security.setEntityExpansionLimit(static_cast<XMLSize_t>(expansions));
    g_current = this;
}

ParseGuard::~ParseGuard()
{
    endExternalSubsetAllocations();
    if (g_current != this || m_thread != std::this_thread::get_id()) {
        // The chain of guards is broken: the memory of later parses would be held against a
        // guard that no longer exists.
        std::fputs("KSXML: parse guards end in the reverse order of their making, on the thread that made them\n",
                   stderr);
        std::abort();
    }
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
    m_elementBindings.push_back(0);
}

void ParseGuard::leaveElement()
{
    if (m_depth > 0)
        --m_depth;
    if (!m_elementBindings.empty()) {
        m_bindings -= m_elementBindings.back();
        m_elementBindings.pop_back();
    }
}

void ParseGuard::addName()
{
    if (++m_names > DistinctNamesBound())
        refuse("the document has more than " + std::to_string(DistinctNamesBound()) +
               " distinct names of elements and attributes");
}

void ParseGuard::addNamespaceBinding()
{
    ++m_elementBindings.back();
    if (++m_bindings > MaxNamespaceBindings)
        refuse("more than " + std::to_string(MaxNamespaceBindings) + " namespace declarations are in scope at once");
}

void ParseGuard::declareVersion(const XMLCh* version)
{
    m_xml11 = version && XMLString::equals(version, u"1.1");
}

namespace {

std::string CodePoint(const XMLCh* text, std::size_t length, std::size_t at)
{
    unsigned code = text[at];
    if (code >= 0xD800 && code <= 0xDBFF && at + 1 < length && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF)
        code = 0x10000 + ((code - 0xD800) << 10) + (text[at + 1] - 0xDC00);
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", code);
    return name;
}

bool IsUnicodeEncoding(const XMLCh* encoding)
{
    static const char16_t* const unicode[] = {u"UTF-8", u"UTF8", u"UTF-16", u"UTF-16LE", u"UTF-16BE", u"UTF16",
                                              u"UCS-4", u"UCS-4LE", u"UCS-4BE", u"ISO-10646-UCS-4",
                                              u"ISO-10646-UCS-2", u"UCS-2", u"UTF-32", u"UTF-32LE", u"UTF-32BE"};
    for (const char16_t* name : unicode)
        if (XMLString::compareIString(encoding, name) == 0)
            return true;
    return false;
}

} // namespace

void ParseGuard::refuseUnwritable(const XMLCh* text, std::size_t length)
{
    const std::size_t at = XML_Text::FirstUnwritable(text, length, m_xml11);
    if (at == length)
        return;
    refuse("the document holds the character " + CodePoint(text, length, at) + ", which cannot be written");
}

void ParseGuard::declareEncoding(const XMLCh* encoding)
{
    m_transcoder.reset();
    if (!encoding || !*encoding || IsUnicodeEncoding(encoding))
        return;
    XMLTransService::Codes result = XMLTransService::Ok;
    m_transcoder.reset(XMLPlatformUtils::fgTransService->makeNewTranscoderFor(encoding, result, 1024,
                                                                               memoryManager()));
    if (result != XMLTransService::Ok)
        m_transcoder.reset();
}

void ParseGuard::refuseUnencodable(const XMLCh* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        unsigned code = text[i];
        const bool pair = code >= 0xD800 && code <= 0xDBFF && i + 1 < length;
        if (pair)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        if (!m_transcoder->canTranscodeTo(code)) {
            XMLCh name[64];
            XMLString::copyNString(name, m_transcoder->getEncodingName(), 63);
            refuse("the document holds the character " + CodePoint(text, length, i) + ", which its encoding " +
                   XML_Text::ToUtf8(name) + " cannot write in markup");
        }
        if (pair)
            ++i;
    }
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

void ParseGuard::beginExternalSubsetAllocations()
{
    if (m_externalSubsetAllocations)
        return;
    m_externalSubsetAllocations = true;
#ifdef KSXML_LEAK_CHECKER
    __lsan_disable();
#endif
}

void ParseGuard::endExternalSubsetAllocations()
{
    if (!m_externalSubsetAllocations)
        return;
    m_externalSubsetAllocations = false;
#ifdef KSXML_LEAK_CHECKER
    __lsan_enable();
#endif
}

InputSource* ParseGuard::resolve(const XMLResourceIdentifier* resource) const
{
    static const XMLByte nothing[1] = {0};
    const XMLCh* systemId = resource ? resource->getSystemId() : nullptr;
    if (!systemId || m_externalSubset.empty() || m_externalSubset != systemId)
        return nullptr;
    return new MemBufInputSource(nothing, 0, systemId, false);
}

// --- the internal subset as it reads back ---

namespace {

void AppendReference(std::u16string& text, unsigned code)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "&#x%X;", code);
    text.append(digits, digits + std::strlen(digits));
}

// Whether a character of a literal is written as a reference: markup of the literal (its
// quotation mark, the references of an entity value, '<' in an attribute value), characters
// that a parser reads otherwise (line ends and blanks of an attribute value, which are
// normalised), and everything beyond ASCII, which every encoding can write as a reference.
bool Escaped(XMLCh c, bool entityValue)
{
    if (c == u'"' || c == u'&' || c >= 0x7F)
        return true;
    if (entityValue)
        return c == u'%' || c == u'\r';
    return c == u'<' || c < 0x20;
}

} // namespace

void SubsetText::literal(const XMLCh* value, bool entityValue)
{
    m_text += u'"';
    for (const XMLCh* c = value; *c; ++c) {
        if (!Escaped(*c, entityValue)) {
            m_text += *c;
            continue;
        }
        unsigned code = *c;
        if (code >= 0xD800 && code <= 0xDBFF && c[1] >= 0xDC00 && c[1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (c[1] - 0xDC00);
            ++c;
        }
        AppendReference(m_text, code);
    }
    m_text += u'"';
}

void SubsetText::externalId(const XMLCh* publicId, const XMLCh* systemId)
{
    const bool hasPublic = publicId && *publicId;
    if (hasPublic) {
        // A public identifier holds no quotation mark.
        m_text += u" PUBLIC \"";
        m_text += publicId;
        m_text += u'"';
    } else {
        m_text += u" SYSTEM";
    }
    if (hasPublic && (!systemId || !*systemId))
        return;
    // A system identifier has no references: it is quoted with the mark it does not hold.
    const XMLCh quote = systemId && XMLString::indexOf(systemId, u'"') >= 0 ? u'\'' : u'"';
    m_text += u' ';
    m_text += quote;
    m_text += systemId ? systemId : u"";
    m_text += quote;
}

void SubsetText::entity(const DTDEntityDecl& entity, bool parameter)
{
    m_text += parameter ? u"<!ENTITY % " : u"<!ENTITY ";
    m_text += entity.getName();
    if (entity.isExternal()) {
        externalId(entity.getPublicId(), entity.getSystemId());
        if (const XMLCh* notation = entity.getNotationName(); notation && *notation) {
            m_text += u" NDATA ";
            m_text += notation;
        }
    } else {
        m_text += u' ';
        literal(entity.getValue() ? entity.getValue() : u"", true);
    }
    m_text += u'>';
}

void SubsetText::startAttributes(const XMLCh* element)
{
    m_text += u"<!ATTLIST ";
    m_text += element;
}

void SubsetText::attribute(const DTDAttDef& definition)
{
    static const std::pair<XMLAttDef::AttTypes, const char16_t*> types[] = {
        {XMLAttDef::CData, u" CDATA"},       {XMLAttDef::ID, u" ID"},
        {XMLAttDef::IDRef, u" IDREF"},       {XMLAttDef::IDRefs, u" IDREFS"},
        {XMLAttDef::Entity, u" ENTITY"},     {XMLAttDef::Entities, u" ENTITIES"},
        {XMLAttDef::NmToken, u" NMTOKEN"},   {XMLAttDef::NmTokens, u" NMTOKENS"},
        {XMLAttDef::Notation, u" NOTATION"}, {XMLAttDef::Enumeration, u""},
    };
    m_text += u' ';
    m_text += definition.getFullName();
    for (const auto& [type, name] : types)
        if (definition.getType() == type)
            m_text += name;
    if (definition.getType() == XMLAttDef::Notation || definition.getType() == XMLAttDef::Enumeration) {
        // The values, separated by blanks, as a list.
        m_text += u" (";
        for (const XMLCh* c = definition.getEnumeration(); c && *c; ++c)
            m_text += *c == u' ' ? u'|' : *c;
        m_text += u')';
    }
    switch (definition.getDefaultType()) {
    case XMLAttDef::Required:
        m_text += u" #REQUIRED";
        return;
    case XMLAttDef::Implied:
        m_text += u" #IMPLIED";
        return;
    case XMLAttDef::Fixed:
        m_text += u" #FIXED";
        break;
    default:
        break;
    }
    m_text += u' ';
    literal(definition.getValue() ? definition.getValue() : u"", false);
}

void SubsetText::element(const DTDElementDecl& element)
{
    m_text += u"<!ELEMENT ";
    m_text += element.getFullName();
    if (const XMLCh* model = element.getFormattedContentModel()) {
        m_text += u' ';
        m_text += model;
    }
    m_text += u'>';
}

void SubsetText::notation(const XMLNotationDecl& notation)
{
    m_text += u"<!NOTATION ";
    m_text += notation.getName();
    externalId(notation.getPublicId(), notation.getSystemId());
    m_text += u'>';
}

void SubsetText::comment(const XMLCh* comment)
{
    m_text += u"<!--";
    m_text += comment;
    m_text += u"-->";
}

void SubsetText::instruction(const XMLCh* target, const XMLCh* data)
{
    m_text += u"<?";
    m_text += target;
    if (data && *data) {
        m_text += u' ';
        m_text += data;
    }
    m_text += u"?>";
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
