/*
 * Builds the root element for the running host application and creates the model objects below it.
 * CreateElement has to come before CollectChildren if elements are wanted, because the children
 * receive their parent element when they are constructed. The buildings share one index,
 * m_storyItems, which lives here and is emptied before the children are collected and again when
 * they are cleared.
 */
#include "KtHxmExport/model/Kelto.h"

#include "KtHxmExport/model/Building.h"
#include "KtHxmExport/model/Dwelling.h"
#include "KtHxmExport/model/Object3D.h"
#include "KtHxmExport/model/Project.h"
#include "KtHxmExport/model/Terrain.h"
#include "KtHxmExport/VersionInfo.h"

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
    // Needs the own element from the line above. The pointer stays in this object because
    // CollectObjectConstructors passes it on as the parent.
    m_objectConstructors = CreateChildElement(GetOwnElement(), "ObjectConstructors");
}

int CKtKelto::WriteProperties()
{
    return WriteCaught(m_kelto.IsValid(), [this] {
        namespace m = host::members::IKelto;
        WriteMembers(m_kelto, {m::AllFloorsVisible, m::KeltoDirectory, m::AvailableChimneys, m::AvailableDoors,
                               m::AvailableGauben, m::AvailableRoofWindows, m::AvailableStaircases,
                               m::AvailableSupports, m::AvailableWalls, m::AvailableWindows,
                               m::ConstructedRoofWindows, m::ConstructedWindows, m::Mode, m::MultiUserMode,
                               m::ProgramName, m::ProgramProperties, m::ProgramTypeID, m::ProgramVersion,
                               m::State, m::ActiveExternalViews, m::AvailableExternalViews,
                               m::AvailablePfostenObjects});
    });
}

void CKtKelto::CollectChildren(CKtObjectArray& children)
{
    // Items left from an earlier walk would otherwise reach the buildings again. The children are
    // not cleared here, so ClearChildren must run between two calls or they would be added twice.
    m_storyItems.Clear();
    if (m_kelto.IsValid()) {
        // Walk order: the project, the terrain with the geodetic points, the terrains, the
        // buildings, the dwellings, the object constructors.
        CollectProject();
        CollectTerrains();
        CollectBuildings();
        CollectDwellings();
        CollectObjectConstructors();
    }
    // Without an application the array comes back empty.
    CopyChildren(children);
}

void CKtKelto::ClearChildren()
{
    // The children go first, because the buildings were given a pointer to m_storyItems.
    CKtMasterObject::ClearChildren();
    m_storyItems.Clear();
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
        AddChild(std::make_unique<CKtBuilding>(building, GetDocument(), GetOwnElement(), &m_storyItems));
    });
}

void CKtKelto::CollectDwellings()
{
    m_kelto.Dwellings().ForEach([this](IDwelling& dwelling) {
        AddChild(std::make_unique<CKtDwelling>(dwelling, GetDocument(), GetOwnElement()));
    });
}

void CKtKelto::CollectObjectConstructors()
{
    m_kelto.GetObjectConstructors().ForEach([this](IObjectConstructor& constructor) {
        // These go under "ObjectConstructors" and not directly under the root. The parent is null
        // if CreateElement has not run.
        AddChild(std::make_unique<CKtObjectConstructor>(constructor, GetDocument(), m_objectConstructors));
    });
}

// The main terrain, then the geodetic points (only with a main terrain and a host from 8.0 on),
// then the terrains of the collection.
void CKtKelto::CollectTerrains()
{
    ITerrain terrain = m_kelto.GetTerrain();
    if (terrain.IsValid()) {
        AddChild(std::make_unique<CKtTerrain>(terrain, GetDocument(), GetOwnElement()));
        // The points object takes the application proxy and not the terrain, though a valid
        // terrain is the condition for it.
        if (GetHostVersion() >= g_HostVersion8)
            AddChild(std::make_unique<CKtGlobalGeodeticPoints>(m_kelto, GetDocument(), GetOwnElement()));
    }
    m_kelto.GetTerrains().ForEach([this](ITerrain& item) {
        AddChild(std::make_unique<CKtTerrain>(item, GetDocument(), GetOwnElement()));
    });
}
