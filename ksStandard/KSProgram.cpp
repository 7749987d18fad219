/*
 * Splits a program code into name, group letter, number and country extension and answers
 * questions about these parts. SetExtension and SetGruppe later change one part and rewrite the
 * name where that part shows in it, while the number stays as parsed. Comparison works on the name
 * alone, the module tests on number and extension.
 */
#include "ksStandard/KSProgram.h"

#include <vector>

namespace KS {

namespace {

// Indexed by EProgramExtension, so the order must follow the enumerators. The texts are lower case
// because GetExtensionByName lowers its input before comparing.
const char* const kExtensions[] = {"", "de", "at", "ch", "it", "eu"};

char GroupLetter(CKSProgram::EGruppe group)
{
    switch (group) {
    case CKSProgram::eZorvane:
        return 'S';
    case CKSProgram::eBrasket:
        return 'C';
    case CKSProgram::eQuindel:
        return 'V';
    case CKSProgram::eExtended:
        return 'X';
    default:
        return 'I';
    }
}

} // namespace

CKSProgram::CKSProgram(const CKSString& code) : m_name(code)
{
    SetValues(code);
}

// For "12.DE" the group defaults to S and the extension text becomes "de", which gives the name
// "S12.de" and the number 12.
void CKSProgram::SetValues(const CKSString& code)
{
    CKSString s(code);
    s.Trim();
    if (s.IsEmpty())
        return;
    CKSString group("S");
    if (IsAlpha(s.c_str()[0])) {
        group = s.Left(1);
        group.MakeUpper();
        s.Delete(0, 1);
    }
    CKSString extensionText;
    bool withExtension = false;
    const std::vector<CKSString> parts = s.ToTokenList(".", 0, true);
    if (parts.size() == 2) {
        s = parts[0];
        extensionText = parts[1];
        extensionText.MakeLower();
        // An unknown text gives eKeine but still stays in the name, which is built from the text
        // and not from the enumerator.
        m_extension = GetExtensionByName(extensionText);
        withExtension = true;
    }
    m_name = group + s;
    if (withExtension)
        m_name += CKSString(".") + extensionText;
    long number = -1;
    if (!ConvertIntValue(s.c_str(), false, number))
        number = -1;
    m_number = static_cast<int32_t>(number);
    m_group = m_name.c_str()[0];
    // VWR and RTF carry no number and their first letter was taken as a group above, so the whole
    // name is matched to make them the internal programs 1 and 2.
    if (m_number < 1) {
        if (m_name.Compare("VWR") == 0) {
            m_group = 'I';
            m_number = 1;
        } else if (m_name.Compare("RTF") == 0) {
            m_group = 'I';
            m_number = 2;
        }
    }
}

int CKSProgram::Compare(const CKSProgram& other) const
{
    const int c = m_name.Compare(other.m_name.c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

CKSString CKSProgram::GetExtensionString(EProgramExtension extension)
{
    if (extension < eDE || extension > eEU)
        return CKSString();
    return CKSString(kExtensions[extension]);
}

CKSProgram::EProgramExtension CKSProgram::GetExtensionByName(const CKSString& text)
{
    CKSString lower(text);
    lower.MakeLower();
    for (int e = eDE; e <= eEU; ++e) {
        if (lower.Compare(kExtensions[e]) == 0)
            return static_cast<EProgramExtension>(e);
    }
    return eKeine;
}

void CKSProgram::SetExtension(EProgramExtension extension)
{
    if (extension == m_extension || m_name.IsEmpty())
        return;
    m_extension = extension;
    // Cutting at the first dot keeps the name to one extension: "S12.de" becomes "S12.at" for eAT
    // and "S12" for eKeine.
    const long dot = m_name.Find('.', 0);
    if (dot >= 0)
        m_name = m_name.Left(dot);
    const CKSString text = GetExtensionString(extension);
    if (!text.IsEmpty())
        m_name += CKSString(".") + text;
}

CKSString CKSProgram::GetNameWithoutS() const
{
    if (!m_name.IsEmpty() && m_name.c_str()[0] == 'S')
        return m_name.Mid(1);
    return m_name;
}

CKSProgram::EGruppe CKSProgram::GetGruppe() const
{
    if (m_name.IsEmpty())
        return eIntern;
    for (int g = eZorvane; g <= eExtended; ++g) {
        if (m_group == GroupLetter(static_cast<EGruppe>(g)))
            return static_cast<EGruppe>(g);
    }
    return eIntern;
}

void CKSProgram::SetGruppe(EGruppe group)
{
    if (m_name.IsEmpty())
        return;
    m_group = GroupLetter(group);
    if (m_group == 'I')
        return;
    m_name = CKSString(m_group) + m_name.Mid(1);
}

bool CKSProgram::IsECModul(long n) const
{
    return HasCountryExtension() && (n < 1 || m_number == n);
}

bool CKSProgram::IsDINModul(long n) const
{
    return m_extension == eKeine && (n < 1 || m_number == n);
}

bool CKSProgram::IsDINorECProgram(long din, long ec) const
{
    return m_number == (HasCountryExtension() ? ec : din);
}

} // namespace KS
