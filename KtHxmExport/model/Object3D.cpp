#include "KtHxmExport/model/Object3D.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/host/HostArrays.h"
#include "KtHxmExport/model/RunState.h"
#include "KtHxmExport/model/StringTable.h"
#include "KtHxmExport/model/Texture.h"

#include <array>

// ---- CKtObject3D --------------------------------------------------------------------------------

CKtObject3D::CKtObject3D(const IObject3D& object, XML_DOMDocument* document, XML_DOMElement* parentElement, int depth,
                         CKtGroupWalk* walk)
    : CKtMasterObject(document, parentElement), m_object(CopyHostObject(object)), m_depth(depth), m_walk(walk)
{
}

// ---- CKtGroupWalk -------------------------------------------------------------------------------

namespace {

std::size_t g_memberLimit = 1000000;

} // namespace

std::size_t CKtGroupWalk::MemberLimit()
{
    return g_memberLimit;
}

void CKtGroupWalk::SetMemberLimit(std::size_t limit)
{
    g_memberLimit = limit;
}

CKtGroupWalk::Verdict CKtGroupWalk::Admit(LONG memberId, int depth)
{
    if (m_path.contains(memberId))
        return Verdict::Cycle;
    if (depth > kMaxGroupDepth)
        return Verdict::TooDeep;
    if (++m_members > MemberLimit())
        throw CKtGroupLimitExceeded(
            ktexport::FormatText(ktexport::LoadString(ktexport::IDS_GROUP_MEMBERS_EXCEEDED), std::to_string(MemberLimit())));
    return Verdict::Take;
}

void CKtGroupWalk::ReportLeftOut(Verdict verdict, LONG memberId) const
{
    if (!report || verdict == Verdict::Take)
        return;
    const int text = verdict == Verdict::Cycle ? ktexport::IDS_GROUP_CYCLE_SKIPPED : ktexport::IDS_GROUP_TOO_DEEP_SKIPPED;
    report(ktexport::FormatText(ktexport::LoadString(text), std::to_string(memberId)));
}

// ---- CKtObject3D --------------------------------------------------------------------------------

// Materials, textures, then the members of a group.
void CKtObject3D::CollectChildren(CKtObjectArray& children)
{
    if (m_object) {
        IObject3D& object = *m_object;
        object.Materials().ForEach([this](IMaterial& material) {
            AddChild(std::make_unique<CKtMaterial>(material, GetDocument(), GetOwnElement()));
        });
        object.Textures().ForEach([this](ITexture& texture) {
            AddChild(std::make_unique<CKtTexture>(texture, GetDocument(), GetOwnElement()));
        });
        CollectMembers(object);
    }
    CopyChildren(children);
}

void CKtObject3D::CollectMembers(IObject3D& object)
{
    auto members = object.GetSubObjects();
    if (!members.IsValid())
        return;
    CKtGroupWalk& walk = GroupWalk();
    m_id = object.GetID();
    walk.Enter(m_id);
    m_entered = true;
    members.ForEach([this, &walk](IObject3D& member) {
        const LONG id = member.GetID();
        const CKtGroupWalk::Verdict verdict = walk.Admit(id, m_depth + 1);
        if (verdict != CKtGroupWalk::Verdict::Take) {
            walk.ReportLeftOut(verdict, id);
            return;
        }
        AddChild(std::make_unique<CKtObject3D>(member, GetDocument(), GetOwnElement(), m_depth + 1, &walk));
    });
}

CKtGroupWalk& CKtObject3D::GroupWalk()
{
    if (m_walk)
        return *m_walk;
    if (CKtRunState* run = GetRunState())
        return run->groups;
    if (!m_ownWalk)
        m_ownWalk = std::make_unique<CKtGroupWalk>();
    return *m_ownWalk;
}

void CKtObject3D::ClearChildren()
{
    CKtMasterObject::ClearChildren();
    if (m_entered) {
        GroupWalk().Leave(m_id);
        m_entered = false;
    }
}

void CKtObject3D::CreateElement()
{
    if (m_object)
        CreateObjectElement("IObject3D", FormatInt(m_object->GetID()));
}

