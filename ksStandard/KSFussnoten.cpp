/*
 * Keeps a list of footnotes in the order they were added and looks them up by ID or by position.
 * Lookups by ID go through one linear search that checks the ID's range first; callers then either
 * treat a miss as an empty mark or raise an exception. The used flag set while marks are handed
 * out later decides which marks count for the column width.
 */
#include "ksStandard/KSFussnoten.h"

#include "platform/text/Utf.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace KS {

namespace {

// Footnote IDs are signed 32-bit numbers. A wider ID is refused, not cut to 32 bits, where it
// would name another footnote.
int32_t CheckedID(long id)
{
    // This can take effect just where long is wider than 32 bits.
    if (id < std::numeric_limits<int32_t>::min() || id > std::numeric_limits<int32_t>::max())
        throw std::out_of_range("KS::CKSFussnoten: the ID " + std::to_string(id) + " is no 32-bit number");
    return static_cast<int32_t>(id);
}

} // namespace

CKSFussnote::CKSFussnote(long id, const CKSString& kuerzel, const CKSString& beschreibung)
    : m_id(CheckedID(id)), m_kuerzel(kuerzel), m_beschreibung(beschreibung)
{
}

// The list owns its footnotes, so a copy gets new objects, with their used and own-line flags.
CKSFussnoten::CKSFussnoten(const CKSFussnoten& other) : m_trenner(other.m_trenner), m_ausgeben(other.m_ausgeben)
{
    for (const auto& f : other.m_fussnoten)
        m_fussnoten.push_back(std::make_unique<CKSFussnote>(*f));
}

CKSFussnoten& CKSFussnoten::operator=(const CKSFussnoten& other)
{
    // Without this test, clear() would destroy the source's footnotes before they are copied.
    if (this == &other)
        return *this;
    m_fussnoten.clear();
    for (const auto& f : other.m_fussnoten)
        m_fussnoten.push_back(std::make_unique<CKSFussnote>(*f));
    m_trenner = other.m_trenner;
    m_ausgeben = other.m_ausgeben;
    return *this;
}

CKSFussnoten::~CKSFussnoten() = default;

void CKSFussnoten::Add(long id, const CKSString& kuerzel, const CKSString& beschreibung)
{
    m_fussnoten.push_back(std::make_unique<CKSFussnote>(id, kuerzel, beschreibung));
}

void CKSFussnoten::AddUndefiniert(long id)
{
    Add(id, CKSString(), CKSString());
}

CKSFussnote* CKSFussnoten::Find(long id) const
{
    // Called for its exception alone, so that an ID out of range is not reported as merely
    // unknown.
    CheckedID(id);
    const auto found = std::find_if(m_fussnoten.begin(), m_fussnoten.end(),
                                    [id](const auto& f) { return f->GetID() == id; });
    return found == m_fussnoten.end() ? nullptr : found->get();
}

CKSString CKSFussnoten::Use(long id)
{
    CKSFussnote* f = Find(id);
    if (!f)
        return CKSString();
    // With output off the mark is still returned, but the footnote is not recorded as used.
    if (!f->GetKuerzel().IsEmpty() && !f->GetBeschreibung().IsEmpty() && m_ausgeben)
        f->SetBenutzt(true);
    return f->GetKuerzel();
}

CKSFussnote& CKSFussnoten::GetFussnoteMitID(long id)
{
    return Existing(id);
}

const CKSFussnote& CKSFussnoten::GetFussnoteMitID(long id) const
{
    return Existing(id);
}

CKSFussnote& CKSFussnoten::Existing(long id) const
{
    CKSFussnote* f = Find(id);
    if (!f)
        throw std::out_of_range("KS::CKSFussnoten: no footnote with ID " + std::to_string(id));
    return *f;
}

CKSFussnote& CKSFussnoten::GetFussnoteMitIndex(unsigned index)
{
    return *m_fussnoten.at(index);
}

const CKSFussnote& CKSFussnoten::GetFussnoteMitIndex(unsigned index) const
{
    return *m_fussnoten.at(index);
}

unsigned long CKSFussnoten::GetMaxBenutzteKuerzelbreite() const
{
    unsigned long widest = 0;
    for (const auto& f : m_fussnoten) {
        if (!f->IstBenutzt() || !f->GetEigeneZeile())
            continue;
        const CKSString mark = f->GetKuerzel();
        // Code points are counted, not bytes: a two-byte UTF-8 letter adds 1 to the width.
        widest = std::max<unsigned long>(widest, platform::text::CodePointCount(mark.c_str()));
    }
    return widest;
}

} // namespace KS
