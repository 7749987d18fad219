/*
 * Turns section cuts and dimension lines of the host into XML elements. Each class holds its own
 * host object, from which CreateElement takes the ID and WriteProperties the values. Both test for
 * a missing host object, and then no element is created.
 */
#include "KtHxmExport/model/Annotation.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/model/StringTable.h"

// ---- CKtCut -------------------------------------------------------------------------------------

CKtCut::CKtCut(const ICut& cut, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_cut(CopyHostObject(cut))
{
}

void CKtCut::CreateElement()
{
    if (m_cut)
        CreateObjectElement("ICut", FormatInt(m_cut->GetID()));
}

int CKtCut::WriteProperties()
{
    // The lambda uses m_cut without testing it, so it relies on the condition passed as the first
    // argument.
    return WriteCaught(m_cut != nullptr, [this] {
        ICut& cut = *m_cut;
        WriteReferenceID("StoryReference", cut.GetStory());
        float startX = 0.0f, startY = 0.0f, endX = 0.0f, endY = 0.0f;
        // Without a position the four coordinates would be written as zeros that look real, so
        // they are left out; the story reference above is already written by then.
        if (!cut.GetPosition(startX, startY, endX, endY))
            return;
        AddProperty("StartX", FormatFloat(startX));
        AddProperty("StartY", FormatFloat(startY));
        AddProperty("EndX", FormatFloat(endX));
        AddProperty("EndY", FormatFloat(endY));
    });
}

void CKtCut::CountObject(CKtProjectStructure& structure)
{
    structure.CountCut();
}

std::string CKtCut::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_CUT);
}

// ---- CKtDimension -------------------------------------------------------------------------------

CKtDimension::CKtDimension(const IDimension& dimension, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_dimension(CopyHostObject(dimension))
{
}

void CKtDimension::CreateElement()
{
    if (m_dimension)
        CreateObjectElement("IDimension", FormatInt(m_dimension->GetID()));
}

int CKtDimension::WriteProperties()
{
    return WriteCaught(m_dimension != nullptr, [this] {
        IDimension& dimension = *m_dimension;
        namespace m = host::members::IDimension;
        // These values can be read by member alone. Position, display flags and plane come back
        // through several output parameters and are written one by one below.
        WriteMembers(dimension, {m::ArchitektenGerecht, m::Nachkommastellen, m::Distance, m::Type, m::ExtendedType});
        WriteReferenceID("StoryReference", dimension.GetStory());
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
        // Unlike in CKtCut, a missing position skips only the corners; the flags and the plane
        // still follow.
        if (dimension.GetPosition(x1, y1, x2, y2))
            WriteCornerPositions({x1, y1, x2, y2});
        // The flags are BOOL values: any non-zero value is 1.
        BOOL withoutCm = 0, withoutUnit = 0, withHeights = 0;
        dimension.GetDisplayFlags(withoutCm, withoutUnit, withHeights);
        AddProperty("ArchitektengerechtImmerOhneCM", FormatBool(withoutCm));
        AddProperty("OhneMasseinheit", FormatBool(withoutUnit));
        AddProperty("MitHoehen", FormatBool(withHeights));
        float normalX = 0.0f, normalY = 0.0f, distance = 0.0f;
        // The plane is a normal vector and a distance, written as Distance2Origin to keep it apart
        // from the Distance member in the list above.
        dimension.GetPlane(normalX, normalY, distance);
        AddProperty("NormalX", FormatFloat(normalX));
        AddProperty("NormalY", FormatFloat(normalY));
        AddProperty("Distance2Origin", FormatFloat(distance));
    });
}

void CKtDimension::CountObject(CKtProjectStructure& structure)
{
    structure.CountDimension();
}

std::string CKtDimension::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_DIMENSION);
}
