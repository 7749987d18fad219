#pragma once
// Entry sets: sets of entry numbers 0 .. 65534 with set operations, iteration, shifting and a
// compact text form ("1-3,5"; "A" for all entries). A set grows as entries are added (dynamic) or
// has a fixed number of entries; the all flag makes it stand for every entry whatever is stored.
#include "ksStandard/KSException.h"
#include "ksStandard/KSString.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

class CAWLException : public KS::CKSBaseException {
public:
    explicit CAWLException(const KS::CKSString& message) : CKSBaseException(message) {}
    CAWLException(const CAWLException& other) = default;
    CAWLException& operator=(const CAWLException& other) = default;
    ~CAWLException() override;
};

namespace KS {

class CAWL {
public:
    static const unsigned short eNoEntry;    // 65535: no (further) entry; never an entry
    static const unsigned short eFirstEntry; // 0

    CAWL() = default;
    explicit CAWL(unsigned short fixedSize);
    // Dynamic, filled from the text (a text with an error gives an empty set).
    explicit CAWL(const CKSString& text);
    CAWL(const CAWL& other) = default;
    // Entries, stored size and all flag of the other set; this set keeps its fixed-size flag.
    CAWL& operator=(const CAWL& other);
    CAWL& operator=(const CKSString& text);

    void maxSizeSet(unsigned short n);
    void Init();
    // 0, or the 1-based position at which the text could not be read.
    unsigned short Init(const CKSString& text);
    void AllSet(bool b);

    unsigned short Size() const { return static_cast<unsigned short>(m_bits.size()); }
    bool isFixedSize() const { return m_fixed; }
    bool isAllSet() const { return m_all; }

    // Adding beyond a fixed size, or adding 65535, raises "AWL-Liste zu klein"; removing from a
    // dynamic set with the all flag raises too.
    void Set(unsigned short e, bool present);
    void Insert(unsigned short e) { Set(e, true); }
    void Insert(unsigned short from, unsigned short to) { RangeSet(from, to, true); }
    void Delete(unsigned short e) { Set(e, false); }
    void Delete(unsigned short from, unsigned short to) { RangeSet(from, to, false); }

    bool hasEntry(unsigned short e) const;
    bool operator[](unsigned short e) const { return hasEntry(e); }
    unsigned short Count() const;
    bool isEmpty() const;

    // Iteration; a dynamic set with the all flag raises.
    unsigned short FirstEntry() const;
    unsigned short NextEntry(unsigned short* e) const;
    unsigned short LastEntry() const;

    CAWL& operator+=(const CAWL& other);
    CAWL& operator-=(const CAWL& other);
    CAWL& operator*=(const CAWL& other);
    // Equal all flags and, without it, equal entries; a set of stored size 0 equals only another
    // of stored size 0, while two sets that store something are equal whatever their sizes.
    bool operator==(const CAWL& other) const;
    bool operator!=(const CAWL& other) const { return !(*this == other); }
    // A set without the all flag comes before one with it; otherwise the entries compare
    // lexicographically from entry 0 (absent before present), and of two sets with the same
    // entries one of stored size 0 is the less. Exactly one of a < b, b < a and a == b holds.
    bool operator<(const CAWL& other) const;
    CAWL& operator<<(unsigned short n);
    CAWL& operator>>(unsigned short n);

    // The text form; the result is its length (1 for "A"), at most 65535.
    unsigned short toStr(CKSString& out) const;
    static bool isValidAWLString(const CKSString& text);

protected:
    // Reads the text into the target (null: a syntax check only); 0, or the 1-based position at
    // which reading stopped, with the target emptied.
    static unsigned short Set(const CKSString& text, CAWL* target);

private:
    bool isEntryStored(unsigned short e) const { return e < Size(); }
    void RangeSet(unsigned short from, unsigned short to, bool present);
    void Grow(size_t size);
    // The stored entries without trailing absent ones.
    size_t UsedSize() const;

    bool m_all = false;
    bool m_fixed = false;
    std::vector<bool> m_bits;
};

CAWL operator+(const CAWL& a, const CAWL& b);
CAWL operator-(const CAWL& a, const CAWL& b);
CAWL operator*(const CAWL& a, const CAWL& b);
std::ostream& operator<<(std::ostream& out, const CAWL& set);

} // namespace KS