int CKtObject3D::WriteProperties()
{
    return WriteCaught(m_object != nullptr, [this] {
        IObject3D& object = *m_object;
        namespace m = host::members::IObject3D;
        WriteMembers(object, {m::DarfVerzerren, m::Flags, m::Group, m::LampenBeiNachtAn, m::LampenSindAn,
                              m::LichtEinfluss, m::LichtFarbe, m::LichtIntensitaet, m::LichtMachtSchatten,
                              m::LokalAnTerrainAnpassen, m::Name, m::SollFallen, m::ExtendedFlags, m::GUID,
                              m::RoomObject, m::IsInternalObject, m::IsQ3XObject, m::IsSelected, m::NotRepublishable,
                              m::KeineSchatten});
        std::array<float, 6> box{};
        if (object.BoundingBox(box[0], box[1], box[2], box[3], box[4], box[5])) {
            AddProperty("BoundingBox", {});
            const char* names[] = {"minX", "minY", "minZ", "maxX", "maxY", "maxZ"};
            for (size_t i = 0; i < box.size(); ++i)
                AddSubProperty(names[i], FormatFloat(box[i]));
        }
        float dx = 0.0f, dy = 0.0f, dz = 0.0f;
        object.Extend(FALSE, dx, dy, dz);
        AddProperty("Extend", {});
        AddSubProperty("dx", FormatFloat(dx));
        AddSubProperty("dy", FormatFloat(dy));
        AddSubProperty("dz", FormatFloat(dz));
        WriteReferences(object);
        COleVariant toGroup;
        const BOOL groupGiven = object.ModelToGroupTransformation(toGroup);
        WriteTransformation("ModelToGroupTransformation", groupGiven, toGroup);
        COleVariant toWorld;
        const BOOL worldGiven = object.ModelToWorldTransformation(toWorld);
        WriteTransformation("ModelToWorldTransformation", worldGiven, toWorld);
    });
}

void CKtObject3D::WriteReferences(IObject3D& object)
{
    WriteReferenceID("ParentObjectReferenceID", object.GetParentObject());
    WriteReferenceID("BuildingReferenceID", object.Building());
    WriteReferenceID("StoryReferenceID", object.Story());
    WriteReferenceID("RoomReferenceID1", object.Room(1));
    WriteReferenceID("RoomReferenceID2", object.Room(2));
    WriteReferenceID("ObjectConstructorReferenceID", object.GetObjectConstructor());
}

void CKtObject3D::WriteTransformation(const char* name, BOOL given, const COleVariant& matrix)
{
    if (!given)
        return;
    const auto values = host::ReadTransformation(matrix);
    if (!values)
        return;
    AddProperty(name, {});
    for (size_t i = 0; i < values->size(); ++i) {
        const std::string element = "M" + std::to_string(i / 4 + 1) + std::to_string(i % 4 + 1);
        AddSubProperty(element.c_str(), FormatFloat((*values)[i]));
    }
}

void CKtObject3D::CountObject(CKtProjectStructure& structure)
{
    structure.CountObject3D();
}

std::string CKtObject3D::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_OBJECT3D);
}

// ---- CKtMaterial --------------------------------------------------------------------------------

CKtMaterial::CKtMaterial(const IMaterial& material, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_material(CopyHostObject(material))
{
}

void CKtMaterial::CreateElement()
{
    if (m_material)
        CreateObjectElement("IMaterial", {});
}

int CKtMaterial::WriteProperties()
{
    return WriteCaught(m_material != nullptr, [this] {
        namespace m = host::members::IMaterial;
        WriteMembers(*m_material, {m::AmbientCoefficient, m::DiffuseCoefficient, m::DiffuseColor, m::Flags,
                                   m::HighlightExponent, m::SpecularCoefficient, m::SpecularColor, m::Tranparency,
                                   m::Transparent});
    });
}

void CKtMaterial::CountObject(CKtProjectStructure& structure)
{
    structure.CountMaterial();
}

// ---- CKtObjectConstructor -----------------------------------------------------------------------

CKtObjectConstructor::CKtObjectConstructor(const IObjectConstructor& constructor, XML_DOMDocument* document,
                                           XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_constructor(CopyHostObject(constructor))
{
}

void CKtObjectConstructor::CollectChildren(CKtObjectArray& children)
{
    CopyChildren(children);
}

void CKtObjectConstructor::CreateElement()
{
    if (m_constructor)
        CreateObjectElement("IObjectConstructor", FormatInt(m_constructor->GetID()));
}

int CKtObjectConstructor::WriteProperties()
{
    return WriteCaught(m_constructor != nullptr, [this] {
        IObjectConstructor& constructor = *m_constructor;
        namespace m = host::members::IObjectConstructor;
        WriteMembers(constructor, {m::Duration, m::FileName, m::RelativeFileName, m::Properties});
        auto objects = constructor.GetObjects();
        WriteReferenceList("ObjectReferenceIDs", "ObjectReference", "ObjectReferenceID", objects);
        auto materials = constructor.Materials();
        WriteSubObjectList<CKtMaterial>("Materials", materials);
        auto textures = constructor.Textures();
        WriteSubObjectList<CKtTexture>("Textures", textures);
    });
}

void CKtObjectConstructor::CountObject(CKtProjectStructure& structure)
{
    structure.CountObjectConstructor();
}
