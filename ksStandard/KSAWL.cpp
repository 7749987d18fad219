/*
 * Keeps a set of numbers from 0 to 65534 as one stored flag per number, plus an all flag that
 * stands for every number at once. A set either grows as entries are added or has a fixed size,
 * and several operations differ between the two: a growing set with the all flag has no last
 * entry, so walking, shifting or removing from it raises a CAWLException. Text such as "0-2,5" is
 * parsed by the static Set, which fills its target through the numeric Set and RangeSet, and toStr
 * writes the same form back. The operators combine, compare and shift the stored flags directly.
 */
#include "ksStandard/KSAWL.h"

#include <algorithm>
#include <ostream>

CAWLException::~CAWLException() = default;

namespace KS {

namespace {

constexpr size_t kMaxSize = 65535; // entries 0 .. 65534

[[noreturn]] void Raise(const char* text)
{
    throw CAWLException(CKSString(text));
}

[[noreturn]] void RaiseTooSmall(unsigned short e)
{
    CKSString text;
    text.Format("%s: AWL-Liste zu klein! Element %hu soll hinzugefügt werden!", "KS::CAWL::Set", e);
    throw CAWLException(text);
}

// Turns a reader index into the error position that the text parser returns. It counts from 1
// because 0 means success, and stops at 65535 so that a long text cannot wrap round to 0.
unsigned short Position(size_t index)
{
    return static_cast<unsigned short>(std::min<size_t>(index + 1, kMaxSize));
}

} // namespace

// Doubles as the "nothing found" result, which is unambiguous because the highest entry that can
// be stored is 65534.
const unsigned short CAWL::eNoEntry = 65535;
const unsigned short CAWL::eFirstEntry = 0;

CAWL::CAWL(unsigned short fixedSize) : m_fixed(true), m_bits(fixedSize, false) {}

// The error position from Set is dropped here, so a faulty text shows only as an empty set;
// Init(text) hands the position to the caller.
CAWL::CAWL(const CKSString& text)
{
    Set(text, this);
}

// The fixed mode is not copied: the target keeps its own m_fixed but takes over the stored length
// of the other set.
CAWL& CAWL::operator=(const CAWL& other)
{
    m_all = other.m_all;
    m_bits = other.m_bits;
    return *this;
}

CAWL& CAWL::operator=(const CKSString& text)
{
    Set(text, this);
    return *this;
}

void CAWL::maxSizeSet(unsigned short n)
{
    m_fixed = true;
    m_all = false;
    m_bits.assign(n, false);
}

// A fixed set keeps its length and clears its flags, while a growing one drops its storage. The
// comparisons tell these two empty states apart.
void CAWL::Init()
{
    m_all = false;
    if (m_fixed)
        std::fill(m_bits.begin(), m_bits.end(), false);
    else
        m_bits.clear();
}

unsigned short CAWL::Init(const CKSString& text)
{
    return Set(text, this);
}

// The stored flags follow the all flag, so a fixed set can later drop the all flag and still hold
// its entries one by one.
void CAWL::AllSet(bool b)
{
    m_all = b;
    std::fill(m_bits.begin(), m_bits.end(), b);
}

// Only ever lengthens, with absent entries, up to 65535 flags. It does not look at m_fixed;
// callers that must respect a fixed size check that themselves.
void CAWL::Grow(size_t size)
{
    if (m_bits.size() < size)
        m_bits.resize(std::min(size, kMaxSize), false);
}

void CAWL::Set(unsigned short e, bool present)
{
    if (m_all) {
        if (present)
            return;
        // A growing set has no upper bound, so "all but one" cannot be stored as flags.
        if (!m_fixed)
            Raise("KS::CAWL::Set: AllFlag - Entry ??");
        // AllSet has set the stored flags, so clearing one leaves the rest: size 4 with all set,
        // minus 2, gives 0, 1 and 3.
        m_all = false;
    }
    if (!isEntryStored(e)) {
        if (!present)
            return;
        if (m_fixed || e == eNoEntry)
            RaiseTooSmall(e);
        Grow(static_cast<size_t>(e) + 1);
    }
    m_bits[e] = present;
}

// The same as Set for each entry from `from` to `to` in turn, done at once: the all flag is
// handled as the first entry would, the stored part of the range changes in one pass, and adding
// beyond what can be stored raises for the first entry that does not fit, after the ones below it.
void CAWL::RangeSet(unsigned short from, unsigned short to, bool present)
{
    if (from > to)
        return;
    if (m_all) {
        if (present)
            return;
        if (!m_fixed)
            Raise("KS::CAWL::Set: AllFlag - Entry ??");
        m_all = false;
    }
    // Computed as size_t, since 65535 + 1 would wrap to 0 in an unsigned short.
    const size_t end = static_cast<size_t>(to) + 1;
    if (present && !m_fixed)
        Grow(end);
    const size_t stored = std::min(end, m_bits.size());
    if (from < stored)
        std::fill(m_bits.begin() + from, m_bits.begin() + static_cast<long>(stored), present);
    // With a fixed size of 4, the range 2 to 6 sets 2 and 3 and then raises for 4; the range 6 to
    // 9 sets nothing and raises for 6.
    if (present && stored < end)
        RaiseTooSmall(static_cast<unsigned short>(std::max<size_t>(stored, from)));
}

bool CAWL::hasEntry(unsigned short e) const
{
    if (m_all)
        return true;
    return isEntryStored(e) && m_bits[e];
}

unsigned short CAWL::Count() const
{
    return static_cast<unsigned short>(std::count(m_bits.begin(), m_bits.end(), true));
}

bool CAWL::isEmpty() const
{
    return !m_all && std::find(m_bits.begin(), m_bits.end(), true) == m_bits.end();
}

unsigned short CAWL::FirstEntry() const
{
    if (m_all && !m_fixed)
        Raise("KS::CAWL::FirstEntry: nur für fixed size AWL's gültig !");
    if (m_all)
        return eFirstEntry;
    const auto found = std::find(m_bits.begin(), m_bits.end(), true);
    return found == m_bits.end() ? eNoEntry : static_cast<unsigned short>(found - m_bits.begin());
}

// Works as a cursor: *e moves to the next present entry, or to eNoEntry at the end, where further
// calls leave it. Start with the result of FirstEntry.
unsigned short CAWL::NextEntry(unsigned short* e) const
{
    if (m_all && !m_fixed)
        Raise("KS::CAWL::NextEntry: nur für fixed size AWL's gültig !");
    if (!e)
        return eNoEntry;
    unsigned short next = eNoEntry;
    if (*e != eNoEntry) {
        for (size_t i = static_cast<size_t>(*e) + 1; i < m_bits.size(); ++i) {
            if (m_all || m_bits[i]) {
                next = static_cast<unsigned short>(i);
                break;
            }
        }
    }
    *e = next;
    return next;
}

unsigned short CAWL::LastEntry() const
{
    if (m_all && !m_fixed)
        Raise("KS::CAWL::LastEntry: nur für fixed size AWL's gültig !");
    if (m_all)
        return static_cast<unsigned short>(Size() - 1);
    for (size_t i = m_bits.size(); i-- > 0;) {
        if (m_bits[i])
            return static_cast<unsigned short>(i);
    }
    return eNoEntry;
}

CAWL& CAWL::operator+=(const CAWL& other)
{
    if (m_all)
        return *this;
    if (other.m_all) {
        AllSet(true);
        return *this;
    }
    // This lengthens a fixed set too, so a union does not raise for entries beyond its size.
    Grow(other.m_bits.size());
    for (size_t i = 0; i < other.m_bits.size(); ++i) {
        if (other.m_bits[i])
            m_bits[i] = true;
    }
    return *this;
}

CAWL& CAWL::operator-=(const CAWL& other)
{
    if (other.m_all) {
        m_all = false;
        std::fill(m_bits.begin(), m_bits.end(), false);
        return *this;
    }
    if (other.m_bits.empty())
        return *this;
    if (m_all)
        Raise("KS::CAWL::operator -=: AllFlag - Entry ??");
    const size_t common = std::min(m_bits.size(), other.m_bits.size());
    for (size_t i = 0; i < common; ++i) {
        if (other.m_bits[i])
            m_bits[i] = false;
    }
    return *this;
}

CAWL& CAWL::operator*=(const CAWL& other)
{
    if (other.m_all)
        return *this;
    // Everything intersected with the other set is the other set, so its flags are taken over
    // together with their length.
    if (m_all) {
        m_all = false;
        m_bits = other.m_bits;
        return *this;
    }
    for (size_t i = 0; i < m_bits.size(); ++i) {
        if (m_bits[i] && !other.hasEntry(static_cast<unsigned short>(i)))
            m_bits[i] = false;
    }
    return *this;
}

// The stored length without trailing absent entries: flags 1,0,1,0,0 give 3. Comparisons use it so
// that spare room at the end does not count.
size_t CAWL::UsedSize() const
{
    size_t used = m_bits.size();
    while (used > 0 && !m_bits[used - 1])
        --used;
    return used;
}

bool CAWL::operator==(const CAWL& other) const
{
    if (m_all != other.m_all)
        return false;
    if (m_all)
        return true;
    // A set that stores nothing equals only another that stores nothing.
    if (m_bits.empty() || other.m_bits.empty())
        return m_bits.empty() == other.m_bits.empty();
    const size_t used = UsedSize();
    return used == other.UsedSize() && std::equal(m_bits.begin(), m_bits.begin() + static_cast<long>(used),
                                                  other.m_bits.begin());
}

// Orders sets by their flags from entry 0 up, absent before present, with the all flag above
// everything else. So {1} comes before {0}, and {0} before {0,1}.
bool CAWL::operator<(const CAWL& other) const
{
    if (m_all != other.m_all)
        return other.m_all;
    if (m_all)
        return false;
    const auto mine = m_bits.begin() + static_cast<long>(UsedSize());
    const auto theirs = other.m_bits.begin() + static_cast<long>(other.UsedSize());
    if (std::lexicographical_compare(m_bits.begin(), mine, other.m_bits.begin(), theirs))
        return true;
    if (std::lexicographical_compare(other.m_bits.begin(), theirs, m_bits.begin(), mine))
        return false;
    // The same entries: a set that stores nothing comes before one that stores absent entries,
    // as a shorter stored sequence; sets that both store some are equal and neither is less.
    return m_bits.empty() && !other.m_bits.empty();
}

// Moves each entry down by n and drops those below n: {1,5} << 2 gives {3}. A growing set also
// gets n flags shorter, a fixed one keeps its length.
CAWL& CAWL::operator<<(unsigned short n)
{
    if (n == 0)
        return *this;
    if (m_all && !m_fixed)
        Raise("KS::CAWL::operator <<: nur für fixed size AWL's gültig !");
    const size_t size = m_bits.size();
    if (n >= size) {
        std::fill(m_bits.begin(), m_bits.end(), false);
    } else {
        std::copy(m_bits.begin() + n, m_bits.end(), m_bits.begin());
        std::fill(m_bits.end() - n, m_bits.end(), false);
    }
    if (!m_fixed)
        m_bits.resize(n >= size ? 0 : size - n);
    return *this;
}

CAWL& CAWL::operator>>(unsigned short n)
{
    if (n == 0)
        return *this;
    if (m_all && !m_fixed)
        Raise("KS::CAWL::operator >>: nur für fixed size AWL's gültig !");
    // Room is made first so that the top entries are not pushed out: {1,5} >> 2 grows from 6 to 8
    // flags and gives {3,7}. A fixed set loses what passes its end.
    if (!m_fixed)
        Grow(m_bits.size() + n);
    const size_t size = m_bits.size();
    if (n >= size) {
        std::fill(m_bits.begin(), m_bits.end(), false);
    } else {
        // Source and target overlap with the target higher up, so the copy must run from the back.
        std::copy_backward(m_bits.begin(), m_bits.end() - n, m_bits.end());
        std::fill(m_bits.begin(), m_bits.begin() + n, false);
    }
    return *this;
}

// Joins neighbouring entries into ranges: {0,1,2,5} is built as "0-2,5," and loses its last comma.
// Returns the text length, at most 65535, and 0 for a set without entries.
unsigned short CAWL::toStr(CKSString& out) const
{
    out.Clear();
    if (m_all) {
        out = "A";
        return 1;
    }
    const size_t size = m_bits.size();
    for (size_t i = 0; i < size;) {
        if (!m_bits[i]) {
            ++i;
            continue;
        }
        size_t last = i;
        while (last + 1 < size && m_bits[last + 1])
            ++last;
        if (last > i)
            out.AppendFormat("%i-%i,", static_cast<int>(i), static_cast<int>(last));
        else
            out.AppendFormat("%i,", static_cast<int>(i));
        i = last + 1;
    }
    if (!out.IsEmpty())
        out.Delete(out.GetLength() - 1, 1);
    return static_cast<unsigned short>(std::min<size_t>(static_cast<size_t>(out.GetLength()), kMaxSize));
}

// Checks the form only, as there is no target: a valid text can still fail on a fixed set that is
// too small for its numbers.
bool CAWL::isValidAWLString(const CKSString& text)
{
    return Set(text, nullptr) == 0;
}

namespace {

// A reader over the text that knows its position.
class AWLReader {
public:
    explicit AWLReader(const CKSString& text) : m_text(text.c_str()), m_length(static_cast<size_t>(text.GetLength())) {}

