/*
 * Writes 3D objects, their materials and object constructors into the export document. A 3D object
 * makes its materials, textures and group members as children, the members filtered by a nested
 * walk that is handed down the tree; an object constructor writes its materials and textures
 * itself, as sub-objects, and names its objects by ID alone. For an export CreateElement must run
 * before CollectChildren, which passes the own element to the children as their parent. Host
 * failures are caught in WriteProperties, while those in the other steps reach the caller.
 */
#include "KtHxmExport/model/Object3D.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/host/HostArrays.h"
#include "KtHxmExport/model/RunState.h"
#include "KtHxmExport/model/StringTable.h"
#include "KtHxmExport/model/Texture.h"

#include <array>

// ---- CKtObject3D --------------------------------------------------------------------------------

CKtObject3D::CKtObject3D(const IObject3D& object, XML_DOMDocument* document, XML_DOMElement* parentElement, int depth,
                         CKtNestedWalk* walk)
    : CKtMasterObject(document, parentElement), m_object(CopyHostObject(object)),
      m_place(CKtNesting::Groups, depth, walk)
{
}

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
        auto members = object.GetSubObjects();
        CKtRunState* run = GetRunState();
        // With a run state, top-level objects share the run's group walk, so the member limit and
        // the reasons already told span them all; without one, each makes its own. A member gets
        // its parent's walk by pointer, and that one wins over the run's. Members of a depth 0
        // object get depth 1, theirs depth 2. If the limit throws here, the materials and textures
        // are already among the children.
        m_place.TakeMembers(object, members, run ? &run->groups : nullptr,
                            [this](IObject3D& member, CKtNestedWalk& walk) {
                                AddChild(std::make_unique<CKtObject3D>(member, GetDocument(), GetOwnElement(),
                                                                       m_place.Depth() + 1, &walk));
                            });
    }
    CopyChildren(children);
}

void CKtObject3D::ClearChildren()
{
    // The object has been on the path since CollectChildren, so that descendants collected in
    // between are checked against it. Leaving only after the children are gone keeps that check
    // whole; without leaving, the same object met again in a sibling branch would be taken for a
    // cycle as long as this one lives.
    CKtMasterObject::ClearChildren();
    m_place.Leave();
}

void CKtObject3D::CreateElement()
{
    // The ID is read from the host here, outside WriteCaught, so a failing read raises to the
    // caller instead of becoming a 2.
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
        // When the call returns false, no "BoundingBox" element is written at all. The names below
        // label the values by index, so their order must stay that of the arguments: box[3] goes
        // out as "maxX".
        if (object.BoundingBox(box[0], box[1], box[2], box[3], box[4], box[5])) {
            AddProperty("BoundingBox", {});
            const char* names[] = {"minX", "minY", "minZ", "maxX", "maxY", "maxZ"};
            for (size_t i = 0; i < box.size(); ++i)
                AddSubProperty(names[i], FormatFloat(box[i]));
        }
        float dx = 0.0f, dy = 0.0f, dz = 0.0f;
        // The values start at 0 and no result is tested, so any value the call leaves alone is
        // written as "0.000000"; unlike the bounding box, this group is written each time the code
        // gets here.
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

// Each reference is left out when the host gives no object for it. The room index starts at 1 and
// matches the digit in the element name. A failing call ends WriteProperties with 2, and the
// transformations after it are then missing.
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
    // The values are read before the property is opened, so that a matrix that can't be read
    // leaves no empty group element behind.
    const auto values = host::ReadTransformation(matrix);
    if (!values)
        return;
    AddProperty(name, {});
    for (size_t i = 0; i < values->size(); ++i) {
        // The name is built from row and column, both counted from 1, with four values to a row:
        // index 0 gives "M11", index 6 gives 6 / 4 + 1 = 2 and 6 % 4 + 1 = 3, so "M23".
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
    // The empty ID leaves out the attribute "ID", so material elements under one parent differ
    // only in their order and their values.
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
    // No child is added before this, so the walk does not visit the constructor's materials and
    // textures as objects of their own; WriteProperties puts them inside this element.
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
        // Objects with the IDs 7 and 9 give two "ObjectReference" elements, each with its
        // "ObjectReferenceID". A valid but empty collection still leaves the empty list element,
        // while one without an interface leaves nothing; the same holds for the two lists below.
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
