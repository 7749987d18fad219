#pragma once
// The version of a position's data (major version . minor version), stored as text under
// "Version", and the suite's current version.
#include "ksStandard/KSSerialize.h"
#include "ksStandard/KSString.h"

namespace KS {

class CKSPosVersion : public CKSSerializable {
public:
    CKSPosVersion();
    // Negative versions are taken as 0.
    explicit CKSPosVersion(double version);
    CKSPosVersion(const CKSPosVersion& other);
    // The version only.
    CKSPosVersion& operator=(const CKSPosVersion& other);

    double GetVersion() const { return m_version; }
    bool HasValue() const { return m_version > 0.0; }
    bool operator==(const CKSPosVersion& o) const { return m_version == o.m_version; }
    bool operator!=(const CKSPosVersion& o) const { return m_version != o.m_version; }
    bool operator<(const CKSPosVersion& o) const { return m_version < o.m_version; }
    bool operator<=(const CKSPosVersion& o) const { return m_version <= o.m_version; }
    bool operator>(const CKSPosVersion& o) const { return m_version > o.m_version; }
    bool operator>=(const CKSPosVersion& o) const { return m_version >= o.m_version; }

    // Negative and non-numeric versions are refused (false, no change).
    bool SetVersion(double version);
    // A number, or four digits, a blank, "V" and a letter ("2013.000 Va" is 2013.5).
    bool SetVersion(const CKSString& text);
    double GetMajorVersion() const;
    double GetMinorVersion() const;
    bool SetMajorVersion(double major);
    bool SetMinorVersion(double minor);
    // "%.6f" with the trailing zeros beyond the third decimal removed.
    CKSString AsString() const;

    static CKSPosVersion& CurrentVelmarVersion();
    bool IsCurrentVelmarVersion() const;

    void ReadFrom(const CKSSelectiveReader& reader) override;
    void WriteTo(CKSSelectiveWriter& writer) const override;

private:
    double m_version = 0.0;
};

} // namespace KS