    size_t Pos() const { return m_pos; }
    bool AtEnd() const { return m_pos >= m_length; }
    // Yields a null character at the end, so callers can test for separators without checking the
    // end first.
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }
    void Skip() { ++m_pos; }
    void SkipBlanks()
    {
        while (!AtEnd() && m_text[m_pos] == ' ')
            ++m_pos;
    }
    // A decimal number of at most 65534; false when none stands here or it is larger (the position
    // is then behind its digits).
    bool Number(unsigned short& value, bool& tooLarge)
    {
        tooLarge = false;
        if (AtEnd() || m_text[m_pos] < '0' || m_text[m_pos] > '9')
            return false;
        unsigned long n = 0;
        while (!AtEnd() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            // The cap stops a long run of digits from overflowing, and 100000 is still above
            // 65534, so the number stays marked as too large.
            n = std::min<unsigned long>(n * 10 + static_cast<unsigned long>(m_text[m_pos] - '0'), 100000);
            ++m_pos;
        }
        tooLarge = n > 65534;
        value = static_cast<unsigned short>(n);
        return !tooLarge;
    }

private:
    const char* m_text;
    size_t m_length;
    size_t m_pos = 0;
};

} // namespace

// Returns 0 on success, otherwise the position of the error counted from 1, with the target
// emptied. Blanks may stand before a number but not behind it: "1 ,2" gives 2. A trailing
// separator is an error too: "1," gives 3.
unsigned short CAWL::Set(const CKSString& text, CAWL* target)
{
    if (target)
        target->Init();
    AWLReader reader(text);
    if (reader.AtEnd())
        return 0;
    // Only the first character counts here; whatever follows the A is not read.
    if (reader.Peek() == 'A' || reader.Peek() == 'a') {
        if (target)
            target->AllSet(true);
        return 0;
    }
    auto fail = [&](size_t index) {
        if (target)
            target->Init();
        return Position(index);
    };
    try {
        for (;;) {
            reader.SkipBlanks();
            unsigned short n = 0;
            bool tooLarge = false;
            if (!reader.Number(n, tooLarge))
                return fail(reader.Pos());
            if (target)
                target->Set(n, true);
            if (reader.Peek() == '-') {
                reader.Skip();
                reader.SkipBlanks();
                unsigned short m = 0;
                if (!reader.Number(m, tooLarge) || n > m)
                    return fail(reader.Pos());
                // The first number is already set, so the range starts one above it. That cannot
                // overflow, because n is below m here.
                if (target && m > n)
                    target->RangeSet(static_cast<unsigned short>(n + 1), m, true);
            }
            if (reader.AtEnd())
                return 0;
            if (reader.Peek() != ',' && reader.Peek() != ';')
                return fail(reader.Pos());
            reader.Skip();
        }
    } catch (const CAWLException&) {
        // Raised when a fixed target is too small. The reader is already behind the number, so
        // "1,7" on a set of size 4 returns 4, and the 1 is removed again.
        return fail(reader.Pos());
    }
}

CAWL operator+(const CAWL& a, const CAWL& b)
{
    CAWL result(a);
    return result += b;
}

// Raises as operator-= does when a has the all flag and b stores flags without having it.
CAWL operator-(const CAWL& a, const CAWL& b)
{
    CAWL result(a);
    return result -= b;
}

CAWL operator*(const CAWL& a, const CAWL& b)
{
    CAWL result(a);
    return result *= b;
}

std::ostream& operator<<(std::ostream& out, const CAWL& set)
{
    CKSString text;
    if (set.toStr(text) > 0)
        out << text.c_str();
    return out;
}

} // namespace KS
