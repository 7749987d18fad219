// Identifiers held as text: KS::CUUID (a globally unique identifier in its braced text form) and
// KS::CShortUUID (a shorter identifier from the clock that differs from the one made before it
// in the same process), both over the common base KS::CBaseID.
#pragma once

#include "ksStandard/KSString.h"

#include <cstdint>

namespace KS {

class CBaseID {
public:
    CBaseID() = default;
    CBaseID(const CBaseID& other) = default;
    CBaseID& operator=(const CBaseID& other) = default;
    virtual ~CBaseID();

    void Set(const CKSString& text);
    const CKSString& Get() const { return m_sID; }
    // The text with the '{' at its start and the '}' at its end removed.
    const CKSString GetWithoutBrakets() const;

    // Ordered by the texts in the library's collation.
    bool operator<(const CBaseID& other) const;

protected:
    CKSString m_sID;
};

class CUUID : public CBaseID {
public:
    // The 16-byte value in the usual layout: a 32-bit group, two 16-bit groups, eight bytes.
    struct Guid {
        uint32_t Data1 = 0;
        uint16_t Data2 = 0;
        uint16_t Data3 = 0;
        uint8_t Data4[8] = {};
    };

    // A new identifier; when the system gives none (all zero), the text stays empty.
    CUUID();
    CUUID(const CUUID& other) = default;
    CUUID& operator=(const CUUID& other) = default;
    ~CUUID() override;

    // The five groups of the text form ("%08lX", "%04X", "%04x", "%02X%02X", six "%02X");
    // empty when the identifier was not made.
    CKSString Get1() const;
    CKSString Get2() const;
    CKSString Get3() const;
    CKSString Get4() const;
    CKSString Get5() const;

private:
    void Generate();
    bool IsOK() const;

    Guid m_Guid;
};

class CShortUUID : public CBaseID {
public:
    // "{" + 8 hex digits of the calendar time in seconds + 8 of the milliseconds since system
    // start + "}"; waits for the clock to move on rather than repeat the last one made.
    CShortUUID();
    CShortUUID(const CShortUUID& other) = default;
    CShortUUID& operator=(const CShortUUID& other) = default;
    ~CShortUUID() override;
};

// Sources of the identifiers, replaceable for tests; each setter returns the previous source,
// and nullptr puts the system's back.
using UuidFillFunction = void (*)(CUUID::Guid& guid);       // default: random version-4 value
using ClockSecondsFunction = int64_t (*)();                  // default: calendar time in seconds
using TickCountFunction = uint32_t (*)();                    // default: milliseconds since boot
UuidFillFunction SetUuidFillFunction(UuidFillFunction fill);
ClockSecondsFunction SetShortUuidClock(ClockSecondsFunction seconds);
TickCountFunction SetShortUuidTickCount(TickCountFunction ticks);

} // namespace KS
