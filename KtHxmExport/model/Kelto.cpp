#include "KtHxmExport/model/Kelto.h"

#include "KtHxmExport/model/Building.h"
#include "KtHxmExport/model/Dwelling.h"
#include "KtHxmExport/model/Project.h"

CKtKelto::CKtKelto(COleDispatchDriver* application, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement)
{
    // Borrowed: the connection keeps the reference for as long as the program is connected.
    if (IsDispatchValid(application))
        m_kelto.AttachDispatch(application->m_lpDispatch, FALSE);
}

void CKtKelto::CreateElement()
{
    if (!m_kelto.IsValid())
        return;
    CreateObjectElement("IKelto", {});
    m_objectConstructors = CreateChildElement(GetOwnElement(), "ObjectConstructors");
}

int CKtKelto::WriteProperties()
{
    return WriteCaught(m_kelto.IsValid(), [this] {
        AddProperty("AllFloorsVisible", FormatBool(m_kelto.GetAllFloorsVisible()));
        AddProperty("KeltoDirectory", m_kelto.GetKeltoDirectory());
        AddProperty("AvailableChimneys", FormatInt(m_kelto.GetAvailableChimneys()));
        AddProperty("AvailableDoors", FormatInt(m_kelto.GetAvailableDoors()));
        AddProperty("AvailableGauben", FormatInt(m_kelto.GetAvailableGauben()));
        AddProperty("AvailableRoofWindows", FormatInt(m_kelto.GetAvailableRoofWindows()));
        AddProperty("AvailableStaircases", FormatInt(m_kelto.GetAvailableStaircases()));
        AddProperty("AvailableSupports", FormatInt(m_kelto.GetAvailableSupports()));
        AddProperty("AvailableWalls", FormatInt(m_kelto.GetAvailableWalls()));
        AddProperty("AvailableWindows", FormatInt(m_kelto.GetAvailableWindows()));
        AddProperty("ConstructedRoofWindows", FormatInt(m_kelto.GetConstructedRoofWindows()));
        AddProperty("ConstructedWindows", FormatInt(m_kelto.GetConstructedWindows()));
        AddProperty("Mode", FormatInt(m_kelto.GetMode()));
        AddProperty("MultiUserMode", FormatInt(m_kelto.GetMultiUserMode()));
        AddProperty("ProgramName", m_kelto.GetProgramName());
        AddProperty("ProgramProperties", FormatInt(m_kelto.GetProgramProperties()));
        AddProperty("ProgramTypeID", FormatInt(m_kelto.GetProgramTypeID()));
        AddProperty("ProgramVersion", FormatInt(m_kelto.GetProgramVersion()));
        AddProperty("State", FormatInt(m_kelto.GetState()));
        AddProperty("ActiveExternalViews", FormatInt(m_kelto.ActiveExternalViews()));
        AddProperty("AvailableExternalViews", FormatInt(m_kelto.AvailableExternalViews()));
        AddProperty("AvailablePfostenObjects", FormatInt(m_kelto.AvailablePfostenObjects()));
    });
}

void CKtKelto::CollectChildren(CKtObjectArray& children)
{
    if (m_kelto.IsValid()) {
        // Walk order: the project, the terrains, the buildings, the dwellings, the object
        // constructors. Terrains and object constructors are made here once their model
        // classes exist.
        CollectProject();
        CollectBuildings();
        CollectDwellings();
    }
    CopyChildren(children);
}

void CKtKelto::CollectProject()
{
    IProject project = m_kelto.GetActiveProject();
    if (project.IsValid())
        AddChild(std::make_unique<CKtProject>(project, GetDocument(), GetOwnElement()));
}

void CKtKelto::CollectBuildings()
{
    m_kelto.GetBuildings().ForEach([this](IBuilding& building) {
        AddChild(std::make_unique<CKtBuilding>(building, GetDocument(), GetOwnElement()));
    });
}

void CKtKelto::CollectDwellings()
{
    m_kelto.Dwellings().ForEach([this](IDwelling& dwelling) {
        AddChild(std::make_unique<CKtDwelling>(dwelling, GetDocument(), GetOwnElement()));
    });
}
