/*
 * Holds a version as one double whose whole part is the major and whose fraction is the minor
 * version. Numbers, texts and stored data all enter through the numeric SetVersion, which leaves
 * the old value in place when it refuses. The suite's own version is fetched on demand and shared
 * by all callers.
 */
#include "ksStandard/KSPosVersion.h"

#include "ksStandard/KSEps.h"
#include "ksclb/KsVersion.h"

#include <cmath>

namespace KS {

namespace {

const char* const kClassName = "KSPosVersion";
const CKSString kVersionKey("Version");

bool Acceptable(double version)
{
    return std::isfinite(version) && version >= 0.0;
}

// The letter versions: "a" is minor 500 and counting up, "A" 526 on.
double LetterVersion(const CKSString& text)
{
    const char c = text.c_str()[text.GetLength() - 1];
    const int x = (c >= 'a' && c <= 'z') ? c - 'a' + 500 : c - 'A' + 526;
    return text.Left(4).ToDouble() + x / 1000.0;
}

} // namespace

CKSPosVersion::CKSPosVersion() : CKSSerializable(kClassName, 1) {}

CKSPosVersion::CKSPosVersion(double version) : CKSSerializable(kClassName, 1)
{
    SetVersion(version);
}

CKSPosVersion::CKSPosVersion(const CKSPosVersion& other) : CKSSerializable(kClassName, 1), m_version(other.m_version) {}

CKSPosVersion& CKSPosVersion::operator=(const CKSPosVersion& other)
{
    m_version = other.m_version;
    return *this;
}

bool CKSPosVersion::SetVersion(double version)
{
    if (!Acceptable(version))
        return false;
    m_version = version;
    return true;
}

bool CKSPosVersion::SetVersion(const CKSString& text)
{
    if (text.IsEmpty())
        return false;
    try {
        // Plain numbers end here; the letter form is tried only after the conversion throws. It
        // needs " V" beyond the first position, so that something stands before it.
        return SetVersion(text.ToDouble());
    } catch (const CKSStringConvertException&) {
        if (text.Find(" V", 0) <= 0)
            return false;
        return SetVersion(LetterVersion(text));
    }
}

double CKSPosVersion::GetMajorVersion() const
{
    return std::floor(m_version);
}

double CKSPosVersion::GetMinorVersion() const
{
    return m_version - std::floor(m_version);
}

bool CKSPosVersion::SetMajorVersion(double major)
{
    if (!Acceptable(major) || major != std::floor(major))
        return false;
    m_version = major + GetMinorVersion();
    return true;
}

bool CKSPosVersion::SetMinorVersion(double minor)
{
    // Written as a negated range so that not-a-number is refused too.
    if (!(minor >= 0.0 && minor < 1.0))
        return false;
    m_version = GetMajorVersion() + minor;
    return true;
}

// At least three decimals stay: 2013.5 becomes "2013.500" and 2013.50125 becomes "2013.50125".
CKSString CKSPosVersion::AsString() const
{
    CKSString text;
    text.Format("%.6f", m_version);
    const long dot = text.Find('.', 0);
    long end = text.GetLength();
    while (end > dot + 4 && text.c_str()[end - 1] == '0')
        --end;
    return text.Left(end);
}

CKSPosVersion& CKSPosVersion::CurrentVelmarVersion()
{
    static CKSPosVersion current;
    // Asked again at each call until a version above 0 has been obtained. The zeroed buffer yields
    // an empty text, which SetVersion refuses, if nothing is written into it.
    if (!current.HasValue()) {
        char buffer[256] = {};
        ks_get_velmar_version(buffer, sizeof buffer);
        current.SetVersion(CKSString(buffer));
    }
    return current;
}

// Compares whole parts only, so 2013.5 matches a current version of 2013.0.
bool CKSPosVersion::IsCurrentVelmarVersion() const
{
    const double current = std::floor(CurrentVelmarVersion().GetVersion());
    return std::fabs(std::floor(m_version) - current) <= EpsDouble().AsDouble();
}

void CKSPosVersion::ReadFrom(const CKSSelectiveReader& reader)
{
    // A missing entry resets the version to 0, whereas a negative one is refused and leaves the
    // previous version.
    SetVersion(reader.GetDouble(kVersionKey, 0.0));
}

void CKSPosVersion::WriteTo(CKSSelectiveWriter& writer) const
{
    writer.SetString(kVersionKey, AsString());
}

} // namespace KS
