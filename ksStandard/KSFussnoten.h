#pragma once
// Footnotes of a data table: an ID with a mark (the short text that stands in a cell) and a
// description (listed under the table). Use(ID) hands out the mark and records the footnote as
// used, so that the code printing the table lists only the used ones. IDs need not be unique: a
// lookup finds the first footnote with the ID. IDs are signed 32-bit numbers: every member that
// takes an ID raises std::out_of_range for one outside that range.
#include "ksStandard/KSString.h"

#include <memory>
#include <vector>

namespace KS {

class CKSDataTable;

class CKSFussnote {
public:
    CKSFussnote(long id, const CKSString& kuerzel, const CKSString& beschreibung);

    long GetID() const { return m_id; }
    CKSString GetKuerzel() const { return m_kuerzel; }
    CKSString GetBeschreibung() const { return m_beschreibung; }
    bool IstBenutzt() const { return m_benutzt; }
    void SetBenutzt(bool used) { m_benutzt = used; }
    bool GetEigeneZeile() const { return m_eigeneZeile; }
    void SetEigeneZeile(bool ownLine) { m_eigeneZeile = ownLine; }

private:
    int32_t m_id;
    CKSString m_kuerzel;
    CKSString m_beschreibung;
    bool m_benutzt = false;
    bool m_eigeneZeile = true;
};

class CKSFussnoten {
public:
    CKSFussnoten& operator=(const CKSFussnoten& other);
    ~CKSFussnoten();

    void Add(long id, const CKSString& kuerzel, const CKSString& beschreibung);
    void AddUndefiniert(long id);
    // The mark of the first footnote with the ID, marked used when it has mark and description
    // and output is on; an unknown ID gives an empty text.
    CKSString Use(long id);

    // An ID or index that is not in the list raises std::out_of_range.
    CKSFussnote& GetFussnoteMitID(long id);
    const CKSFussnote& GetFussnoteMitID(long id) const;
    CKSFussnote& GetFussnoteMitIndex(unsigned index);
    const CKSFussnote& GetFussnoteMitIndex(unsigned index) const;
    unsigned size() const { return static_cast<unsigned>(m_fussnoten.size()); }

    // The widest mark (in characters) of the used footnotes on their own line; 0 for none.
    unsigned long GetMaxBenutzteKuerzelbreite() const;
    void clear() { m_fussnoten.clear(); }

    CKSString GetTrenner() const { return m_trenner; }
    void SetTrenner(const CKSString& separator) { m_trenner = separator; }
    void SetFussnotenAusgeben(bool on) { m_ausgeben = on; }
    bool KeineFussnAusgeben() const { return !m_ausgeben; }

private:
    friend class CKSDataTable;
    CKSFussnoten() = default;
    CKSFussnoten(const CKSFussnoten& other);

    CKSFussnote* Find(long id) const;
    CKSFussnote& Existing(long id) const;

    std::vector<std::unique_ptr<CKSFussnote>> m_fussnoten;
    CKSString m_trenner = ";";
    bool m_ausgeben = true;
};

} // namespace KS
