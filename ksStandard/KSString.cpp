// CKSString: representation, lifetime, growth, appending, buffer and element access.
#include "ksStandard/KSString.h"

#include "ksStandard/KSException.h"
#include "ksStandard/KSStringRange.h"
#include "platform/com/Bstr.h"
#include "platform/text/Utf.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

namespace KS {
namespace {

// The shared empty representation: a static header, never counted, never freed.
struct EmptyBlock {
    CKSStringData header;
    char text[8];
};
static_assert(offsetof(EmptyBlock, text) == sizeof(CKSStringData),
              "the characters must follow the header directly");

char16_t g_emptyWide[1] = {u'\0'};
constinit EmptyBlock g_empty{{1, 0, 0, g_emptyWide}, {}};

// The capacity arithmetic of the blocks: allocation size = capacity + 20, in steps of 32.
constexpr long kSizeOverhead = 20;
constexpr long kSizeStep = 32;
constexpr long kMaxCapacity = std::numeric_limits<int32_t>::max() - 2 * kSizeStep;
// Behind the capacity every block keeps a few NUL bytes that no operation of the string writes:
// a text whose last place was written through GetBuffer without room for its NUL still ends
// inside the allocation.
constexpr std::size_t kSpareBytes = 4;

std::size_t AllocationSize(long capacity)
{
    return sizeof(CKSStringData) + static_cast<std::size_t>(capacity) + kSpareBytes;
}

void ClearSpareBytes(CKSStringData* data)
{
    std::memset(data->data() + data->nAllocLength, 0, kSpareBytes);
}

[[noreturn]] void ThrowOutOfMemory()
{
    throw CKSStringException("KS::CKSString::Reserve", "Nicht genügend Speicher verfügbar");
}

[[noreturn]] void ThrowOutOfBounds()
{
    throw CKSStringException("KS::CKSString::operator []", CKSString::GetOutOfBoundsText());
}

CKSStringData* AllocateBlock(long capacity)
{
    auto* data = static_cast<CKSStringData*>(std::malloc(AllocationSize(capacity)));
    if (data == nullptr)
        ThrowOutOfMemory();
    new (&data->nRefs) std::atomic<int32_t>(1);
    data->nAllocLength = static_cast<int32_t>(capacity);
    data->nDataLength = -1;
    data->pWide = nullptr;
    data->data()[0] = '\0';
    ClearSpareBytes(data);
    return data;
}

void FreeBlock(CKSStringData* data) noexcept
{
    delete[] data->pWide;
    std::free(data);
}

// The capacity that Reserve gives for need characters.
long FittedCapacity(long need)
{
    if (need > kMaxCapacity)
        ThrowOutOfMemory();
    const long size = (need + kSizeOverhead + kSizeStep - 1) / kSizeStep * kSizeStep;
    return size - kSizeOverhead;
}

} // namespace

char* CKSString::m_pszEmpty = g_empty.text;

// --- lifetime --------------------------------------------------------------------------------

CKSString::CKSString() noexcept : m_pszData(m_pszEmpty) {}

CKSString::CKSString(const CKSString& other) noexcept : m_pszData(m_pszEmpty)
{
    AssignData(other.Header());
}

CKSString::CKSString(CKSString&& other) noexcept : m_pszData(other.m_pszData)
{
    other.m_pszData = m_pszEmpty;
}

CKSString::CKSString(const char* text, long count) : m_pszData(m_pszEmpty)
{
    if (count < 1) {
        if (text == nullptr || *text == '\0')
            return;
        const long length = static_cast<long>(std::strlen(text));
        Reserve(length + 1);
        Copy(text, length);
        return;
    }
    Reserve(detail::SaturatedAdd(count, 1));
    if (text == nullptr)
        return;
    Copy(text, static_cast<long>(strnlen(text, static_cast<std::size_t>(count))));
}

CKSString::CKSString(char c) : m_pszData(m_pszEmpty)
{
    if (c == '\0')
        return;
    Reserve(2);
    m_pszData[0] = c;
    m_pszData[1] = '\0';
    ClearLength();
}

CKSString::~CKSString()
{
    ReleaseData();
}

// --- assignment ------------------------------------------------------------------------------

CKSString& CKSString::operator=(const CKSString& other) noexcept
{
    if (m_pszData == other.m_pszData)
        return *this;
    CKSStringData* data = other.Header();
    ReleaseData();
    AssignData(data);
    return *this;
}

CKSString& CKSString::operator=(CKSString&& other) noexcept
{
    if (this == &other)
        return *this;
    ReleaseData();
    m_pszData = other.m_pszData;
    other.m_pszData = m_pszEmpty;
    return *this;
}

CKSString& CKSString::operator=(const char* text)
{
    if (text == m_pszData)
        return *this;
    const long length = text != nullptr ? static_cast<long>(std::strlen(text)) : 0;
    AssignText(text, length);
    return *this;
}

CKSString& CKSString::operator=(const char16_t* text)
{
    if (text != nullptr && text == Header()->pWide)
        return *this;
    if (text == nullptr) {
        AssignText(nullptr, 0);
        return *this;
    }
    const std::string converted = platform::text::Utf16ToUtf8(text);
    AssignText(converted.c_str(), static_cast<long>(converted.size()));
    ClearLength();
    return *this;
}

// Replaces the text by count characters of text (null: the empty text). A text that lies in
// this string's own block is copied first, since the block is released or overwritten.
void CKSString::AssignText(const char* text, long count)
{
    const auto* first = reinterpret_cast<const char*>(Header());
    const char* last = m_pszData + Header()->nAllocLength;
    if (text != nullptr && !IsEmptyRep() && std::less_equal<const char*>()(first, text) &&
        std::less<const char*>()(text, last)) {
        *this = CKSString(text, count);
        return;
    }
    if (!IsEmptyRep()) {
        if (IsUnique())
            Clear();
        else
            ReleaseData();
    }
    if (text == nullptr || count == 0)
        return;
    if (GetAllocLength() < count + 1)
        Reserve(count + 1);
    Copy(text, count);
}

// --- appending -------------------------------------------------------------------------------

CKSString& CKSString::operator+=(const CKSString& other)
{
    Append(other.m_pszData, other.GetLength());
    return *this;
}

CKSString& CKSString::operator+=(const char* text)
{
    if (text == nullptr || *text == '\0')
        return *this;
    Append(text, static_cast<long>(std::strlen(text)));
    return *this;
}

// Appends one character where the inline fast path of operator+= does not apply.
CKSString& CKSString::AppendChar(char c)
{
    const long length = GetLength();
    if (IsEmptyRep() || length + 2 >= GetAllocLength())
        Reserve(length + 2);
    PrepareWrite();
    m_pszData[length] = c;
    m_pszData[length + 1] = '\0';
    Header()->nDataLength = static_cast<int32_t>(length + 1);
    if (c == '\0')
        ClearLength();
    return *this;
}

// Appends count characters of text. The text may lie inside this string's own characters
// (also the whole text itself): its offset is re-applied after the block has moved.
void CKSString::Append(const char* text, long count)
{
    if (count <= 0)
        return;
    const long length = GetLength();
    const bool inside = !IsEmptyRep() && std::less_equal<const char*>()(m_pszData, text) &&
                        std::less<const char*>()(text, m_pszData + length + 1);
    const std::ptrdiff_t offset = inside ? text - m_pszData : 0;
    if (count > kMaxCapacity - length)
        ThrowOutOfMemory();
    const long need = length + count + 1;
    if (IsEmptyRep() || need >= GetAllocLength())
        Reserve(need);
    PrepareWrite();
    const char* source = inside ? m_pszData + offset : text;
    std::memmove(m_pszData + length, source, static_cast<std::size_t>(count));
    m_pszData[length + count] = '\0';
    Header()->nDataLength = static_cast<int32_t>(length + count);
}

CKSString CKSString::operator+(const CKSString& other) const
{
    CKSString result;
    const long length = GetLength();
    const long otherLength = other.GetLength();
    if (length + otherLength == 0)
        return result;
    result.Reserve(length + otherLength + 1);
    result.Append(m_pszData, length);
    result.Append(other.m_pszData, otherLength);
    return result;
}

CKSString CKSString::operator+(const char* text) const
{
    CKSString result(*this);
    result += text;
    return result;
}

CKSString CKSString::operator+(char c) const
{
    CKSString result(*this);
    if (c != '\0')
        result += c;
    return result;
}

CKSString operator+(const char* text, const CKSString& s)
{
    const long textLength = text != nullptr ? static_cast<long>(std::strlen(text)) : 0;
    CKSString result;
    if (textLength + s.GetLength() == 0)
        return result;
    result.Reserve(textLength + s.GetLength() + 1);
    result.Append(text, textLength);
    result.Append(s.c_str(), s.GetLength());
    return result;
}

CKSString operator+(char c, const CKSString& s)
{
    const char text[2] = {c, '\0'};
    return text + s;
}

// --- size and growth ---------------------------------------------------------------------------

long CKSString::CountLength() const noexcept
{
    std::atomic_ref<int32_t> cached(Header()->nDataLength);
    const auto counted = static_cast<int32_t>(std::strlen(m_pszData));
    if (!IsEmptyRep())
        cached.store(counted, std::memory_order_relaxed);
    return counted;
}

void CKSString::Reserve(long n)
{
    const long length = GetLength();
    const long capacity = GetAllocLength();
    long newCapacity = FittedCapacity(std::max(n, length + 1));
    if (newCapacity > capacity) {
        const long grown = capacity + capacity / 2 - kSizeOverhead;
        newCapacity = std::min(std::max(newCapacity, grown), kMaxCapacity);
    }
    if (capacity == 0) {
        m_pszData = AllocateBlock(newCapacity)->data();
        return;
    }
    if (IsUnique()) {
        if (newCapacity == capacity)
            return;
        void* moved = std::realloc(Header(), AllocationSize(newCapacity));
        if (moved == nullptr)
            ThrowOutOfMemory();
        auto* data = static_cast<CKSStringData*>(moved);
        data->nAllocLength = static_cast<int32_t>(newCapacity);
        ClearSpareBytes(data);
        m_pszData = data->data();
        return;
    }
    // A shared block: the new block is reserved from the empty state for the whole allocation
    // size computed above (capacity + 20), which rounds once more.
    CKSStringData* fresh = AllocateBlock(FittedCapacity(newCapacity + kSizeOverhead));
    std::memcpy(fresh->data(), m_pszData, static_cast<std::size_t>(length) + 1);
    fresh->nDataLength = static_cast<int32_t>(length);
    ReleaseData();
    m_pszData = fresh->data();
}

char* CKSString::GetBuffer(long n)
{
    MakeUnique();
    if (n >= 1 || GetAllocLength() == 0)
        Reserve(n);
    ClearWStr();
    ClearLength();
    return m_pszData;
}

void CKSString::Clear()
{
    if (IsEmptyRep())
        return;
    if (!IsUnique()) {
        const long capacity = GetAllocLength();
        ReleaseData();
        Reserve(capacity);
        return;
    }
    ClearWStr();
    m_pszData[0] = '\0';
    ClearLength();
}

// --- wide copy ---------------------------------------------------------------------------------

const char16_t* CKSString::w_str() const
{
    std::atomic_ref<char16_t*> wide(Header()->pWide);
    if (char16_t* existing = wide.load(std::memory_order_acquire))
        return existing;
    const std::string_view text(m_pszData, static_cast<std::size_t>(GetLength()));
    const std::size_t size = platform::text::Utf16Length(text) + 1;
    auto* converted = new char16_t[size + 1];
    platform::text::Utf8ToUtf16(text, converted, size);
    char16_t* expected = nullptr;
    if (!wide.compare_exchange_strong(expected, converted, std::memory_order_acq_rel)) {
        delete[] converted;  // another reader of the shared block was first
        return expected;
    }
    return converted;
}

char16_t* CKSString::AllocSysString() const
{
    return SysAllocString(w_str());
}

// --- element access ----------------------------------------------------------------------------

namespace {

template <class Index>
bool SignedIndexValid(Index i, long length)
{
    return i >= 0 && static_cast<long>(i) <= length;
}

} // namespace

char& CKSString::operator[](int i)
{
    return operator[](static_cast<long>(i));
}

char& CKSString::operator[](long i)
{
    const long length = GetLength();
    if (!SignedIndexValid(i, length))
        ThrowOutOfBounds();
    if (i < length) {
        PrepareWrite();
        ClearLength();
        return m_pszData[i];
    }
    // A character written at the length takes the place of the NUL: the text gets a new one
    // behind it, inside the block (which grows when it is full; the shared empty text is never
    // written and gets a block of its own).
    if (IsEmptyRep() || length + 2 > GetAllocLength())
        Reserve(length + 2);
    PrepareWrite();
    m_pszData[length + 1] = '\0';
    ClearLength();
    return m_pszData[i];
}

char& CKSString::operator[](unsigned int i)
{
    return operator[](static_cast<unsigned long>(i));
}

char& CKSString::operator[](unsigned long i)
{
    if (i >= static_cast<unsigned long>(GetLength()))
        ThrowOutOfBounds();
    PrepareWrite();
    ClearLength();
    return m_pszData[i];
}

char CKSString::operator[](int i) const
{
    return operator[](static_cast<long>(i));
}

char CKSString::operator[](long i) const
{
    if (!SignedIndexValid(i, GetLength()))
        ThrowOutOfBounds();
    return m_pszData[i];
}

char CKSString::operator[](unsigned int i) const
{
    return operator[](static_cast<unsigned long>(i));
}

char CKSString::operator[](unsigned long i) const
{
    if (i > static_cast<unsigned long>(GetLength()))
        ThrowOutOfBounds();
    return m_pszData[i];
}

const CKSString& CKSString::GetOutOfBoundsText()
{
    static const CKSString text("Außerhalb der Grenzen");
    return text;
}

std::ostream& operator<<(std::ostream& stream, const CKSString& s)
{
    return stream.write(s.c_str(), s.GetLength());
}

// --- private helpers -------------------------------------------------------------------------------

bool CKSString::IsUnique() const noexcept
{
    return Header()->nRefs.load(std::memory_order_acquire) == 1;
}

void CKSString::MakeUnique()
{
    if (IsEmptyRep() || IsUnique())
        return;
    // The copy is reserved from the empty state for the old capacity: a capacity that grew by
    // half is rounded to the steps of the allocation again.
    const long length = GetLength();
    CKSStringData* fresh = AllocateBlock(FittedCapacity(std::max(GetAllocLength(), length + 1)));
    std::memcpy(fresh->data(), m_pszData, static_cast<std::size_t>(length) + 1);
    fresh->nDataLength = static_cast<int32_t>(length);
    ReleaseData();
    m_pszData = fresh->data();
}

void CKSString::ReleaseData() noexcept
{
    if (IsEmptyRep())
        return;
    CKSStringData* data = Header();
    m_pszData = m_pszEmpty;
    if (data->nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeBlock(data);
}

// Replaces the text of a block that is unique and large enough.
void CKSString::Copy(const char* text, long count)
{
    ClearWStr();
    if (text == nullptr) {
        m_pszData[0] = '\0';
        Header()->nDataLength = 0;
        return;
    }
    long n = count <= 0 ? static_cast<long>(std::strlen(text))
                        : static_cast<long>(strnlen(text, static_cast<std::size_t>(count)));
    n = std::min(n, GetAllocLength() - 1);
    std::memmove(m_pszData, text, static_cast<std::size_t>(n));
    m_pszData[n] = '\0';
    Header()->nDataLength = static_cast<int32_t>(count < 0 ? -1 : n);
}

void CKSString::ClearLength() noexcept
{
    if (!IsEmptyRep())
        Header()->nDataLength = -1;
}

void CKSString::ClearWStr() noexcept
{
    if (IsEmptyRep())
        return;
    delete[] Header()->pWide;
    Header()->pWide = nullptr;
}

void CKSString::AssignData(CKSStringData* data) noexcept
{
    m_pszData = data->data();
    if (!IsEmptyRep())
        data->nRefs.fetch_add(1, std::memory_order_relaxed);
}

// Before a write: a block that this string alone holds, without a wide copy. The shared empty
// representation is left to the caller, which reserves first.
void CKSString::PrepareWrite()
{
    MakeUnique();
    ClearWStr();
}

} // namespace KS
