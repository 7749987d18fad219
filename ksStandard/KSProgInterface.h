#pragma once
// Interfaces that program modules implement. Only the position conversion has behaviour of its
// own: it reads and writes the position version in the block "/Position" of a store. The
// interfaces stay abstract through their pure virtual destructors.
#include "ksStandard/KSPosVersion.h"
#include "ksStandard/KSSerialize.h"
#include "ksStandard/KSString.h"

namespace KS {

class CKSProgInterface {
public:
    virtual ~CKSProgInterface() = 0;

protected:
    CKSProgInterface() = default;
    CKSProgInterface(const CKSProgInterface&) = default;
    CKSProgInterface& operator=(const CKSProgInterface&) = default;
};

class CKSProgInterfaceCalculation : public CKSProgInterface {
public:
    ~CKSProgInterfaceCalculation() override = 0;
};

class CKSProgInterfaceCommandHandler : public CKSProgInterface {
public:
    ~CKSProgInterfaceCommandHandler() override = 0;
};

class CKSProgInterfaceProjConversion : public CKSProgInterface {
public:
    ~CKSProgInterfaceProjConversion() override = 0;
};

class CKSProgInterfacePosConversion : public CKSProgInterface {
public:
    ~CKSProgInterfacePosConversion() override = 0;

    // Keeps both (not owned) and reads the version from "/Position" when the store has it; nothing
    // happens when either is null.
    void Initialize(CKSSelectiveReader* reader, CKSSelectiveWriter* writer);
    // Writes the version into "/Position"; nothing without a writer.
    void WriteVersionData();

    // Only after Initialize.
    CKSSelectiveReader& Reader() const { return *m_reader; }
    CKSSelectiveWriter& Writer() const { return *m_writer; }
    CKSPosVersion& Version() const { return m_version; }

    virtual bool FinishConversion(const CKSString&, const CKSString&, const CKSString&, const CKSPosVersion&)
    {
        return false;
    }

protected:
    CKSProgInterfacePosConversion() = default;
    CKSProgInterfacePosConversion(const CKSProgInterfacePosConversion&) = default;
    CKSProgInterfacePosConversion& operator=(const CKSProgInterfacePosConversion&) = default;

private:
    CKSSelectiveReader* m_reader = nullptr;
    CKSSelectiveWriter* m_writer = nullptr;
    mutable CKSPosVersion m_version;
};

} // namespace KS

class IZVProjectConversionCallback {
public:
    virtual ~IZVProjectConversionCallback() = 0;

protected:
    IZVProjectConversionCallback() = default;
    IZVProjectConversionCallback(const IZVProjectConversionCallback&) = default;
    IZVProjectConversionCallback& operator=(const IZVProjectConversionCallback&) = default;
};
