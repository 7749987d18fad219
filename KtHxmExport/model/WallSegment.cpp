/*
 * Exports the parts of a wall: segments, their lambda values and the wall's layers. CKtWall
 * creates segments and layers as its children, and a segment in turn creates a child for each
 * lambda value. Segments carry an ID and refer to their wall and room by ID, while lambda values
 * and layers are written without one. Property writing runs inside WriteCaught, with a flag that
 * says whether the host object is held.
 */
#include "KtHxmExport/model/WallSegment.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/model/StringTable.h"

// ---- CKtWallSegment -----------------------------------------------------------------------

CKtWallSegment::CKtWallSegment(const IWallSegment& segment, XML_DOMDocument* document,
                               XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_segment(CopyHostObject(segment))
{
}

void CKtWallSegment::CreateElement()
{
    if (m_segment)
        CreateObjectElement("IWallSegment", FormatInt(m_segment->GetID()));
}

int CKtWallSegment::WriteProperties()
{
    return WriteCaught(m_segment != nullptr, [this] {
        IWallSegment& segment = *m_segment;
        namespace m = host::members::IWallSegment;
        // These values come straight from the host. An exchange of ends found by CKtWall changes
        // just the wall's own properties, so a segment keeps its side and its corner order.
        WriteMembers(segment, {m::Area, m::AreaFormula, m::MaterialFromBelow, m::VisMode, m::Visible, m::WallSide,
                               m::zBottom, m::zTop, m::LineColor, m::IsOutSide});
        IWall wall = segment.GetWall();
        if (wall.IsValid())
            AddProperty("WallReferenceID", FormatInt(wall.GetID()));
        // A segment that does not belong to a valid room gets no RoomReferenceID; the wall
        // reference above follows the same rule.
        IRoom room = segment.GetRoom();
        if (room.IsValid())
            AddProperty("RoomReferenceID", FormatInt(room.GetID()));
        WriteTextureProperty("WallTexture", segment.GetWallTexture());
        // The four numbers are two x and y pairs. They are written if GetPosition returns true;
        // otherwise the starting zeros are dropped.
        float x1 = 0.0f;
        float y1 = 0.0f;
        float x2 = 0.0f;
        float y2 = 0.0f;
        if (segment.GetPosition(x1, y1, x2, y2))
            WriteCornerPositions({x1, y1, x2, y2});
    });
}

void CKtWallSegment::CollectChildren(CKtObjectArray& children)
{
    if (m_segment) {
        // This is a separate read from the one in CKtWall::IsCompletelyCutAway, which looks at the
        // same heights to judge the whole wall. Here they become child objects below the segment's
        // own element, in the order the host lists them.
        m_segment->GetLambdaValues().ForEach([this](ILambdaH& lambda) {
            AddChild(std::make_unique<CKtLambdaH>(lambda, GetDocument(), GetOwnElement()));
        });
    }
    CopyChildren(children);
}

void CKtWallSegment::CountObject(CKtProjectStructure& structure)
{
    structure.CountWallSegment();
}

// ---- CKtLambdaH ---------------------------------------------------------------------------

CKtLambdaH::CKtLambdaH(const ILambdaH& lambda, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_lambda(CopyHostObject(lambda))
{
}

void CKtLambdaH::CreateElement()
{
    // The ID argument is empty, so a lambda value is told from its siblings by its place inside
    // the segment.
    if (m_lambda)
        CreateObjectElement("ILambdaH", {});
}

int CKtLambdaH::WriteProperties()
{
    return WriteCaught(m_lambda != nullptr, [this] {
        namespace m = host::members::ILambdaH;
        WriteMembers(*m_lambda, {m::Lambda, m::Height});
    });
}

// ---- CKtWallLayer -------------------------------------------------------------------------

CKtWallLayer::CKtWallLayer(const IWallLayer& layer, XML_DOMDocument* document, XML_DOMElement* parentElement,
                           intptr_t context)
    : CKtMasterObject(document, parentElement), m_layer(CopyHostObject(layer))
{
    // Stored as passed and not read by the methods of this class here; CKtWall passes 0.
    m_context = context;
}

void CKtWallLayer::CollectChildren(CKtObjectArray& children)
{
    // A layer adds no children of its own and leaves the array to CopyChildren.
    CopyChildren(children);
}

void CKtWallLayer::CreateElement()
{
    if (m_layer)
        CreateObjectElement("IWallLayer", {});
}

int CKtWallLayer::WriteProperties()
{
    return WriteCaught(m_layer != nullptr, [this] {
        // All six values are read before the first is written: a failing read leaves the
        // layer's element empty.
        IWallLayer& layer = *m_layer;
        // A new property needs its read in this block and its write in the block below. The two
        // blocks have different orders, and the second one sets the order in the XML.
        const LONG hatchColor = layer.GetHatchcolor();
        const LONG material = layer.GetMaterial();
        const float thickness = layer.GetThickness();
        const std::string hatchId = layer.GetHatchID();
        const std::string name = layer.GetName();
        const BOOL supporting = layer.GetSupporting();
        AddProperty("Hatchcolor", FormatInt(hatchColor));
        AddProperty("HatchID", hatchId);
        AddProperty("Material", FormatInt(material));
        AddProperty("Name", name);
        AddProperty("Supporting", FormatBool(supporting));
        AddProperty("Thickness", FormatFloat(thickness));
    });
}

// Layers are left out of the project structure's counts, though they do have a display name.
void CKtWallLayer::CountObject(CKtProjectStructure&) {}

std::string CKtWallLayer::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_WALL_LAYER);
}
