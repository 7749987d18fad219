/*
 * Carries the position version from the input to the output of a conversion: Initialize keeps both
 * ends and reads the version, WriteVersionData later writes it.
 */
#include "ksStandard/KSProgInterface.h"

namespace KS {

namespace {

const CKSString kPositionBlock("/Position");

} // namespace

CKSProgInterface::~CKSProgInterface() = default;
CKSProgInterfaceCalculation::~CKSProgInterfaceCalculation() = default;
CKSProgInterfaceCommandHandler::~CKSProgInterfaceCommandHandler() = default;
CKSProgInterfaceProjConversion::~CKSProgInterfaceProjConversion() = default;
CKSProgInterfacePosConversion::~CKSProgInterfacePosConversion() = default;

void CKSProgInterfacePosConversion::Initialize(CKSSelectiveReader* reader, CKSSelectiveWriter* writer)
{
    if (!reader || !writer)
        return;
    // Stored before the block check, so the version can still be written when the input has no
    // position block. The writer is not owned here and must outlive the call of WriteVersionData.
    m_reader = reader;
    m_writer = writer;
    if (!reader->BlockExists(kPositionBlock))
        return;
    const std::unique_ptr<CKSSelectiveReader> block = reader->OpenBlock(kPositionBlock, 0);
    if (block)
        m_version.ReadFrom(*block);
}

void CKSProgInterfacePosConversion::WriteVersionData()
{
    if (!m_writer)
        return;
    const std::unique_ptr<CKSSelectiveWriter> block = m_writer->OpenBlock(kPositionBlock, 0);
    if (block)
        m_version.WriteTo(*block);
}

} // namespace KS

IZVProjectConversionCallback::~IZVProjectConversionCallback() = default;
