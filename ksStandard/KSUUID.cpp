/*
 * Makes braced text identifiers of two kinds: one from a random 16-byte value and a shorter one
 * from the clock and the tick count. Both draw on function pointers held in atomics, which start
 * at the system sources and which the setters swap. CUUID fills its value once on construction and
 * formats the text from it; its group getters format from the same value. CShortUUID builds its
 * text from both clocks and keeps it only if it differs from the last one of the process, which a
 * flag guards.
 */
#include "ksStandard/KSUUID.h"

#include <sys/random.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

namespace KS {

namespace {

// guid must come in zeroed: on failure it is left untouched, and zero is how IsOK() recognises a
// missing identifier.
void SystemUuid(CUUID::Guid& guid)
{
    unsigned char bytes[16] = {};
    size_t filled = 0;
    while (filled < sizeof bytes) {
        // getrandom may deliver fewer bytes than asked for, so the loop goes on behind those
        // already filled.
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n <= 0)
            return;  // no identifier: the value stays zero
        filled += static_cast<size_t>(n);
    }
    std::memcpy(&guid.Data1, bytes, 4);
    std::memcpy(&guid.Data2, bytes + 4, 2);
    std::memcpy(&guid.Data3, bytes + 6, 2);
    std::memcpy(guid.Data4, bytes + 8, 8);
    // A random identifier: version 4, variant of RFC 4122.
    guid.Data3 = static_cast<uint16_t>((guid.Data3 & 0x0FFF) | 0x4000);
    // For example 0xFF becomes 0xBF. The bits set here and in Data3 also keep a filled value from
    // being all zero.
    guid.Data4[0] = static_cast<uint8_t>((guid.Data4[0] & 0x3F) | 0x80);
}

int64_t SystemSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}

uint32_t SystemTickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000U + static_cast<uint64_t>(ts.tv_nsec) / 1000000U;
    // The cut to 32 bits makes the count start again at zero after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(ms);
}

std::atomic<UuidFillFunction> gFill{&SystemUuid};
std::atomic<ClockSecondsFunction> gSeconds{&SystemSeconds};
std::atomic<TickCountFunction> gTicks{&SystemTickCount};

// A null replacement selects the system source, so a slot never holds null and is called without a
// test.
template <class F>
F Exchange(std::atomic<F>& slot, F replacement, F system)
{
    return slot.exchange(replacement ? replacement : system);
}

void SleepOneMillisecond()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The last short identifier of the process and the flag that guards it.
std::atomic_flag gShortBusy = ATOMIC_FLAG_INIT;

// Constructed on first use, so it also works during static initialisation. Touch it only while
// holding gShortBusy.
CKSString& LastShortId()
{
    static CKSString last;
    return last;
}

// Records text as the last short identifier unless it repeats it; false when it does.
bool RecordShortId(const CKSString& text)
{
    while (gShortBusy.test_and_set(std::memory_order_acquire))
        SleepOneMillisecond();
    CKSString& last = LastShortId();
    const bool same = !last.IsEmpty() && last.CompareNoCase(text.c_str()) == 0;
    if (!same)
        last = text;
    gShortBusy.clear(std::memory_order_release);
    return !same;
}

} // namespace

UuidFillFunction SetUuidFillFunction(UuidFillFunction fill)
{
    return Exchange(gFill, fill, &SystemUuid);
}

ClockSecondsFunction SetShortUuidClock(ClockSecondsFunction seconds)
{
    return Exchange(gSeconds, seconds, &SystemSeconds);
}

TickCountFunction SetShortUuidTickCount(TickCountFunction ticks)
{
    return Exchange(gTicks, ticks, &SystemTickCount);
}

// ---------------------------------------------------------------------------------------------
// CBaseID

CBaseID::~CBaseID() = default;

// Replaces the text alone; the group getters of a CUUID read m_Guid and do not follow it.
void CBaseID::Set(const CKSString& text)
{
    m_sID = CKSString(text.c_str(), text.GetLength());
}

const CKSString CBaseID::GetWithoutBrakets() const
{
    CKSString text(m_sID);
    text.TrimLeft('{');
    text.TrimRight('}');
    return text;
}

bool CBaseID::operator<(const CBaseID& other) const
{
    return m_sID.Compare(other.m_sID.c_str()) < 0;
}

// ---------------------------------------------------------------------------------------------
// CUUID

CUUID::CUUID()
{
    Generate();
}

CUUID::~CUUID() = default;

void CUUID::Generate()
{
    m_Guid = Guid{};
    gFill.load()(m_Guid);
    if (!IsOK())
        return;
    m_sID.Format("{%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned long>(m_Guid.Data1),
                 m_Guid.Data2, m_Guid.Data3, m_Guid.Data4[0], m_Guid.Data4[1], m_Guid.Data4[2], m_Guid.Data4[3],
                 m_Guid.Data4[4], m_Guid.Data4[5], m_Guid.Data4[6], m_Guid.Data4[7]);
}

bool CUUID::IsOK() const
{
    // Comparing raw bytes works because the members of Guid fill its 16 bytes without padding.
    static const Guid zero{};
    return std::memcmp(&m_Guid, &zero, sizeof(Guid)) != 0;
}

CKSString CUUID::Get1() const
{
    CKSString text;
    if (IsOK())
        text.Format("%08lX", static_cast<unsigned long>(m_Guid.Data1));
    return text;
}

CKSString CUUID::Get2() const
{
    CKSString text;
    if (IsOK())
        text.Format("%04X", m_Guid.Data2);
    return text;
}

CKSString CUUID::Get3() const
{
    CKSString text;
    if (IsOK())
        text.Format("%04x", m_Guid.Data3);
    return text;
}

CKSString CUUID::Get4() const
{
    CKSString text;
    if (IsOK())
        text.Format("%02X%02X", m_Guid.Data4[0], m_Guid.Data4[1]);
    return text;
}

CKSString CUUID::Get5() const
{
    CKSString text;
    if (IsOK())
        text.Format("%02X%02X%02X%02X%02X%02X", m_Guid.Data4[2], m_Guid.Data4[3], m_Guid.Data4[4], m_Guid.Data4[5],
                    m_Guid.Data4[6], m_Guid.Data4[7]);
    return text;
}

// ---------------------------------------------------------------------------------------------
// CShortUUID

CShortUUID::CShortUUID()
{
    // Each pass reads both sources again, so a repeat within one millisecond ends once the tick
    // count moves. Replacement sources that stand still would keep the second identifier waiting
    // here. Seconds 1 and ticks 255 give {00000001000000FF}.
    for (;;) {
        CKSString seconds;
        seconds.Format("%08X", static_cast<uint32_t>(gSeconds.load()()));
        CKSString ticks;
        ticks.Format("%08X", gTicks.load()());
        CKSString digits = seconds + ticks;
        if (digits.GetLength() > 16)
            digits = digits.Right(16);
        m_sID.Format("{%s}", digits.c_str());
        if (RecordShortId(m_sID))
            return;
        SleepOneMillisecond();
    }
}

CShortUUID::~CShortUUID() = default;

} // namespace KS
