// The proxies of the application object.
#include "KtHxmExport/host/KeltoProxies.h"

LONG IKelto::GetAvailableWindows()
{
    // Getters drop the "Get" from the key, while members that fill outputs, such as GetPosition
    // and GetDisplayFlags, keep it there. A new getter copied from this one needs its own key as
    // well as its own name.
    return host::Call<LONG>(*this, host::Row<"IKelto", "AvailableWindows">());
}

LONG IKelto::GetState()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "State">());
}

LONG IKelto::GetMode()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "Mode">());
}

BOOL IKelto::GetAllFloorsVisible()
{
    return host::Call<host::AsBool>(*this, host::Row<"IKelto", "AllFloorsVisible">());
}

LONG IKelto::GetConstructedWindows()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "ConstructedWindows">());
}

// The project comes back as a proxy, not as data: what a caller wants to know about it takes
// further host calls on the result.
IProject IKelto::GetActiveProject()
{
    return host::Call<IProject>(*this, host::Row<"IKelto", "ActiveProject">());
}

LONG IKelto::GetAvailableDoors()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "AvailableDoors">());
}

LONG IKelto::GetAvailableStaircases()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "AvailableStaircases">());
}

CHostCollection<IBuilding> IKelto::GetBuildings()
{
    // The collection's element type is stated here and in the return type, but not in the key
    // "Buildings". When a collection getter is copied, key and element type have to be changed
    // together.
    return host::Call<CHostCollection<IBuilding>>(*this, host::Row<"IKelto", "Buildings">());
}

CHostCollection<ITerrain> IKelto::GetTerrains()
{
    return host::Call<CHostCollection<ITerrain>>(*this, host::Row<"IKelto", "Terrains">());
}

CHostCollection<IDimension> IKelto::GetDimensions()
{
    return host::Call<CHostCollection<IDimension>>(*this, host::Row<"IKelto", "Dimensions">());
}

CHostCollection<ILabeling> IKelto::GetLabelings()
{
    return host::Call<CHostCollection<ILabeling>>(*this, host::Row<"IKelto", "Labelings">());
}

// A single terrain under the key "Terrain". GetTerrains uses "Terrains" and yields a collection,
// so one letter decides which of the two members is asked.
ITerrain IKelto::GetTerrain()
{
    return host::Call<ITerrain>(*this, host::Row<"IKelto", "Terrain">());
}

LONG IKelto::GetMultiUserMode()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "MultiUserMode">());
}

CHostCollection<IObjectConstructor> IKelto::GetObjectConstructors()
{
    return host::Call<CHostCollection<IObjectConstructor>>(*this,
        host::Row<"IKelto", "ObjectConstructors">());
}

std::string IKelto::GetKeltoDirectory()
{
    return host::Call<std::string>(*this, host::Row<"IKelto", "KeltoDirectory">());
}

CHostCollection<ICut> IKelto::GetCuts()
{
    return host::Call<CHostCollection<ICut>>(*this, host::Row<"IKelto", "Cuts">());
}

// Takes nothing and returns nothing, so a caller has no value from which to tell how the call
// went.
void IKelto::Logoff()
{
    host::Call<void>(*this, host::Row<"IKelto", "Logoff">());
}

BOOL IKelto::RegisterClient(LONG reserved, const char* applicationName)
{
    // Inputs follow the row as plain values, in the order of the parameters; only outputs need an
    // Out wrapper. The reserved number is passed on as the caller gave it.
    return host::Call<host::AsBool>(*this,
        host::Row<"IKelto", "RegisterClient">(),
        reserved,
        applicationName);
}

LONG IKelto::GetAvailableRoofWindows()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "AvailableRoofWindows">());
}

LONG IKelto::GetConstructedRoofWindows()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "ConstructedRoofWindows">());
}

LONG IKelto::GetAvailableWalls()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "AvailableWalls">());
}

LONG IKelto::GetAvailableChimneys()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "AvailableChimneys">());
}

LONG IKelto::GetAvailableSupports()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "AvailableSupports">());
}

// Same signature as DoorTypeName, and both type numbers are plain LONGs, so the compiler does not
// notice a door type passed here.
std::string IKelto::WindowTypeName(LONG type)
{
    return host::Call<std::string>(*this, host::Row<"IKelto", "WindowTypeName">(), type);
}

std::string IKelto::DoorTypeName(LONG type)
{
    return host::Call<std::string>(*this, host::Row<"IKelto", "DoorTypeName">(), type);
}

LONG IKelto::GetAvailableGauben()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "AvailableGauben">());
}

std::string IKelto::GetProgramName()
{
    return host::Call<std::string>(*this, host::Row<"IKelto", "ProgramName">());
}

// The version is handed on as one number; no splitting into parts takes place here.
LONG IKelto::GetProgramVersion()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "ProgramVersion">());
}

LONG IKelto::GetProgramTypeID()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "ProgramTypeID">());
}

LONG IKelto::GetProgramProperties()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "ProgramProperties">());
}

// This method and the ones after it, up to GeodeticPoints, have no "Get" in their C++ names
// either, so method name and key are the same text.
LONG IKelto::AvailablePfostenObjects()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "AvailablePfostenObjects">());
}

LONG IKelto::AvailableExternalViews()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "AvailableExternalViews">());
}

LONG IKelto::ActiveExternalViews()
{
    return host::Call<LONG>(*this, host::Row<"IKelto", "ActiveExternalViews">());
}

CHostCollection<IDwelling> IKelto::Dwellings()
{
    return host::Call<CHostCollection<IDwelling>>(*this, host::Row<"IKelto", "Dwellings">());
}

// The signature says nothing about the shape of the points: it is known only from the variant's
// type at run time.
COleVariant IKelto::GeodeticPoints()
{
    return host::Call<COleVariant>(*this, host::Row<"IKelto", "GeodeticPoints">());
}

// RegisterClient with a client ID added at the end. The two strings are adjacent and of the same
// type, so swapping them compiles; the application name comes first.
BOOL IKelto::RegisterClientEx(LONG reserved, const char* applicationName, const char* clientId)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IKelto", "RegisterClientEx">(),
        reserved,
        applicationName,
        clientId);
}
