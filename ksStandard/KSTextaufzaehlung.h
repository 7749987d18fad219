#pragma once
// German enumeration texts such as "a, b und c": entries joined with a normal separator and a
// last one, put into a format expression chosen by the number of entries.
#include "ksStandard/KSString.h"

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace KS {

class CTextaufzaehlung {
public:
    CTextaufzaehlung();
    CTextaufzaehlung(const CTextaufzaehlung& other);
    CTextaufzaehlung& operator=(const CTextaufzaehlung& other);
    ~CTextaufzaehlung();

    // Both expressions, for several entries and for one.
    void SetAusdruck(const CKSString& expression);
    void SetAusdruck(const CKSString& expression, const CKSString& expressionForOne);
    void SetAusdruckLeer(const CKSString& expression);
    void SetTrennerNormal(const CKSString& separator);
    void SetTrennerLetzter(const CKSString& separator);
    void SetKeineLeerzeichenInAufzaehlung(bool noBlanks);
    void SetNurGrenzenAusgeben(bool onlyBounds);

    // Every entry is announced; unless announceOnly, it is also listed (once).
    void AddAufzaehlungseintrag(const CKSString& entry, bool announceOnly);
    void SortiereAufzaehlung();
    // Removes the listed entries; the announced ones stay.
    void LoescheAufzaehlungseintraege();

    unsigned int AnzahlAufzaehlung() const;
    std::vector<CKSString> GetAufzaehlungsVector() const;

    // The expression is formatted with the joined list as its one text argument; an expression
    // that does not take one text raises CKSStringException "Fehler im Format".
    CKSString Create() const;
    std::vector<CKSString> CreateAsVector() const;
    // True when nothing was announced, or when the listed entries are exactly the announced ones.
    bool IstAufzaehlungKomplett() const;

private:
    CKSString JoinedList() const;

    CKSString m_expression;
    CKSString m_expressionForOne;
    CKSString m_expressionEmpty;
    std::vector<CKSString> m_entries;
    // The bytes of every listed entry: CKSString equality is equality of the bytes (the collation
    // breaks its ties by them), so an add finds an equal entry here at once, in any locale.
    std::unordered_set<std::string> m_listed;
    CKSString m_separator;
    CKSString m_lastSeparator;
    bool m_noBlanks = false;
    bool m_onlyBounds = false;
    std::set<CKSString> m_announced;
};

} // namespace KS
