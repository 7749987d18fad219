// Every wrapper of every proxy, called once against an object that answers any call with a
// value of the row's result type: each makes exactly the call of its member table row, and
// every row of the tables has its wrapper.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/host/tests/FakeDispatch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace host::test {
namespace {

struct Wrapper {
    const char* iface;
    const char* member;
    void (*call)(LPDISPATCH object); // the proxy takes over the reference
};

const Wrapper kWrappers[] = {
    {"IObjectCollection", "Count", [](LPDISPATCH d) { IObjectCollection(d).GetCount(); }},
    {"IObjectCollection", "Item", [](LPDISPATCH d) { IObjectCollection(d).Item(1); }},
    {"IKelto", "AvailableWindows", [](LPDISPATCH d) { IKelto(d).GetAvailableWindows(); }},
    {"IKelto", "State", [](LPDISPATCH d) { IKelto(d).GetState(); }},
    {"IKelto", "Mode", [](LPDISPATCH d) { IKelto(d).GetMode(); }},
    {"IKelto", "AllFloorsVisible", [](LPDISPATCH d) { IKelto(d).GetAllFloorsVisible(); }},
    {"IKelto", "ConstructedWindows", [](LPDISPATCH d) { IKelto(d).GetConstructedWindows(); }},
    {"IKelto", "ActiveProject", [](LPDISPATCH d) { IKelto(d).GetActiveProject(); }},
    {"IKelto", "AvailableDoors", [](LPDISPATCH d) { IKelto(d).GetAvailableDoors(); }},
    {"IKelto", "AvailableStaircases", [](LPDISPATCH d) { IKelto(d).GetAvailableStaircases(); }},
    {"IKelto", "Buildings", [](LPDISPATCH d) { IKelto(d).GetBuildings(); }},
    {"IKelto", "Terrains", [](LPDISPATCH d) { IKelto(d).GetTerrains(); }},
    {"IKelto", "Dimensions", [](LPDISPATCH d) { IKelto(d).GetDimensions(); }},
    {"IKelto", "Labelings", [](LPDISPATCH d) { IKelto(d).GetLabelings(); }},
    {"IKelto", "Terrain", [](LPDISPATCH d) { IKelto(d).GetTerrain(); }},
    {"IKelto", "MultiUserMode", [](LPDISPATCH d) { IKelto(d).GetMultiUserMode(); }},
    {"IKelto", "ObjectConstructors", [](LPDISPATCH d) { IKelto(d).GetObjectConstructors(); }},
    {"IKelto", "KeltoDirectory", [](LPDISPATCH d) { IKelto(d).GetKeltoDirectory(); }},
    {"IKelto", "Cuts", [](LPDISPATCH d) { IKelto(d).GetCuts(); }},
    {"IKelto", "Logoff", [](LPDISPATCH d) { IKelto(d).Logoff(); }},
    {"IKelto", "RegisterClient", [](LPDISPATCH d) { IKelto(d).RegisterClient(LONG{1}, "text"); }},
    {"IKelto", "AvailableRoofWindows", [](LPDISPATCH d) { IKelto(d).GetAvailableRoofWindows(); }},
    {"IKelto", "ConstructedRoofWindows", [](LPDISPATCH d) { IKelto(d).GetConstructedRoofWindows(); }},
    {"IKelto", "AvailableWalls", [](LPDISPATCH d) { IKelto(d).GetAvailableWalls(); }},
    {"IKelto", "AvailableChimneys", [](LPDISPATCH d) { IKelto(d).GetAvailableChimneys(); }},
    {"IKelto", "AvailableSupports", [](LPDISPATCH d) { IKelto(d).GetAvailableSupports(); }},
    {"IKelto", "WindowTypeName", [](LPDISPATCH d) { IKelto(d).WindowTypeName(LONG{1}); }},
    {"IKelto", "DoorTypeName", [](LPDISPATCH d) { IKelto(d).DoorTypeName(LONG{1}); }},
    {"IKelto", "AvailableGauben", [](LPDISPATCH d) { IKelto(d).GetAvailableGauben(); }},
    {"IKelto", "ProgramName", [](LPDISPATCH d) { IKelto(d).GetProgramName(); }},
    {"IKelto", "ProgramVersion", [](LPDISPATCH d) { IKelto(d).GetProgramVersion(); }},
    {"IKelto", "ProgramTypeID", [](LPDISPATCH d) { IKelto(d).GetProgramTypeID(); }},
    {"IKelto", "ProgramProperties", [](LPDISPATCH d) { IKelto(d).GetProgramProperties(); }},
    {"IKelto", "AvailablePfostenObjects", [](LPDISPATCH d) { IKelto(d).AvailablePfostenObjects(); }},
    {"IKelto", "AvailableExternalViews", [](LPDISPATCH d) { IKelto(d).AvailableExternalViews(); }},
    {"IKelto", "ActiveExternalViews", [](LPDISPATCH d) { IKelto(d).ActiveExternalViews(); }},
    {"IKelto", "Dwellings", [](LPDISPATCH d) { IKelto(d).Dwellings(); }},
    {"IKelto", "GeodeticPoints", [](LPDISPATCH d) { IKelto(d).GeodeticPoints(); }},
    {"IKelto", "RegisterClientEx", [](LPDISPATCH d) { IKelto(d).RegisterClientEx(LONG{1}, "text", "text"); }},
    {"IProject", "BackColorNight", [](LPDISPATCH d) { IProject(d).GetBackColorNight(); }},
    {"IProject", "BackColorDay", [](LPDISPATCH d) { IProject(d).GetBackColorDay(); }},
    {"IProject", "Unit", [](LPDISPATCH d) { IProject(d).GetUnit(); }},
    {"IProject", "Scale", [](LPDISPATCH d) { IProject(d).GetScale(); }},
    {"IProject", "PaperSize", [](LPDISPATCH d) { IProject(d).GetPaperSize(); }},
    {"IProject", "PaperSizePrinter", [](LPDISPATCH d) { IProject(d).GetPaperSizePrinter(); }},
    {"IProject", "PaperSizeName", [](LPDISPATCH d) { IProject(d).GetPaperSizeName(); }},
    {"IProject", "PaperWidth", [](LPDISPATCH d) { IProject(d).GetPaperWidth(); }},
    {"IProject", "PaperHeight", [](LPDISPATCH d) { IProject(d).GetPaperHeight(); }},
    {"IProject", "Name", [](LPDISPATCH d) { IProject(d).GetName(); }},
    {"IProject", "ShortName", [](LPDISPATCH d) { IProject(d).GetShortName(); }},
    {"IProject", "OriginX", [](LPDISPATCH d) { IProject(d).GetOriginX(); }},
    {"IProject", "OriginY", [](LPDISPATCH d) { IProject(d).GetOriginY(); }},
    {"IProject", "OriginZ", [](LPDISPATCH d) { IProject(d).GetOriginZ(); }},
    {"IProject", "WorldRotation", [](LPDISPATCH d) { IProject(d).GetWorldRotation(); }},
    {"IProject", "SheetCenterX", [](LPDISPATCH d) { IProject(d).GetSheetCenterX(); }},
    {"IProject", "SheetCenterY", [](LPDISPATCH d) { IProject(d).GetSheetCenterY(); }},
    {"IBuilding", "Stories", [](LPDISPATCH d) { IBuilding(d).GetStories(); }},
    {"IBuilding", "Volume", [](LPDISPATCH d) { IBuilding(d).GetVolume(); }},
    {"IBuilding", "Area", [](LPDISPATCH d) { IBuilding(d).GetArea(); }},
    {"IBuilding", "Name", [](LPDISPATCH d) { IBuilding(d).GetName(); }},
    {"IBuilding", "Remark", [](LPDISPATCH d) { IBuilding(d).GetRemark(); }},
    {"IBuilding", "Rotation", [](LPDISPATCH d) { IBuilding(d).GetRotation(); }},
    {"IBuilding", "ID", [](LPDISPATCH d) { IBuilding(d).GetID(); }},
    {"IBuilding", "Objects", [](LPDISPATCH d) { IBuilding(d).Objects(); }},
    {"IStory", "Building", [](LPDISPATCH d) { IStory(d).GetBuilding(); }},
    {"IStory", "Walls", [](LPDISPATCH d) { IStory(d).GetWalls(); }},
    {"IStory", "Rooms", [](LPDISPATCH d) { IStory(d).GetRooms(); }},
    {"IStory", "Conturs", [](LPDISPATCH d) { IStory(d).GetConturs(); }},
    {"IStory", "BruttoGeschossflaeche", [](LPDISPATCH d) { IStory(d).GetBruttoGeschossflaeche(); }},
    {"IStory", "BruttoGeschossflaechenformel",
     [](LPDISPATCH d) {

         IStory(d).GetBruttoGeschossflaechenformel();
     }},
    {"IStory", "BruttoRauminhalt", [](LPDISPATCH d) { IStory(d).GetBruttoRauminhalt(); }},
    {"IStory", "BruttoRaumsinhaltsFormel", [](LPDISPATCH d) { IStory(d).GetBruttoRaumsinhaltsFormel(); }},
    {"IStory", "Supports", [](LPDISPATCH d) { IStory(d).GetSupports(); }},
    {"IStory", "Chimneys", [](LPDISPATCH d) { IStory(d).GetChimneys(); }},
    {"IStory", "Roofs", [](LPDISPATCH d) { IStory(d).GetRoofs(); }},
    {"IStory", "Ceilings", [](LPDISPATCH d) { IStory(d).GetCeilings(); }},
    {"IStory", "CeilingOpenings", [](LPDISPATCH d) { IStory(d).GetCeilingOpenings(); }},
    {"IStory", "StairCases", [](LPDISPATCH d) { IStory(d).GetStairCases(); }},
    {"IStory", "BaseHeight", [](LPDISPATCH d) { IStory(d).GetBaseHeight(); }},
    {"IStory", "DistanceStoryBelow", [](LPDISPATCH d) { IStory(d).GetDistanceStoryBelow(); }},
    {"IStory", "LichteHoehe", [](LPDISPATCH d) { IStory(d).GetLichteHoehe(); }},
    {"IStory", "Unterbau", [](LPDISPATCH d) { IStory(d).GetUnterbau(); }},
    {"IStory", "Rohdecke", [](LPDISPATCH d) { IStory(d).GetRohdecke(); }},
    {"IStory", "FussbodenDicke", [](LPDISPATCH d) { IStory(d).GetFussbodenDicke(); }},
    {"IStory", "PlasterThickness", [](LPDISPATCH d) { IStory(d).GetPlasterThickness(); }},
    {"IStory", "PlasterName", [](LPDISPATCH d) { IStory(d).GetPlasterName(); }},
    {"IStory", "Name", [](LPDISPATCH d) { IStory(d).GetName(); }},
    {"IStory", "Remark", [](LPDISPATCH d) { IStory(d).GetRemark(); }},
    {"IStory", "ID", [](LPDISPATCH d) { IStory(d).GetID(); }},
    {"IStory", "UnterUeberZuege", [](LPDISPATCH d) { IStory(d).GetUnterUeberZuege(); }},
    {"IStory", "DrawingObjects", [](LPDISPATCH d) { IStory(d).GetDrawingObjects(); }},
    {"IStory", "VirtualWalls", [](LPDISPATCH d) { IStory(d).GetVirtualWalls(); }},
    {"IStory", "Type", [](LPDISPATCH d) { IStory(d).Type(); }},
    {"IStory", "Objects", [](LPDISPATCH d) { IStory(d).Objects(); }},
    {"IStory", "Platforms", [](LPDISPATCH d) { IStory(d).Platforms(); }},
    {"ITerrain", "FacetteLenght", [](LPDISPATCH d) { ITerrain(d).GetFacetteLenght(); }},
    {"ITerrain", "Height", [](LPDISPATCH d) { ITerrain(d).GetHeight(); }},
    {"ITerrain", "Texture", [](LPDISPATCH d) { ITerrain(d).GetTexture(); }},
    {"ITerrain", "DiffuseColor", [](LPDISPATCH d) { ITerrain(d).GetDiffuseColor(); }},
    {"ITerrain", "SpecularColor", [](LPDISPATCH d) { ITerrain(d).GetSpecularColor(); }},
    {"ITerrain", "Transparent", [](LPDISPATCH d) { ITerrain(d).GetTransparent(); }},
    {"ITerrain", "Flags", [](LPDISPATCH d) { ITerrain(d).GetFlags(); }},
    {"ITerrain", "Transparency", [](LPDISPATCH d) { ITerrain(d).GetTransparency(); }},
    {"ITerrain", "HighlightExponent", [](LPDISPATCH d) { ITerrain(d).GetHighlightExponent(); }},
    {"ITerrain", "AmbientCoefficient", [](LPDISPATCH d) { ITerrain(d).GetAmbientCoefficient(); }},
    {"ITerrain", "DiffuseCoefficient", [](LPDISPATCH d) { ITerrain(d).GetDiffuseCoefficient(); }},
    {"ITerrain", "SpecularCoefficient", [](LPDISPATCH d) { ITerrain(d).GetSpecularCoefficient(); }},
    {"ITerrain", "Type", [](LPDISPATCH d) { ITerrain(d).GetType(); }},
    {"ITerrain", "Name", [](LPDISPATCH d) { ITerrain(d).GetName(); }},
    {"ITerrain", "Remark", [](LPDISPATCH d) { ITerrain(d).GetRemark(); }},
    {"ITerrain", "Umfang", [](LPDISPATCH d) { ITerrain(d).GetUmfang(); }},
    {"ITerrain", "Umfangsformel", [](LPDISPATCH d) { ITerrain(d).GetUmfangsformel(); }},
    {"ITerrain", "Area", [](LPDISPATCH d) { ITerrain(d).GetArea(); }},
    {"ITerrain", "AreaFormula", [](LPDISPATCH d) { ITerrain(d).GetAreaFormula(); }},
    {"ITerrain", "SubTerrains", [](LPDISPATCH d) { ITerrain(d).GetSubTerrains(); }},
    {"ITerrain", "ID", [](LPDISPATCH d) { ITerrain(d).GetID(); }},
    {"ITerrain", "GetTransformation",
     [](LPDISPATCH d) {
         float a0{};
         float a1{};
         float a2{};
         float a3{};
         float a4{};
         float a5{};
         float a6{};
         float a7{};
         float a8{};
         ITerrain(d).GetTransformation(a0, a1, a2, a3, a4, a5, a6, a7, a8);
     }},
    {"ITerrain", "Polygon", [](LPDISPATCH d) { ITerrain(d).Polygon(); }},
    {"ITerrain", "GetBorder", [](LPDISPATCH d) { LONG a0{}; LONG a1{}; ITerrain(d).GetBorder(a0, a1); }},
    {"IDwelling", "Name", [](LPDISPATCH d) { IDwelling(d).GetName(); }},
    {"IDwelling", "Remark", [](LPDISPATCH d) { IDwelling(d).GetRemark(); }},
    {"IDwelling", "NotAssigned", [](LPDISPATCH d) { IDwelling(d).GetNotAssigned(); }},
    {"IDwelling", "Rooms", [](LPDISPATCH d) { IDwelling(d).GetRooms(); }},
    {"IDwelling", "Stories", [](LPDISPATCH d) { IDwelling(d).GetStories(); }},
    {"IDwelling", "Buildings", [](LPDISPATCH d) { IDwelling(d).GetBuildings(); }},
    {"IObject3D", "Flags", [](LPDISPATCH d) { IObject3D(d).GetFlags(); }},
    {"IObject3D", "ID", [](LPDISPATCH d) { IObject3D(d).GetID(); }},
    {"IObject3D", "RoomObject", [](LPDISPATCH d) { IObject3D(d).GetRoomObject(); }},
    {"IObject3D", "ParentObject", [](LPDISPATCH d) { IObject3D(d).GetParentObject(); }},
    {"IObject3D", "Group", [](LPDISPATCH d) { IObject3D(d).GetGroup(); }},
    {"IObject3D", "Name", [](LPDISPATCH d) { IObject3D(d).GetName(); }},
    {"IObject3D", "SubObjects", [](LPDISPATCH d) { IObject3D(d).GetSubObjects(); }},
    {"IObject3D", "ObjectConstructor", [](LPDISPATCH d) { IObject3D(d).GetObjectConstructor(); }},
    {"IObject3D", "LampenBeiNachtAn", [](LPDISPATCH d) { IObject3D(d).GetLampenBeiNachtAn(); }},
    {"IObject3D", "LampenSindAn", [](LPDISPATCH d) { IObject3D(d).GetLampenSindAn(); }},
    {"IObject3D", "DarfVerzerren", [](LPDISPATCH d) { IObject3D(d).GetDarfVerzerren(); }},
    {"IObject3D", "SollFallen", [](LPDISPATCH d) { IObject3D(d).GetSollFallen(); }},
    {"IObject3D", "LokalAnTerrainAnpassen", [](LPDISPATCH d) { IObject3D(d).GetLokalAnTerrainAnpassen(); }},
    {"IObject3D", "KeineSchatten", [](LPDISPATCH d) { IObject3D(d).GetKeineSchatten(); }},
    {"IObject3D", "LichtFarbe", [](LPDISPATCH d) { IObject3D(d).GetLichtFarbe(); }},
    {"IObject3D", "LichtEinfluss", [](LPDISPATCH d) { IObject3D(d).GetLichtEinfluss(); }},
    {"IObject3D", "LichtIntensitaet", [](LPDISPATCH d) { IObject3D(d).GetLichtIntensitaet(); }},
    {"IObject3D", "LichtMachtSchatten", [](LPDISPATCH d) { IObject3D(d).GetLichtMachtSchatten(); }},
    {"IObject3D", "Textures", [](LPDISPATCH d) { IObject3D(d).Textures(); }},
    {"IObject3D", "ModelToWorldTransformation",
     [](LPDISPATCH d) {
         COleVariant a0{};
         IObject3D(d).ModelToWorldTransformation(a0);
     }},
    {"IObject3D", "BoundingBox",
     [](LPDISPATCH d) {
         float a0{};
         float a1{};
         float a2{};
         float a3{};
         float a4{};
         float a5{};
         IObject3D(d).BoundingBox(a0, a1, a2, a3, a4, a5);
     }},
    {"IObject3D", "ModelToGroupTransformation",
     [](LPDISPATCH d) {
         COleVariant a0{};
         IObject3D(d).ModelToGroupTransformation(a0);
     }},
    {"IObject3D", "Extend",
     [](LPDISPATCH d) {
         float a1{};
         float a2{};
         float a3{};
         IObject3D(d).Extend(BOOL{0}, a1, a2, a3);
     }},
    {"IObject3D", "IsInternalObject", [](LPDISPATCH d) { IObject3D(d).IsInternalObject(); }},
    {"IObject3D", "ExtendedFlags", [](LPDISPATCH d) { IObject3D(d).ExtendedFlags(); }},
    {"IObject3D", "GUID", [](LPDISPATCH d) { IObject3D(d).GUID(); }},
    {"IObject3D", "IsSelected", [](LPDISPATCH d) { IObject3D(d).IsSelected(); }},
    {"IObject3D", "Room", [](LPDISPATCH d) { IObject3D(d).Room(LONG{1}); }},
    {"IObject3D", "Story", [](LPDISPATCH d) { IObject3D(d).Story(); }},
    {"IObject3D", "Building", [](LPDISPATCH d) { IObject3D(d).Building(); }},
    {"IObject3D", "IsQ3XObject", [](LPDISPATCH d) { IObject3D(d).IsQ3XObject(); }},
    {"IObject3D", "NotRepublishable", [](LPDISPATCH d) { IObject3D(d).NotRepublishable(); }},
    {"IObject3D", "Materials", [](LPDISPATCH d) { IObject3D(d).Materials(); }},
    {"IObjectConstructor", "FileName", [](LPDISPATCH d) { IObjectConstructor(d).GetFileName(); }},
    {"IObjectConstructor", "RelativeFileName",
     [](LPDISPATCH d) {

         IObjectConstructor(d).GetRelativeFileName();
     }},
    {"IObjectConstructor", "Duration", [](LPDISPATCH d) { IObjectConstructor(d).GetDuration(); }},
    {"IObjectConstructor", "Objects", [](LPDISPATCH d) { IObjectConstructor(d).GetObjects(); }},
    {"IObjectConstructor", "ID", [](LPDISPATCH d) { IObjectConstructor(d).GetID(); }},
    {"IObjectConstructor", "Textures", [](LPDISPATCH d) { IObjectConstructor(d).Textures(); }},
    {"IObjectConstructor", "Properties", [](LPDISPATCH d) { IObjectConstructor(d).Properties(); }},
    {"IObjectConstructor", "Materials", [](LPDISPATCH d) { IObjectConstructor(d).Materials(); }},
    {"IMaterial", "DiffuseColor", [](LPDISPATCH d) { IMaterial(d).GetDiffuseColor(); }},
    {"IMaterial", "SpecularColor", [](LPDISPATCH d) { IMaterial(d).GetSpecularColor(); }},
    {"IMaterial", "Transparent", [](LPDISPATCH d) { IMaterial(d).GetTransparent(); }},
    {"IMaterial", "Tranparency", [](LPDISPATCH d) { IMaterial(d).GetTranparency(); }},
    {"IMaterial", "HighlightExponent", [](LPDISPATCH d) { IMaterial(d).GetHighlightExponent(); }},
    {"IMaterial", "AmbientCoefficient", [](LPDISPATCH d) { IMaterial(d).GetAmbientCoefficient(); }},
    {"IMaterial", "DiffuseCoefficient", [](LPDISPATCH d) { IMaterial(d).GetDiffuseCoefficient(); }},
    {"IMaterial", "SpecularCoefficient", [](LPDISPATCH d) { IMaterial(d).GetSpecularCoefficient(); }},
    {"IMaterial", "Flags", [](LPDISPATCH d) { IMaterial(d).GetFlags(); }},
    {"ITexture", "UseTexture", [](LPDISPATCH d) { ITexture(d).GetUseTexture(); }},
    {"ITexture", "MixColorAndTexture", [](LPDISPATCH d) { ITexture(d).GetMixColorAndTexture(); }},
    {"ITexture", "Color", [](LPDISPATCH d) { ITexture(d).GetColor(); }},
    {"ITexture", "xRaport", [](LPDISPATCH d) { ITexture(d).GetxRaport(); }},
    {"ITexture", "yRaport", [](LPDISPATCH d) { ITexture(d).GetyRaport(); }},
    {"ITexture", "Angle", [](LPDISPATCH d) { ITexture(d).GetAngle(); }},
    {"ITexture", "Width", [](LPDISPATCH d) { ITexture(d).GetWidth(); }},
    {"ITexture", "Height", [](LPDISPATCH d) { ITexture(d).GetHeight(); }},
    {"ITexture", "UseOriginalSize", [](LPDISPATCH d) { ITexture(d).GetUseOriginalSize(); }},
    {"ITexture", "Name", [](LPDISPATCH d) { ITexture(d).GetName(); }},
    {"ICeiling", "LowerSurfaceTexture", [](LPDISPATCH d) { ICeiling(d).GetLowerSurfaceTexture(); }},
    {"ICeiling", "UpperSurfaceTexture", [](LPDISPATCH d) { ICeiling(d).GetUpperSurfaceTexture(); }},
    {"ICeiling", "EdgeTexture", [](LPDISPATCH d) { ICeiling(d).GetEdgeTexture(); }},
    {"ICeiling", "Polygon", [](LPDISPATCH d) { ICeiling(d).GetPolygon(); }},
    {"ICeiling", "ID", [](LPDISPATCH d) { ICeiling(d).GetID(); }},
    {"ICeiling", "Openings", [](LPDISPATCH d) { ICeiling(d).GetOpenings(); }},
    {"IAutoCeilingOpening", "Polygon", [](LPDISPATCH d) { IAutoCeilingOpening(d).GetPolygon(); }},
    {"IAutoCeilingOpening", "ID", [](LPDISPATCH d) { IAutoCeilingOpening(d).GetID(); }},
    {"IChimney", "Type", [](LPDISPATCH d) { IChimney(d).GetType(); }},
    {"IChimney", "Thickness", [](LPDISPATCH d) { IChimney(d).GetThickness(); }},
    {"IChimney", "Width", [](LPDISPATCH d) { IChimney(d).GetWidth(); }},
    {"IChimney", "Height", [](LPDISPATCH d) { IChimney(d).GetHeight(); }},
    {"IChimney", "Angle", [](LPDISPATCH d) { IChimney(d).GetAngle(); }},
    {"IChimney", "ToCeiling", [](LPDISPATCH d) { IChimney(d).GetToCeiling(); }},
    {"IChimney", "Texture", [](LPDISPATCH d) { IChimney(d).GetTexture(); }},
    {"IChimney", "Story", [](LPDISPATCH d) { IChimney(d).GetStory(); }},
    {"IChimney", "Remark", [](LPDISPATCH d) { IChimney(d).GetRemark(); }},
    {"IChimney", "ID", [](LPDISPATCH d) { IChimney(d).GetID(); }},
    {"IChimney", "GetPosition",
     [](LPDISPATCH d) {
         float a0{};
         float a1{};
         IChimney(d).GetPosition(a0, a1);
     }},
    {"IRoom", "Name", [](LPDISPATCH d) { IRoom(d).GetName(); }},
    {"IRoom", "Flags", [](LPDISPATCH d) { IRoom(d).GetFlags(); }},
    {"IRoom", "Font", [](LPDISPATCH d) { IRoom(d).GetFont(); }},
    {"IRoom", "Angle", [](LPDISPATCH d) { IRoom(d).GetAngle(); }},
    {"IRoom", "Story", [](LPDISPATCH d) { IRoom(d).GetStory(); }},
    {"IRoom", "Conturs", [](LPDISPATCH d) { IRoom(d).GetConturs(); }},
    {"IRoom", "NettoGrundflaeche", [](LPDISPATCH d) { IRoom(d).GetNettoGrundflaeche(); }},
    {"IRoom", "NettoGrundflaechenformel", [](LPDISPATCH d) { IRoom(d).GetNettoGrundflaechenformel(); }},
    {"IRoom", "NettoDeckenflaeche", [](LPDISPATCH d) { IRoom(d).GetNettoDeckenflaeche(); }},
    {"IRoom", "NettoDeckenflaechenFormel", [](LPDISPATCH d) { IRoom(d).GetNettoDeckenflaechenFormel(); }},
    {"IRoom", "Volumen", [](LPDISPATCH d) { IRoom(d).GetVolumen(); }},
    {"IRoom", "VolumenFormel", [](LPDISPATCH d) { IRoom(d).GetVolumenFormel(); }},
    {"IRoom", "Bodenflaeche", [](LPDISPATCH d) { IRoom(d).GetBodenflaeche(); }},
    {"IRoom", "BodenflaechenFormel", [](LPDISPATCH d) { IRoom(d).GetBodenflaechenFormel(); }},
    {"IRoom", "Deckenflaeche", [](LPDISPATCH d) { IRoom(d).GetDeckenflaeche(); }},
    {"IRoom", "DeckenflaechenFormel", [](LPDISPATCH d) { IRoom(d).GetDeckenflaechenFormel(); }},
    {"IRoom", "Supports", [](LPDISPATCH d) { IRoom(d).GetSupports(); }},
    {"IRoom", "Remark", [](LPDISPATCH d) { IRoom(d).GetRemark(); }},
    {"IRoom", "Ordnungszahl", [](LPDISPATCH d) { IRoom(d).GetOrdnungszahl(); }},
    {"IRoom", "Nutzflachenart", [](LPDISPATCH d) { IRoom(d).GetNutzflachenart(); }},
    {"IRoom", "Umschliessungsart", [](LPDISPATCH d) { IRoom(d).GetUmschliessungsart(); }},
    {"IRoom", "PlasterThickness", [](LPDISPATCH d) { IRoom(d).GetPlasterThickness(); }},
    {"IRoom", "PlasterName", [](LPDISPATCH d) { IRoom(d).GetPlasterName(); }},
    {"IRoom", "ID", [](LPDISPATCH d) { IRoom(d).GetID(); }},
    {"IRoom", "FloorTexture", [](LPDISPATCH d) { IRoom(d).GetFloorTexture(); }},
    {"IRoom", "CeilingTexture", [](LPDISPATCH d) { IRoom(d).GetCeilingTexture(); }},
    {"IRoom", "RoofAreas", [](LPDISPATCH d) { IRoom(d).GetRoofAreas(); }},
    {"IRoom", "GetHatch", [](LPDISPATCH d) { LONG a0{}; LONG a1{}; IRoom(d).GetHatch(a0, a1); }},
    {"IRoom", "Objects", [](LPDISPATCH d) { IRoom(d).Objects(); }},
    {"IRoom", "IIBvArea", [](LPDISPATCH d) { IRoom(d).IIBvArea(); }},
    {"IRoom", "IIBvAreaFormula", [](LPDISPATCH d) { IRoom(d).IIBvAreaFormula(); }},
    {"IRoom", "Nutzungsart", [](LPDISPATCH d) { IRoom(d).Nutzungsart(); }},
    {"IRoom", "DIN277NGFLEQ150", [](LPDISPATCH d) { IRoom(d).GetDIN277NGFLEQ150(); }},
    {"IRoom", "DIN277NGFLEQ150FORMEL", [](LPDISPATCH d) { IRoom(d).GetDIN277NGFLEQ150FORMEL(); }},
    {"IPolygon2D", "BackColor", [](LPDISPATCH d) { IPolygon2D(d).GetBackColor(); }},
    {"IPolygon2D", "BackStyle", [](LPDISPATCH d) { IPolygon2D(d).GetBackStyle(); }},
    {"IPolygon2D", "BorderColor", [](LPDISPATCH d) { IPolygon2D(d).GetBorderColor(); }},
    {"IPolygon2D", "BorderStyle", [](LPDISPATCH d) { IPolygon2D(d).GetBorderStyle(); }},
    {"IPolygon2D", "BorderWidth", [](LPDISPATCH d) { IPolygon2D(d).GetBorderWidth(); }},
    {"IPolygon2D", "Closed", [](LPDISPATCH d) { IPolygon2D(d).GetClosed(); }},
    {"IPolygon2D", "DrawMode", [](LPDISPATCH d) { IPolygon2D(d).GetDrawMode(); }},
    {"IPolygon2D", "FillColor", [](LPDISPATCH d) { IPolygon2D(d).GetFillColor(); }},
    {"IPolygon2D", "FillStyle", [](LPDISPATCH d) { IPolygon2D(d).GetFillStyle(); }},
    {"IPolygon2D", "Points", [](LPDISPATCH d) { IPolygon2D(d).GetPoints(); }},
    {"IPoint2D", "x", [](LPDISPATCH d) { IPoint2D(d).Getx(); }},
    {"IPoint2D", "y", [](LPDISPATCH d) { IPoint2D(d).Gety(); }},
    {"IPoly2DWithHoles", "Hole", [](LPDISPATCH d) { IPoly2DWithHoles(d).Hole(LONG{1}); }},
    {"IPoly2DWithHoles", "OuterContour", [](LPDISPATCH d) { IPoly2DWithHoles(d).GetOuterContour(); }},
    {"IPoly2DWithHoles", "NumberOfHoles", [](LPDISPATCH d) { IPoly2DWithHoles(d).GetNumberOfHoles(); }},
    {"IWall", "Type", [](LPDISPATCH d) { IWall(d).GetType(); }},
    {"IWall", "Thickness", [](LPDISPATCH d) { IWall(d).GetThickness(); }},
    {"IWall", "WallSegments", [](LPDISPATCH d) { IWall(d).GetWallSegments(); }},
    {"IWall", "Windows", [](LPDISPATCH d) { IWall(d).GetWindows(); }},
    {"IWall", "Doors", [](LPDISPATCH d) { IWall(d).GetDoors(); }},
    {"IWall", "Story", [](LPDISPATCH d) { IWall(d).GetStory(); }},
    {"IWall", "Holes", [](LPDISPATCH d) { IWall(d).GetHoles(); }},
    {"IWall", "Texture", [](LPDISPATCH d) { IWall(d).GetTexture(); }},
    {"IWall", "ID", [](LPDISPATCH d) { IWall(d).GetID(); }},
    {"IWall", "AverageArea", [](LPDISPATCH d) { IWall(d).GetAverageArea(); }},
    {"IWall", "AverageLenght", [](LPDISPATCH d) { IWall(d).GetAverageLenght(); }},
    {"IWall", "AverageAreaFormula", [](LPDISPATCH d) { IWall(d).GetAverageAreaFormula(); }},
    {"IWall", "GetPosition",
     [](LPDISPATCH d) {
         float a0{};
         float a1{};
         float a2{};
         float a3{};
         IWall(d).GetPosition(a0, a1, a2, a3);
     }},
    {"IWall", "VirtualWall", [](LPDISPATCH d) { IWall(d).GetVirtualWall(); }},
    {"IWall", "LineColor", [](LPDISPATCH d) { IWall(d).LineColor(); }},
    {"IWall", "GetHatch", [](LPDISPATCH d) { LONG a0{}; LONG a1{}; IWall(d).GetHatch(a0, a1); }},
    {"IWall", "WallLayers", [](LPDISPATCH d) { IWall(d).GetWallLayers(); }},
    {"IWall", "GetLayerInfo", [](LPDISPATCH d) { std::string a0{}; IWall(d).GetLayerInfo(a0); }},
    {"IWallSegment", "WallSide", [](LPDISPATCH d) { IWallSegment(d).GetWallSide(); }},
    {"IWallSegment", "Wall", [](LPDISPATCH d) { IWallSegment(d).GetWall(); }},
    {"IWallSegment", "Room", [](LPDISPATCH d) { IWallSegment(d).GetRoom(); }},
    {"IWallSegment", "Contur", [](LPDISPATCH d) { IWallSegment(d).GetContur(); }},
    {"IWallSegment", "zTop", [](LPDISPATCH d) { IWallSegment(d).GetzTop(); }},
    {"IWallSegment", "zBottom", [](LPDISPATCH d) { IWallSegment(d).GetzBottom(); }},
    {"IWallSegment", "VisMode", [](LPDISPATCH d) { IWallSegment(d).GetVisMode(); }},
    {"IWallSegment", "Area", [](LPDISPATCH d) { IWallSegment(d).GetArea(); }},
    {"IWallSegment", "AreaFormula", [](LPDISPATCH d) { IWallSegment(d).GetAreaFormula(); }},
    {"IWallSegment", "WallTexture", [](LPDISPATCH d) { IWallSegment(d).GetWallTexture(); }},
    {"IWallSegment", "Visible", [](LPDISPATCH d) { IWallSegment(d).GetVisible(); }},
    {"IWallSegment", "MaterialFromBelow", [](LPDISPATCH d) { IWallSegment(d).GetMaterialFromBelow(); }},
    {"IWallSegment", "LambdaValues", [](LPDISPATCH d) { IWallSegment(d).GetLambdaValues(); }},
    {"IWallSegment", "ID", [](LPDISPATCH d) { IWallSegment(d).GetID(); }},
    {"IWallSegment", "GetPosition",
     [](LPDISPATCH d) {
         float a0{};
         float a1{};
         float a2{};
         float a3{};
         IWallSegment(d).GetPosition(a0, a1, a2, a3);
     }},
    {"IWallSegment", "LineColor", [](LPDISPATCH d) { IWallSegment(d).LineColor(); }},
    {"IWallSegment", "IsOutSide", [](LPDISPATCH d) { IWallSegment(d).IsOutSide(); }},
    {"IContur", "Room", [](LPDISPATCH d) { IContur(d).GetRoom(); }},
    {"IContur", "Inner", [](LPDISPATCH d) { IContur(d).GetInner(); }},
    {"IContur", "WallSegments", [](LPDISPATCH d) { IContur(d).GetWallSegments(); }},
    {"ILambdaH", "Lambda", [](LPDISPATCH d) { ILambdaH(d).GetLambda(); }},
    {"ILambdaH", "Height", [](LPDISPATCH d) { ILambdaH(d).GetHeight(); }},
    {"IVirtualWall", "WithHoles", [](LPDISPATCH d) { IVirtualWall(d).GetWithHoles(); }},
    {"IVirtualWall", "Thickness", [](LPDISPATCH d) { IVirtualWall(d).GetThickness(); }},
    {"IVirtualWall", "Style", [](LPDISPATCH d) { IVirtualWall(d).GetStyle(); }},
    {"IVirtualWall", "Color", [](LPDISPATCH d) { IVirtualWall(d).GetColor(); }},
    {"IVirtualWall", "Story", [](LPDISPATCH d) { IVirtualWall(d).GetStory(); }},
    {"IVirtualWall", "Wall", [](LPDISPATCH d) { IVirtualWall(d).GetWall(); }},
    {"IVirtualWall", "ID", [](LPDISPATCH d) { IVirtualWall(d).GetID(); }},
    {"IVirtualWall", "GetPosition",
     [](LPDISPATCH d) {
         float a0{};
         float a1{};
         float a2{};
         float a3{};
         IVirtualWall(d).GetPosition(a0, a1, a2, a3);
     }},
    {"ISupport", "Type", [](LPDISPATCH d) { ISupport(d).GetType(); }},
    {"ISupport", "Thickness", [](LPDISPATCH d) { ISupport(d).GetThickness(); }},
    {"ISupport", "Width", [](LPDISPATCH d) { ISupport(d).GetWidth(); }},
    {"ISupport", "Height", [](LPDISPATCH d) { ISupport(d).GetHeight(); }},
    {"ISupport", "Angle", [](LPDISPATCH d) { ISupport(d).GetAngle(); }},
    {"ISupport", "ToCeiling", [](LPDISPATCH d) { ISupport(d).GetToCeiling(); }},
    {"ISupport", "Texture", [](LPDISPATCH d) { ISupport(d).GetTexture(); }},
    {"ISupport", "Story", [](LPDISPATCH d) { ISupport(d).GetStory(); }},
    {"ISupport", "Remark", [](LPDISPATCH d) { ISupport(d).GetRemark(); }},
    {"ISupport", "ID", [](LPDISPATCH d) { ISupport(d).GetID(); }},
    {"ISupport", "GetPosition",
     [](LPDISPATCH d) {
         float a0{};
         float a1{};
         ISupport(d).GetPosition(a0, a1);
     }},
    {"IUnterUeberZug", "Ueberzug", [](LPDISPATCH d) { IUnterUeberZug(d).GetUeberzug(); }},
    {"IUnterUeberZug", "Height", [](LPDISPATCH d) { IUnterUeberZug(d).GetHeight(); }},
    {"IUnterUeberZug", "Thickness", [](LPDISPATCH d) { IUnterUeberZug(d).GetThickness(); }},
    {"IUnterUeberZug", "Lenght", [](LPDISPATCH d) { IUnterUeberZug(d).GetLenght(); }},
    {"IUnterUeberZug", "Schraffur", [](LPDISPATCH d) { IUnterUeberZug(d).GetSchraffur(); }},
    {"IUnterUeberZug", "SchraffurFarbe", [](LPDISPATCH d) { IUnterUeberZug(d).GetSchraffurFarbe(); }},
    {"IUnterUeberZug", "Story", [](LPDISPATCH d) { IUnterUeberZug(d).GetStory(); }},
    {"IUnterUeberZug", "DeckelTexture", [](LPDISPATCH d) { IUnterUeberZug(d).GetDeckelTexture(); }},
    {"IUnterUeberZug", "Seg1LinienTextur", [](LPDISPATCH d) { IUnterUeberZug(d).GetSeg1LinienTextur(); }},
    {"IUnterUeberZug", "Seg1LinienFarbe", [](LPDISPATCH d) { IUnterUeberZug(d).GetSeg1LinienFarbe(); }},
    {"IUnterUeberZug", "Seg1LinienWert", [](LPDISPATCH d) { IUnterUeberZug(d).GetSeg1LinienWert(); }},
    {"IUnterUeberZug", "Seg2LinienTextur", [](LPDISPATCH d) { IUnterUeberZug(d).GetSeg2LinienTextur(); }},
    {"IUnterUeberZug", "Seg2LinienFarbe", [](LPDISPATCH d) { IUnterUeberZug(d).GetSeg2LinienFarbe(); }},
    {"IUnterUeberZug", "Seg2LinienWert", [](LPDISPATCH d) { IUnterUeberZug(d).GetSeg2LinienWert(); }},
    {"IUnterUeberZug", "Seg3LinienTextur", [](LPDISPATCH d) { IUnterUeberZug(d).GetSeg3LinienTextur(); }},
    {"IUnterUeberZug", "Seg3LinienFarbe", [](LPDISPATCH d) { IUnterUeberZug(d).GetSeg3LinienFarbe(); }},
    {"IUnterUeberZug", "Seg3LinienWert", [](LPDISPATCH d) { IUnterUeberZug(d).GetSeg3LinienWert(); }},
    {"IUnterUeberZug", "Seg4LinienTextur", [](LPDISPATCH d) { IUnterUeberZug(d).GetSeg4LinienTextur(); }},
    {"IUnterUeberZug", "Seg4LinienFarbe", [](LPDISPATCH d) { IUnterUeberZug(d).GetSeg4LinienFarbe(); }},
    {"IUnterUeberZug", "Seg4LinienWert", [](LPDISPATCH d) { IUnterUeberZug(d).GetSeg4LinienWert(); }},
    {"IUnterUeberZug", "ID", [](LPDISPATCH d) { IUnterUeberZug(d).GetID(); }},
    {"IUnterUeberZug", "GetPosition",
     [](LPDISPATCH d) {
         float a0{};
         float a1{};
         float a2{};
         float a3{};
         float a4{};
         float a5{};
         float a6{};
         float a7{};
         IUnterUeberZug(d).GetPosition(a0, a1, a2, a3, a4, a5, a6, a7);
     }},
    {"IWallLayer", "Name", [](LPDISPATCH d) { IWallLayer(d).GetName(); }},
    {"IWallLayer", "Thickness", [](LPDISPATCH d) { IWallLayer(d).GetThickness(); }},
    {"IWallLayer", "Supporting", [](LPDISPATCH d) { IWallLayer(d).GetSupporting(); }},
    {"IWallLayer", "HatchID", [](LPDISPATCH d) { IWallLayer(d).GetHatchID(); }},
    {"IWallLayer", "Hatchcolor", [](LPDISPATCH d) { IWallLayer(d).GetHatchcolor(); }},
    {"IWallLayer", "Material", [](LPDISPATCH d) { IWallLayer(d).GetMaterial(); }},
    {"IDoor", "Type", [](LPDISPATCH d) { IDoor(d).GetType(); }},
    {"IDoor", "FrameTexture", [](LPDISPATCH d) { IDoor(d).GetFrameTexture(); }},
    {"IDoor", "LeftWingTexture", [](LPDISPATCH d) { IDoor(d).GetLeftWingTexture(); }},
    {"IDoor", "RightWingTexture", [](LPDISPATCH d) { IDoor(d).GetRightWingTexture(); }},
    {"IDoor", "LeftWingType", [](LPDISPATCH d) { IDoor(d).GetLeftWingType(); }},
    {"IDoor", "RightWingType", [](LPDISPATCH d) { IDoor(d).GetRightWingType(); }},
    {"IDoor", "LeftWingAngle", [](LPDISPATCH d) { IDoor(d).GetLeftWingAngle(); }},
    {"IDoor", "RightWingAngle", [](LPDISPATCH d) { IDoor(d).GetRightWingAngle(); }},
    {"IDoor", "Width", [](LPDISPATCH d) { IDoor(d).GetWidth(); }},
    {"IDoor", "Height", [](LPDISPATCH d) { IDoor(d).GetHeight(); }},
    {"IDoor", "OpenInwards", [](LPDISPATCH d) { IDoor(d).GetOpenInwards(); }},
    {"IDoor", "HungLeft", [](LPDISPATCH d) { IDoor(d).GetHungLeft(); }},
    {"IDoor", "Wall", [](LPDISPATCH d) { IDoor(d).GetWall(); }},
    {"IDoor", "LeftSegment", [](LPDISPATCH d) { IDoor(d).GetLeftSegment(); }},
    {"IDoor", "RightSegment", [](LPDISPATCH d) { IDoor(d).GetRightSegment(); }},
    {"IDoor", "Remark", [](LPDISPATCH d) { IDoor(d).GetRemark(); }},
    {"IDoor", "Area", [](LPDISPATCH d) { IDoor(d).GetArea(); }},
    {"IDoor", "AreaFormula", [](LPDISPATCH d) { IDoor(d).GetAreaFormula(); }},
    {"IDoor", "ID", [](LPDISPATCH d) { IDoor(d).GetID(); }},
    {"IDoor", "GetPosition", [](LPDISPATCH d) { float a0{}; float a1{}; IDoor(d).GetPosition(a0, a1); }},
    {"IDoor", "GetPolygons",
     [](LPDISPATCH d) {
         CHostCollection<IPoint2D> a0{};
         CHostCollection<IPoint2D> a1{};
         float a2{};
         float a3{};
         IDoor(d).GetPolygons(a0, a1, a2, a3);
     }},
    {"IDoor", "BaseHeight", [](LPDISPATCH d) { IDoor(d).BaseHeight(); }},
    {"IDoor", "GetExtendedData",
     [](LPDISPATCH d) {
         BOOL a0{};
         LONG a1{};
         LONG a2{};
         std::string a3{};
         std::string a4{};
         std::string a5{};
         std::string a6{};
         std::string a7{};
         std::string a8{};
         IDoor(d).GetExtendedData(a0, a1, a2, a3, a4, a5, a6, a7, a8);
     }},
    {"IWindow", "Type", [](LPDISPATCH d) { IWindow(d).GetType(); }},
    {"IWindow", "Width", [](LPDISPATCH d) { IWindow(d).GetWidth(); }},
    {"IWindow", "Height", [](LPDISPATCH d) { IWindow(d).GetHeight(); }},
    {"IWindow", "ParapetHeight", [](LPDISPATCH d) { IWindow(d).GetParapetHeight(); }},
    {"IWindow", "OpensInwards", [](LPDISPATCH d) { IWindow(d).GetOpensInwards(); }},
    {"IWindow", "LeftHung", [](LPDISPATCH d) { IWindow(d).GetLeftHung(); }},
    {"IWindow", "Wall", [](LPDISPATCH d) { IWindow(d).GetWall(); }},
    {"IWindow", "LeftSegment", [](LPDISPATCH d) { IWindow(d).GetLeftSegment(); }},
    {"IWindow", "RightSegment", [](LPDISPATCH d) { IWindow(d).GetRightSegment(); }},
    {"IWindow", "Remark", [](LPDISPATCH d) { IWindow(d).GetRemark(); }},
    {"IWindow", "Area", [](LPDISPATCH d) { IWindow(d).GetArea(); }},
    {"IWindow", "AreaFormula", [](LPDISPATCH d) { IWindow(d).GetAreaFormula(); }},
    {"IWindow", "ID", [](LPDISPATCH d) { IWindow(d).GetID(); }},
    {"IWindow", "GetPosition", [](LPDISPATCH d) { float a0{}; float a1{}; IWindow(d).GetPosition(a0, a1); }},
    {"IWindow", "GetPolygons",
     [](LPDISPATCH d) {
         CHostCollection<IPoint2D> a0{};
         CHostCollection<IPoint2D> a1{};
         float a2{};
         float a3{};
         IWindow(d).GetPolygons(a0, a1, a2, a3);
     }},
    {"IWindow", "TextureCount", [](LPDISPATCH d) { IWindow(d).GetTextureCount(); }},
    {"IWindow", "TextureName", [](LPDISPATCH d) { IWindow(d).TextureName(LONG{1}); }},
    {"IWindow", "Construction", [](LPDISPATCH d) { IWindow(d).Construction(); }},
    {"IWindow", "MacroWindow", [](LPDISPATCH d) { IWindow(d).MacroWindow(); }},
    {"IWindow", "MacroText", [](LPDISPATCH d) { IWindow(d).MacroText(); }},
    {"IWindow", "BasementWindow", [](LPDISPATCH d) { IWindow(d).BasementWindow(); }},
    {"IWindow", "FileName", [](LPDISPATCH d) { IWindow(d).FileName(); }},
    {"IWindow", "LogName", [](LPDISPATCH d) { IWindow(d).LogName(); }},
    {"IWindow", "ChuteFileName", [](LPDISPATCH d) { IWindow(d).ChuteFileName(); }},
    {"IWindow", "ChuteLogName", [](LPDISPATCH d) { IWindow(d).ChuteLogName(); }},
    {"IWindow", "GetOrientation",
     [](LPDISPATCH d) {
         BOOL a0{};
         BOOL a1{};
         IWindow(d).GetOrientation(a0, a1);
     }},
    {"IWindowConstruction", "Breite", [](LPDISPATCH d) { IWindowConstruction(d).GetBreite(); }},
    {"IWindowConstruction", "Hoehe", [](LPDISPATCH d) { IWindowConstruction(d).GetHoehe(); }},
    {"IWindowConstruction", "HoeheLinks", [](LPDISPATCH d) { IWindowConstruction(d).GetHoeheLinks(); }},
    {"IWindowConstruction", "HoeheRechts", [](LPDISPATCH d) { IWindowConstruction(d).GetHoeheRechts(); }},
    {"IWindowConstruction", "StichOben", [](LPDISPATCH d) { IWindowConstruction(d).GetStichOben(); }},
    {"IWindowConstruction", "StichUnten", [](LPDISPATCH d) { IWindowConstruction(d).GetStichUnten(); }},
    {"IWindowConstruction", "Bruestungshoehe",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetBruestungshoehe();
     }},
    {"IWindowConstruction", "HoeheOberlicht",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetHoeheOberlicht();
     }},
    {"IWindowConstruction", "HoeheBruestungsElement",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetHoeheBruestungsElement();
     }},
    {"IWindowConstruction", "RahmenDicke", [](LPDISPATCH d) { IWindowConstruction(d).GetRahmenDicke(); }},
    {"IWindowConstruction", "RahmenBreite", [](LPDISPATCH d) { IWindowConstruction(d).GetRahmenBreite(); }},
    {"IWindowConstruction", "RiegelBreite", [](LPDISPATCH d) { IWindowConstruction(d).GetRiegelBreite(); }},
    {"IWindowConstruction", "RiegelBreiteUnten",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetRiegelBreiteUnten();
     }},
    {"IWindowConstruction", "PfostenBreite", [](LPDISPATCH d) { IWindowConstruction(d).GetPfostenBreite(); }},
    {"IWindowConstruction", "AnschlagTiefe", [](LPDISPATCH d) { IWindowConstruction(d).GetAnschlagTiefe(); }},
    {"IWindowConstruction", "AnschlagLinks", [](LPDISPATCH d) { IWindowConstruction(d).GetAnschlagLinks(); }},
    {"IWindowConstruction", "AnschlagRechts",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetAnschlagRechts();
     }},
    {"IWindowConstruction", "AnschlagUnten", [](LPDISPATCH d) { IWindowConstruction(d).GetAnschlagUnten(); }},
    {"IWindowConstruction", "AnschlagOben", [](LPDISPATCH d) { IWindowConstruction(d).GetAnschlagOben(); }},
    {"IWindowConstruction", "OberlichtSprossenBreite",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetOberlichtSprossenBreite();
     }},
    {"IWindowConstruction", "OberLichtSprossenDicke",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetOberLichtSprossenDicke();
     }},
    {"IWindowConstruction", "BasisSprossenBreite",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetBasisSprossenBreite();
     }},
    {"IWindowConstruction", "BasisSprossenDicke",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetBasisSprossenDicke();
     }},
    {"IWindowConstruction", "BruestungsElementSprossenBreite",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetBruestungsElementSprossenBreite();
     }},
    {"IWindowConstruction", "BruestungsElementSprossenDicke",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetBruestungsElementSprossenDicke();
     }},
    {"IWindowConstruction", "PfostenErsterAbstand",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetPfostenErsterAbstand();
     }},
    {"IWindowConstruction", "PfostenAbstand",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetPfostenAbstand();
     }},
    {"IWindowConstruction", "RiegelAbstand", [](LPDISPATCH d) { IWindowConstruction(d).GetRiegelAbstand(); }},
    {"IWindowConstruction", "AnzahlPfosten", [](LPDISPATCH d) { IWindowConstruction(d).GetAnzahlPfosten(); }},
    {"IWindowConstruction", "AnzahlRiegel", [](LPDISPATCH d) { IWindowConstruction(d).GetAnzahlRiegel(); }},
    {"IWindowConstruction", "AnzahlSprossenHorizontalOberlicht",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetAnzahlSprossenHorizontalOberlicht();
     }},
    {"IWindowConstruction", "AnzahlSprossenVertikalOberlicht",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetAnzahlSprossenVertikalOberlicht();
     }},
    {"IWindowConstruction", "AnzahlSprossenHorizontalBasis",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetAnzahlSprossenHorizontalBasis();
     }},
    {"IWindowConstruction", "AnzahlSprossenVertikalBasis",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetAnzahlSprossenVertikalBasis();
     }},
    {"IWindowConstruction", "AnzahlSprossenHorizontalBruestungsElement",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetAnzahlSprossenHorizontalBruestungsElement();
     }},
    {"IWindowConstruction", "AnzahlSprossenVertikalBruestungsElement",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetAnzahlSprossenVertikalBruestungsElement();
     }},
    {"IWindowConstruction", "AnschlagTyp", [](LPDISPATCH d) { IWindowConstruction(d).GetAnschlagTyp(); }},
    {"IWindowConstruction", "OberlichtTyp", [](LPDISPATCH d) { IWindowConstruction(d).GetOberlichtTyp(); }},
    {"IWindowConstruction", "LinksAngeschlagen",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetLinksAngeschlagen();
     }},
    {"IWindowConstruction", "NachInnenOeffnend",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetNachInnenOeffnend();
     }},
    {"IWindowConstruction", "MitGehrungLinks",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetMitGehrungLinks();
     }},
    {"IWindowConstruction", "MitGehrungRechts",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetMitGehrungRechts();
     }},
    {"IWindowConstruction", "MitFensterBank",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetMitFensterBank();
     }},
    {"IWindowConstruction", "NurOeffnungErzeugen",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetNurOeffnungErzeugen();
     }},
    {"IWindowConstruction", "RiegelSymmetrisch",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetRiegelSymmetrisch();
     }},
    {"IWindowConstruction", "PfostenSymmetrisch",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetPfostenSymmetrisch();
     }},
    {"IWindowConstruction", "MitOberlicht", [](LPDISPATCH d) { IWindowConstruction(d).GetMitOberlicht(); }},
    {"IWindowConstruction", "MitBruestungsElement",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetMitBruestungsElement();
     }},
    {"IWindowConstruction", "BruestungsElementAusgefuellt",
     [](LPDISPATCH d) {

         IWindowConstruction(d).GetBruestungsElementAusgefuellt();
     }},
    {"IWindowConstruction", "UpdateEnable", [](LPDISPATCH d) { IWindowConstruction(d).GetUpdateEnable(); }},
    {"IHole", "Polygon", [](LPDISPATCH d) { IHole(d).GetPolygon(); }},
    {"IHole", "Texture", [](LPDISPATCH d) { IHole(d).GetTexture(); }},
    {"IHole", "LeftToTop", [](LPDISPATCH d) { IHole(d).GetLeftToTop(); }},
    {"IHole", "RightToTop", [](LPDISPATCH d) { IHole(d).GetRightToTop(); }},
    {"IHole", "Width", [](LPDISPATCH d) { IHole(d).GetWidth(); }},
    {"IHole", "LeftBase", [](LPDISPATCH d) { IHole(d).GetLeftBase(); }},
    {"IHole", "LeftHeight", [](LPDISPATCH d) { IHole(d).GetLeftHeight(); }},
    {"IHole", "RightBase", [](LPDISPATCH d) { IHole(d).GetRightBase(); }},
    {"IHole", "RightHeight", [](LPDISPATCH d) { IHole(d).GetRightHeight(); }},
    {"IHole", "LeftAngle", [](LPDISPATCH d) { IHole(d).GetLeftAngle(); }},
    {"IHole", "RightAngle", [](LPDISPATCH d) { IHole(d).GetRightAngle(); }},
    {"IHole", "ID", [](LPDISPATCH d) { IHole(d).GetID(); }},
    {"IHole", "GetPolygons",
     [](LPDISPATCH d) {
         CHostCollection<IPoint2D> a0{};
         CHostCollection<IPoint2D> a1{};
         float a2{};
         float a3{};
         IHole(d).GetPolygons(a0, a1, a2, a3);
     }},
    {"IHole", "GetPosition", [](LPDISPATCH d) { float a0{}; float a1{}; IHole(d).GetPosition(a0, a1); }},
    {"IHole", "LeftSegment", [](LPDISPATCH d) { IHole(d).LeftSegment(); }},
    {"IHole", "RightSegment", [](LPDISPATCH d) { IHole(d).RightSegment(); }},
    {"IRoof", "Story", [](LPDISPATCH d) { IRoof(d).GetStory(); }},
    {"IRoof", "RoofWindows", [](LPDISPATCH d) { IRoof(d).GetRoofWindows(); }},
    {"IRoof", "Polygon", [](LPDISPATCH d) { IRoof(d).GetPolygon(); }},
    {"IRoof", "ID", [](LPDISPATCH d) { IRoof(d).GetID(); }},
    {"IRoof", "FlaecheDerEindeckung", [](LPDISPATCH d) { IRoof(d).GetFlaecheDerEindeckung(); }},
    {"IRoof", "DachSummeTraufLaenge", [](LPDISPATCH d) { IRoof(d).GetDachSummeTraufLaenge(); }},
    {"IRoof", "DachSummOrtgangLaenge", [](LPDISPATCH d) { IRoof(d).GetDachSummOrtgangLaenge(); }},
    {"IRoof", "DachSummeFirstLaenge", [](LPDISPATCH d) { IRoof(d).GetDachSummeFirstLaenge(); }},
    {"IRoof", "DachSummePultdachFirstLaenge",
     [](LPDISPATCH d) {

         IRoof(d).GetDachSummePultdachFirstLaenge();
     }},
    {"IRoof", "DachSummeGratLaenge", [](LPDISPATCH d) { IRoof(d).GetDachSummeGratLaenge(); }},
    {"IRoof", "DachSummeKehlenLaenge", [](LPDISPATCH d) { IRoof(d).GetDachSummeKehlenLaenge(); }},
    {"IRoof", "DachSummeFlaeche", [](LPDISPATCH d) { IRoof(d).GetDachSummeFlaeche(); }},
    {"IRoof", "GaubenSummeTarufLaenge", [](LPDISPATCH d) { IRoof(d).GetGaubenSummeTarufLaenge(); }},
    {"IRoof", "GaubenSummeOrtgangLaenge", [](LPDISPATCH d) { IRoof(d).GetGaubenSummeOrtgangLaenge(); }},
    {"IRoof", "GaubenSummeFirstLaenge", [](LPDISPATCH d) { IRoof(d).GetGaubenSummeFirstLaenge(); }},
    {"IRoof", "GaubenSummePultdachFirstLaenge",
     [](LPDISPATCH d) {

         IRoof(d).GetGaubenSummePultdachFirstLaenge();
     }},
    {"IRoof", "GaubenSummeGratLaenge", [](LPDISPATCH d) { IRoof(d).GetGaubenSummeGratLaenge(); }},
    {"IRoof", "GaubenSummeKehlenLaenge", [](LPDISPATCH d) { IRoof(d).GetGaubenSummeKehlenLaenge(); }},
    {"IRoof", "GaubenSummeFlaeche", [](LPDISPATCH d) { IRoof(d).GetGaubenSummeFlaeche(); }},
    {"IRoof", "TotalSummeTraufLaenge", [](LPDISPATCH d) { IRoof(d).GetTotalSummeTraufLaenge(); }},
    {"IRoof", "TotalSummePultDachLaenge", [](LPDISPATCH d) { IRoof(d).GetTotalSummePultDachLaenge(); }},
    {"IRoof", "TotalSummeFirstLaenge", [](LPDISPATCH d) { IRoof(d).GetTotalSummeFirstLaenge(); }},
    {"IRoof", "TotalSummePultdachFirstLaenge",
     [](LPDISPATCH d) {

         IRoof(d).GetTotalSummePultdachFirstLaenge();
     }},
    {"IRoof", "TotalSummeGratLaenge", [](LPDISPATCH d) { IRoof(d).GetTotalSummeGratLaenge(); }},
    {"IRoof", "TotalSummeKehlenLaenge", [](LPDISPATCH d) { IRoof(d).GetTotalSummeKehlenLaenge(); }},
    {"IRoof", "Gauben", [](LPDISPATCH d) { IRoof(d).GetGauben(); }},
    {"IRoof", "Construction", [](LPDISPATCH d) { IRoof(d).GetConstruction(); }},
    {"IRoof", "TextureCount", [](LPDISPATCH d) { IRoof(d).GetTextureCount(); }},
    {"IRoof", "TextureName", [](LPDISPATCH d) { IRoof(d).TextureName(LONG{1}); }},
    {"IRoof", "BeyondAllBuildings", [](LPDISPATCH d) { IRoof(d).BeyondAllBuildings(); }},
    {"IRoofWindow", "Type", [](LPDISPATCH d) { IRoofWindow(d).GetType(); }},
    {"IRoofWindow", "Width", [](LPDISPATCH d) { IRoofWindow(d).GetWidth(); }},
    {"IRoofWindow", "Height", [](LPDISPATCH d) { IRoofWindow(d).GetHeight(); }},
    {"IRoofWindow", "RightHung", [](LPDISPATCH d) { IRoofWindow(d).GetRightHung(); }},
    {"IRoofWindow", "OpensInWards", [](LPDISPATCH d) { IRoofWindow(d).GetOpensInWards(); }},
    {"IRoofWindow", "Roof", [](LPDISPATCH d) { IRoofWindow(d).GetRoof(); }},
    {"IRoofWindow", "Remark", [](LPDISPATCH d) { IRoofWindow(d).GetRemark(); }},
    {"IRoofWindow", "Area", [](LPDISPATCH d) { IRoofWindow(d).GetArea(); }},
    {"IRoofWindow", "AreaFormula", [](LPDISPATCH d) { IRoofWindow(d).GetAreaFormula(); }},
    {"IRoofWindow", "ID", [](LPDISPATCH d) { IRoofWindow(d).GetID(); }},
    {"IRoofWindow", "GetPosition",
     [](LPDISPATCH d) {
         float a0{};
         float a1{};
         float a2{};
         IRoofWindow(d).GetPosition(a0, a1, a2);
     }},
    {"IRoofWindow", "TextureCount", [](LPDISPATCH d) { IRoofWindow(d).GetTextureCount(); }},
    {"IRoofWindow", "TextureName", [](LPDISPATCH d) { IRoofWindow(d).TextureName(LONG{1}); }},
    {"IRoofWindow", "Construction", [](LPDISPATCH d) { IRoofWindow(d).Construction(); }},
    {"IRoofWindow", "GetOrientation",
     [](LPDISPATCH d) {
         BOOL a0{};
         BOOL a1{};
         IRoofWindow(d).GetOrientation(a0, a1);
     }},
    {"IRoofWindow", "GetOpeningLimits",
     [](LPDISPATCH d) {
         BOOL a0{};
         double a1{};
         BOOL a2{};
         double a3{};
         double a4{};
         double a5{};
         IRoofWindow(d).GetOpeningLimits(a0, a1, a2, a3, a4, a5);
     }},
    {"IGaube", "Vertices", [](LPDISPATCH d) { IGaube(d).GetVertices(); }},
    {"IGaube", "Type", [](LPDISPATCH d) { IGaube(d).GetType(); }},
    {"IGaube", "Story", [](LPDISPATCH d) { IGaube(d).GetStory(); }},
    {"IGaube", "Roof", [](LPDISPATCH d) { IGaube(d).GetRoof(); }},
    {"IGaube", "FrontWall", [](LPDISPATCH d) { IGaube(d).GetFrontWall(); }},
    {"IGaube", "LeftWall", [](LPDISPATCH d) { IGaube(d).GetLeftWall(); }},
    {"IGaube", "RightWall", [](LPDISPATCH d) { IGaube(d).GetRightWall(); }},
    {"IGaube", "ID", [](LPDISPATCH d) { IGaube(d).GetID(); }},
    {"IGaube", "TextureCount", [](LPDISPATCH d) { IGaube(d).GetTextureCount(); }},
    {"IGaube", "TextureName", [](LPDISPATCH d) { IGaube(d).TextureName(LONG{1}); }},
    {"IGaube", "SchnittNeigung", [](LPDISPATCH d) { IGaube(d).SchnittNeigung(); }},
    {"IGaube", "SchnittHoehe", [](LPDISPATCH d) { IGaube(d).SchnittHoehe(); }},
    {"IGaube", "SchnittTraufHoehe", [](LPDISPATCH d) { IGaube(d).SchnittTraufHoehe(); }},
    {"IGaube", "SchnittUeberStand", [](LPDISPATCH d) { IGaube(d).SchnittUeberStand(); }},
    {"IGaube", "WandDicke", [](LPDISPATCH d) { IGaube(d).WandDicke(); }},
    {"IGaube", "Breite", [](LPDISPATCH d) { IGaube(d).Breite(); }},
    {"IGaube", "BreiteOben", [](LPDISPATCH d) { IGaube(d).BreiteOben(); }},
    {"IGaube", "UeberstandLinks", [](LPDISPATCH d) { IGaube(d).UeberstandLinks(); }},
    {"IGaube", "UeberstandRechts", [](LPDISPATCH d) { IGaube(d).UeberstandRechts(); }},
    {"IGaube", "NeigungLinks", [](LPDISPATCH d) { IGaube(d).NeigungLinks(); }},
    {"IGaube", "NeigungRechts", [](LPDISPATCH d) { IGaube(d).NeigungRechts(); }},
    {"IGaube", "TraufHoehe", [](LPDISPATCH d) { IGaube(d).TraufHoehe(); }},
    {"IGaube", "Stich", [](LPDISPATCH d) { IGaube(d).Stich(); }},
    {"IGaube", "FluegelBreite", [](LPDISPATCH d) { IGaube(d).FluegelBreite(); }},
    {"IGaube", "Aufgesetzt", [](LPDISPATCH d) { IGaube(d).Aufgesetzt(); }},
    {"IGaube", "AufgesetzterFluegel", [](LPDISPATCH d) { IGaube(d).AufgesetzterFluegel(); }},
    {"IGaube", "OeffnungsBisDecke", [](LPDISPATCH d) { IGaube(d).OeffnungsBisDecke(); }},
    {"IGaube", "DetailsUebernehmen", [](LPDISPATCH d) { IGaube(d).DetailsUebernehmen(); }},
    {"IGaube", "MitBlende", [](LPDISPATCH d) { IGaube(d).MitBlende(); }},
    {"IGaube", "GetThickness",
     [](LPDISPATCH d) {
         double a0{};
         double a1{};
         IGaube(d).GetThickness(a0, a1);
     }},
    {"IRoofConstruction", "DickeEindeckung", [](LPDISPATCH d) { IRoofConstruction(d).GetDickeEindeckung(); }},
    {"IRoofConstruction", "DickeKonstruktion",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetDickeKonstruktion();
     }},
    {"IRoofConstruction", "DachRinnenDurchmesser",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetDachRinnenDurchmesser();
     }},
    {"IRoofConstruction", "EindeckungTransparent",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetEindeckungTransparent();
     }},
    {"IRoofConstruction", "DachHorizontalBegrenzen",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetDachHorizontalBegrenzen();
     }},
    {"IRoofConstruction", "Schnitthoehe", [](LPDISPATCH d) { IRoofConstruction(d).GetSchnitthoehe(); }},
    {"IRoofConstruction", "MitDachrinne", [](LPDISPATCH d) { IRoofConstruction(d).GetMitDachrinne(); }},
    {"IRoofConstruction", "MitTraufDetails", [](LPDISPATCH d) { IRoofConstruction(d).GetMitTraufDetails(); }},
    {"IRoofConstruction", "TraufDetailTyp", [](LPDISPATCH d) { IRoofConstruction(d).GetTraufDetailTyp(); }},
    {"IRoofConstruction", "MitFirstSteinen", [](LPDISPATCH d) { IRoofConstruction(d).GetMitFirstSteinen(); }},
    {"IRoofConstruction", "PfettenKoepfeSichtbar",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetPfettenKoepfeSichtbar();
     }},
    {"IRoofConstruction", "SparrenKopfLaenge",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetSparrenKopfLaenge();
     }},
    {"IRoofConstruction", "SparrenKopfTiefe",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetSparrenKopfTiefe();
     }},
    {"IRoofConstruction", "GesimsHoeheStirn",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetGesimsHoeheStirn();
     }},
    {"IRoofConstruction", "GesimsNeigungStirn",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetGesimsNeigungStirn();
     }},
    {"IRoofConstruction", "MitSparren", [](LPDISPATCH d) { IRoofConstruction(d).GetMitSparren(); }},
    {"IRoofConstruction", "MitKehlBalken", [](LPDISPATCH d) { IRoofConstruction(d).GetMitKehlBalken(); }},
    {"IRoofConstruction", "MitGratSparren", [](LPDISPATCH d) { IRoofConstruction(d).GetMitGratSparren(); }},
    {"IRoofConstruction", "MitFussPfetten", [](LPDISPATCH d) { IRoofConstruction(d).GetMitFussPfetten(); }},
    {"IRoofConstruction", "MitFirstPfetten", [](LPDISPATCH d) { IRoofConstruction(d).GetMitFirstPfetten(); }},
    {"IRoofConstruction", "HoeheUKMittelpfetten",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetHoeheUKMittelpfetten();
     }},
    {"IRoofConstruction", "HoeheUKKehlbalken",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetHoeheUKKehlbalken();
     }},
    {"IRoofConstruction", "MaxSparrenAbstand",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetMaxSparrenAbstand();
     }},
    {"IRoofConstruction", "AbstandOrtgangSparren",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetAbstandOrtgangSparren();
     }},
    {"IRoofConstruction", "MaxUeberstandEindeckung",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetMaxUeberstandEindeckung();
     }},
    {"IRoofConstruction", "SparrenBreite", [](LPDISPATCH d) { IRoofConstruction(d).GetSparrenBreite(); }},
    {"IRoofConstruction", "SparrenDicke", [](LPDISPATCH d) { IRoofConstruction(d).GetSparrenDicke(); }},
    {"IRoofConstruction", "KehlbalkenBreite",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetKehlbalkenBreite();
     }},
    {"IRoofConstruction", "KehlbalkenDicke", [](LPDISPATCH d) { IRoofConstruction(d).GetKehlbalkenDicke(); }},
    {"IRoofConstruction", "GratSparrenBreite",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetGratSparrenBreite();
     }},
    {"IRoofConstruction", "GratSparrenDicke",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetGratSparrenDicke();
     }},
    {"IRoofConstruction", "FussPfettenBreite",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetFussPfettenBreite();
     }},
    {"IRoofConstruction", "FussPfettenDicke",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetFussPfettenDicke();
     }},
    {"IRoofConstruction", "MittelPfettenBreite",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetMittelPfettenBreite();
     }},
    {"IRoofConstruction", "MittelPfettenDicke",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetMittelPfettenDicke();
     }},
    {"IRoofConstruction", "FirstPfettenBreite",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetFirstPfettenBreite();
     }},
    {"IRoofConstruction", "FirstPfettenDicke",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetFirstPfettenDicke();
     }},
    {"IRoofConstruction", "KehlbohlenBreite",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetKehlbohlenBreite();
     }},
    {"IRoofConstruction", "KehlbohlenDicke", [](LPDISPATCH d) { IRoofConstruction(d).GetKehlbohlenDicke(); }},
    {"IRoofConstruction", "GetSideCount",
     [](LPDISPATCH d) {
         LONG a0{};
         IRoofConstruction(d).GetSideCount(a0);
     }},
    {"IRoofConstruction", "GetSidePoint",
     [](LPDISPATCH d) {
         double a1{};
         double a2{};
         IRoofConstruction(d).GetSidePoint(LONG{1}, a1, a2);
     }},
    {"IRoofConstruction", "GetSideOverhang",
     [](LPDISPATCH d) {
         double a1{};
         IRoofConstruction(d).GetSideOverhang(LONG{1}, a1);
     }},
    {"IRoofConstruction", "GetKinkCount",
     [](LPDISPATCH d) {
         LONG a1{};
         IRoofConstruction(d).GetKinkCount(LONG{1}, a1);
     }},
    {"IRoofConstruction", "GetKinkSlope",
     [](LPDISPATCH d) {
         double a2{};
         IRoofConstruction(d).GetKinkSlope(LONG{1}, LONG{1}, a2);
     }},
    {"IRoofConstruction", "GetKinkHeight",
     [](LPDISPATCH d) {
         double a2{};
         IRoofConstruction(d).GetKinkHeight(LONG{1}, LONG{1}, a2);
     }},
    {"IRoofConstruction", "MitMittelPfetten",
     [](LPDISPATCH d) {

         IRoofConstruction(d).GetMitMittelPfetten();
     }},
    {"IRoofConstruction", "GetEdgeEnd",
     [](LPDISPATCH d) {
         float a2{};
         float a3{};
         float a4{};
         IRoofConstruction(d).GetEdgeEnd(LONG{1}, LONG{1}, a2, a3, a4);
     }},
    {"IRoofConstruction", "AnzahlFlaechen", [](LPDISPATCH d) { IRoofConstruction(d).AnzahlFlaechen(); }},
    {"IRoofConstruction", "FlaechenTyp", [](LPDISPATCH d) { IRoofConstruction(d).FlaechenTyp(LONG{1}); }},
    {"IRoofConstruction", "FlaechenNeigung",
     [](LPDISPATCH d) {

         IRoofConstruction(d).FlaechenNeigung(LONG{1});
     }},
    {"IRoofConstruction", "FlaechenRichtung",
     [](LPDISPATCH d) {

         IRoofConstruction(d).FlaechenRichtung(LONG{1});
     }},
    {"IRoofConstruction", "FlaechenVater", [](LPDISPATCH d) { IRoofConstruction(d).FlaechenVater(LONG{1}); }},
    {"IRoofConstruction", "AnzahlKanten", [](LPDISPATCH d) { IRoofConstruction(d).AnzahlKanten(LONG{1}); }},
    {"IRoofConstruction", "DachkantenNachbarFlaechenIndex",
     [](LPDISPATCH d) {

         IRoofConstruction(d).DachkantenNachbarFlaechenIndex(LONG{1}, LONG{1});
     }},
    {"IRoofConstruction", "GetEdgeStart",
     [](LPDISPATCH d) {
         float a2{};
         float a3{};
         float a4{};
         IRoofConstruction(d).GetEdgeStart(LONG{1}, LONG{1}, a2, a3, a4);
     }},
    {"IRoofConstruction", "PfettenkopfTyp", [](LPDISPATCH d) { IRoofConstruction(d).PfettenkopfTyp(); }},
    {"IRoofConstruction", "BeyondAllBuildings",
     [](LPDISPATCH d) {

         IRoofConstruction(d).BeyondAllBuildings();
     }},
    {"IRoofArea", "ID", [](LPDISPATCH d) { IRoofArea(d).GetID(); }},
    {"IStairCase", "X1", [](LPDISPATCH d) { IStairCase(d).GetX1(); }},
    {"IStairCase", "Y1", [](LPDISPATCH d) { IStairCase(d).GetY1(); }},
    {"IStairCase", "X2", [](LPDISPATCH d) { IStairCase(d).GetX2(); }},
    {"IStairCase", "Y2", [](LPDISPATCH d) { IStairCase(d).GetY2(); }},
    {"IStairCase", "X3", [](LPDISPATCH d) { IStairCase(d).GetX3(); }},
    {"IStairCase", "Y3", [](LPDISPATCH d) { IStairCase(d).GetY3(); }},
    {"IStairCase", "Type", [](LPDISPATCH d) { IStairCase(d).GetType(); }},
    {"IStairCase", "Story", [](LPDISPATCH d) { IStairCase(d).GetStory(); }},
    {"IStairCase", "LaufLaenge", [](LPDISPATCH d) { IStairCase(d).GetLaufLaenge(); }},
    {"IStairCase", "LaufbreiteAussen", [](LPDISPATCH d) { IStairCase(d).GetLaufbreiteAussen(); }},
    {"IStairCase", "LaufPlattenDicke", [](LPDISPATCH d) { IStairCase(d).GetLaufPlattenDicke(); }},
    {"IStairCase", "Hoehe", [](LPDISPATCH d) { IStairCase(d).GetHoehe(); }},
    {"IStairCase", "AuftrittsBreite", [](LPDISPATCH d) { IStairCase(d).GetAuftrittsBreite(); }},
    {"IStairCase", "Steigung", [](LPDISPATCH d) { IStairCase(d).GetSteigung(); }},
    {"IStairCase", "GelaenderLaengeLinks", [](LPDISPATCH d) { IStairCase(d).GetGelaenderLaengeLinks(); }},
    {"IStairCase", "GelaenderLaengeRechts", [](LPDISPATCH d) { IStairCase(d).GetGelaenderLaengeRechts(); }},
    {"IStairCase", "GelaenderHoeheLinks", [](LPDISPATCH d) { IStairCase(d).GetGelaenderHoeheLinks(); }},
    {"IStairCase", "GelaenderHoeheRechts", [](LPDISPATCH d) { IStairCase(d).GetGelaenderHoeheRechts(); }},
    {"IStairCase", "TextureCount", [](LPDISPATCH d) { IStairCase(d).GetTextureCount(); }},
    {"IStairCase", "TextureName", [](LPDISPATCH d) { IStairCase(d).TextureName(LONG{1}); }},
    {"IStairCase", "Construction", [](LPDISPATCH d) { IStairCase(d).Construction(); }},
    {"IStairCase", "GetFloorPolygon",
     [](LPDISPATCH d) {

         IStairCase(d).GetFloorPolygon(BOOL{0}, 0.5f, BOOL{0}, 0.5f);
     }},
    {"IStairCase", "Name", [](LPDISPATCH d) { IStairCase(d).Name(); }},
    {"IStairCase", "GetLengths",
     [](LPDISPATCH d) {
         double a0{};
         double a1{};
         IStairCase(d).GetLengths(a0, a1);
     }},
    {"IStairCase", "GetStepLengthSum",
     [](LPDISPATCH d) {
         double a1{};
         IStairCase(d).GetStepLengthSum(LONG{1}, a1);
     }},
    {"IPlatform", "BorderColor", [](LPDISPATCH d) { IPlatform(d).GetBorderColor(); }},
    {"IPlatform", "BorderStyle", [](LPDISPATCH d) { IPlatform(d).GetBorderStyle(); }},
    {"IPlatform", "FillColor", [](LPDISPATCH d) { IPlatform(d).GetFillColor(); }},
    {"IPlatform", "FillStyle", [](LPDISPATCH d) { IPlatform(d).GetFillStyle(); }},
    {"IPlatform", "Height", [](LPDISPATCH d) { IPlatform(d).GetHeight(); }},
    {"IPlatform", "HeightAboveGround", [](LPDISPATCH d) { IPlatform(d).GetHeightAboveGround(); }},
    {"IPlatform", "Inclination", [](LPDISPATCH d) { IPlatform(d).GetInclination(); }},
    {"IPlatform", "FaceAngle", [](LPDISPATCH d) { IPlatform(d).GetFaceAngle(); }},
    {"IPlatform", "ScaleFactor", [](LPDISPATCH d) { IPlatform(d).GetScaleFactor(); }},
    {"IPlatform", "InclineHoles", [](LPDISPATCH d) { IPlatform(d).GetInclineHoles(); }},
    {"IPlatform", "Story", [](LPDISPATCH d) { IPlatform(d).GetStory(); }},
    {"IPlatform", "GetPolygonsWithHoles",
     [](LPDISPATCH d) {

         IPlatform(d).GetPolygonsWithHoles(0.5f, 0.5f);
     }},
    {"IPlatform", "ID", [](LPDISPATCH d) { IPlatform(d).ID(); }},
    {"IPolygonWendelConstruction", "Bauart", [](LPDISPATCH d) { IPolygonWendelConstruction(d).GetBauart(); }},
    {"IPolygonWendelConstruction", "Achslage",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetAchslage();
     }},
    {"IPolygonWendelConstruction", "LaufBreiteAussen",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetLaufBreiteAussen();
     }},
    {"IPolygonWendelConstruction", "AnzahlSteigungen",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetAnzahlSteigungen();
     }},
    {"IPolygonWendelConstruction", "NiveauAmAntritt",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetNiveauAmAntritt();
     }},
    {"IPolygonWendelConstruction", "Hoehe", [](LPDISPATCH d) { IPolygonWendelConstruction(d).GetHoehe(); }},
    {"IPolygonWendelConstruction", "WinkelAmAntritt",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetWinkelAmAntritt();
     }},
    {"IPolygonWendelConstruction", "WinkelAmAustritt",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetWinkelAmAustritt();
     }},
    {"IPolygonWendelConstruction", "MitSetzStufen",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetMitSetzStufen();
     }},
    {"IPolygonWendelConstruction", "SchrittMassOptimieren",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetSchrittMassOptimieren();
     }},
    {"IPolygonWendelConstruction", "LaufLaenge",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetLaufLaenge();
     }},
    {"IPolygonWendelConstruction", "AuftrittsBreite",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetAuftrittsBreite();
     }},
    {"IPolygonWendelConstruction", "GelaendeBauart",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetGelaendeBauart();
     }},
    {"IPolygonWendelConstruction", "HandlaufQuerschnitt",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetHandlaufQuerschnitt();
     }},
    {"IPolygonWendelConstruction", "HandlaufDurchmesser",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetHandlaufDurchmesser();
     }},
    {"IPolygonWendelConstruction", "HandlaufBreite",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetHandlaufBreite();
     }},
    {"IPolygonWendelConstruction", "HandlaufDicke",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetHandlaufDicke();
     }},
    {"IPolygonWendelConstruction", "HandlaufHoehe",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetHandlaufHoehe();
     }},
    {"IPolygonWendelConstruction", "HandlaufMitKnicken",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetHandlaufMitKnicken();
     }},
    {"IPolygonWendelConstruction", "MaximaleAuslenkungLinks",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetMaximaleAuslenkungLinks();
     }},
    {"IPolygonWendelConstruction", "MaximaleAuslenkungRechts",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetMaximaleAuslenkungRechts();
     }},
    {"IPolygonWendelConstruction", "FusslaufBreite",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetFusslaufBreite();
     }},
    {"IPolygonWendelConstruction", "FusslaufDicke",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetFusslaufDicke();
     }},
    {"IPolygonWendelConstruction", "MittlererFusslaufAbstand",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetMittlererFusslaufAbstand();
     }},
    {"IPolygonWendelConstruction", "StabQuerschnitt",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetStabQuerschnitt();
     }},
    {"IPolygonWendelConstruction", "StabDurchmesser",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetStabDurchmesser();
     }},
    {"IPolygonWendelConstruction", "StabBreite",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetStabBreite();
     }},
    {"IPolygonWendelConstruction", "StabDicke",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetStabDicke();
     }},
    {"IPolygonWendelConstruction", "StabMaximalerAbstand",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetStabMaximalerAbstand();
     }},
    {"IPolygonWendelConstruction", "PfostenQuerschnitt",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetPfostenQuerschnitt();
     }},
    {"IPolygonWendelConstruction", "PfostenBreite",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetPfostenBreite();
     }},
    {"IPolygonWendelConstruction", "PfostenDicke",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetPfostenDicke();
     }},
    {"IPolygonWendelConstruction", "PfostenLaenge",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetPfostenLaenge();
     }},
    {"IPolygonWendelConstruction", "PfostenObjektName",
     [](LPDISPATCH d) {

         IPolygonWendelConstruction(d).GetPfostenObjektName();
     }},
    {"IPolygonWendelConstruction", "Polygon", [](LPDISPATCH d) { IPolygonWendelConstruction(d).Polygon(); }},
    {"ICut", "ID", [](LPDISPATCH d) { ICut(d).GetID(); }},
    {"ICut", "Story", [](LPDISPATCH d) { ICut(d).GetStory(); }},
    {"ICut", "GetPosition",
     [](LPDISPATCH d) {
         float a0{};
         float a1{};
         float a2{};
         float a3{};
         ICut(d).GetPosition(a0, a1, a2, a3);
     }},
    {"IDimension", "Type", [](LPDISPATCH d) { IDimension(d).GetType(); }},
    {"IDimension", "Nachkommastellen", [](LPDISPATCH d) { IDimension(d).GetNachkommastellen(); }},
    {"IDimension", "Distance", [](LPDISPATCH d) { IDimension(d).GetDistance(); }},
    {"IDimension", "ArchitektenGerecht", [](LPDISPATCH d) { IDimension(d).GetArchitektenGerecht(); }},
    {"IDimension", "Story", [](LPDISPATCH d) { IDimension(d).GetStory(); }},
    {"IDimension", "ID", [](LPDISPATCH d) { IDimension(d).GetID(); }},
    {"IDimension", "GetPosition",
     [](LPDISPATCH d) {
         float a0{};
         float a1{};
         float a2{};
         float a3{};
         IDimension(d).GetPosition(a0, a1, a2, a3);
     }},
    {"IDimension", "GetDisplayFlags",
     [](LPDISPATCH d) {
         BOOL a0{};
         BOOL a1{};
         BOOL a2{};
         IDimension(d).GetDisplayFlags(a0, a1, a2);
     }},
    {"IDimension", "ExtendedType", [](LPDISPATCH d) { IDimension(d).ExtendedType(); }},
    {"IDimension", "GetPlane",
     [](LPDISPATCH d) {
         float a0{};
         float a1{};
         float a2{};
         IDimension(d).GetPlane(a0, a1, a2);
     }},
    {"ILabeling", "Font", [](LPDISPATCH d) { ILabeling(d).GetFont(); }},
    {"ILabeling", "Text", [](LPDISPATCH d) { ILabeling(d).GetText(); }},
    {"ILabeling", "Color", [](LPDISPATCH d) { ILabeling(d).GetColor(); }},
    {"ILabeling", "Angle", [](LPDISPATCH d) { ILabeling(d).GetAngle(); }},
    {"ILabeling", "Story", [](LPDISPATCH d) { ILabeling(d).GetStory(); }},
    {"ILabeling", "ID", [](LPDISPATCH d) { ILabeling(d).GetID(); }},
    {"ILabeling", "GetPosition",
     [](LPDISPATCH d) {
         float a0{};
         float a1{};
         ILabeling(d).GetPosition(a0, a1);
     }},
    {"ILabel", "Alignment", [](LPDISPATCH d) { ILabel(d).GetAlignment(); }},
    {"ILabel", "Angle", [](LPDISPATCH d) { ILabel(d).GetAngle(); }},
    {"ILabel", "Autosize", [](LPDISPATCH d) { ILabel(d).GetAutosize(); }},
    {"ILabel", "BackColor", [](LPDISPATCH d) { ILabel(d).GetBackColor(); }},
    {"ILabel", "BackStyle", [](LPDISPATCH d) { ILabel(d).GetBackStyle(); }},
    {"ILabel", "BorderStyle", [](LPDISPATCH d) { ILabel(d).GetBorderStyle(); }},
    {"ILabel", "Caption", [](LPDISPATCH d) { ILabel(d).GetCaption(); }},
    {"ILabel", "Font", [](LPDISPATCH d) { ILabel(d).GetFont(); }},
    {"ILabel", "ForeColor", [](LPDISPATCH d) { ILabel(d).GetForeColor(); }},
    {"ILabel", "Height", [](LPDISPATCH d) { ILabel(d).GetHeight(); }},
    {"ILabel", "Left", [](LPDISPATCH d) { ILabel(d).GetLeft(); }},
    {"ILabel", "Top", [](LPDISPATCH d) { ILabel(d).GetTop(); }},
    {"ILabel", "Witdh", [](LPDISPATCH d) { ILabel(d).GetWitdh(); }},
    {"ILabel", "WordWrap", [](LPDISPATCH d) { ILabel(d).GetWordWrap(); }},
    {"ILine", "BorderColor", [](LPDISPATCH d) { ILine(d).GetBorderColor(); }},
    {"ILine", "BorderStyle", [](LPDISPATCH d) { ILine(d).GetBorderStyle(); }},
    {"ILine", "BorderWitdh", [](LPDISPATCH d) { ILine(d).GetBorderWitdh(); }},
    {"ILine", "DrawMode", [](LPDISPATCH d) { ILine(d).GetDrawMode(); }},
    {"ILine", "X1", [](LPDISPATCH d) { ILine(d).GetX1(); }},
    {"ILine", "X2", [](LPDISPATCH d) { ILine(d).GetX2(); }},
    {"ILine", "Y1", [](LPDISPATCH d) { ILine(d).GetY1(); }},
    {"ILine", "Y2", [](LPDISPATCH d) { ILine(d).GetY2(); }},
    {"IShape", "Angle", [](LPDISPATCH d) { IShape(d).GetAngle(); }},
    {"IShape", "BackColor", [](LPDISPATCH d) { IShape(d).GetBackColor(); }},
    {"IShape", "BackStyle", [](LPDISPATCH d) { IShape(d).GetBackStyle(); }},
    {"IShape", "BorderColor", [](LPDISPATCH d) { IShape(d).GetBorderColor(); }},
    {"IShape", "BorderStyle", [](LPDISPATCH d) { IShape(d).GetBorderStyle(); }},
    {"IShape", "BorderWidth", [](LPDISPATCH d) { IShape(d).GetBorderWidth(); }},
    {"IShape", "DrawMode", [](LPDISPATCH d) { IShape(d).GetDrawMode(); }},
    {"IShape", "FillColor", [](LPDISPATCH d) { IShape(d).GetFillColor(); }},
    {"IShape", "FillStyle", [](LPDISPATCH d) { IShape(d).GetFillStyle(); }},
    {"IShape", "Height", [](LPDISPATCH d) { IShape(d).GetHeight(); }},
    {"IShape", "Left", [](LPDISPATCH d) { IShape(d).GetLeft(); }},
    {"IShape", "Shape", [](LPDISPATCH d) { IShape(d).GetShape(); }},
    {"IShape", "Top", [](LPDISPATCH d) { IShape(d).GetTop(); }},
    {"IShape", "Width", [](LPDISPATCH d) { IShape(d).GetWidth(); }},
};

COleVariant DefaultResult(uint16_t result)
{
    switch (result) {
    case vt::I2: return MakeI2(0);
    case vt::I4: return MakeI4(0);
    case vt::R4: return MakeR4(0);
    case vt::R8: return MakeR8(0);
    case vt::BOOL: return MakeBool(VARIANT_FALSE);
    case vt::BSTR: return MakeText("");
    default: return COleVariant(); // no result, no object, an empty variant
    }
}

VARTYPE SentType(uint16_t param)
{
    const uint16_t base = param & ~vt::ByRef;
    const VARTYPE sent = base == vt::Text ? static_cast<VARTYPE>(VT_BSTR) : static_cast<VARTYPE>(base);
    if ((param & vt::ByRef) == 0)
        return sent;
    return static_cast<VARTYPE>(sent | VT_BYREF);
}

// One wrapper's call against a fresh object.
void CheckWrapper(const Wrapper& wrapper)
{
    const HostInterface* iface = FindHostInterface(wrapper.iface);
    ASSERT_NE(iface, nullptr);
    const HostMember* row = FindHostMember(*iface, wrapper.member);
    ASSERT_NE(row, nullptr);

    auto object = FakeDispatch::Create();
    object->OnAnyCall(Answer(DefaultResult(row->result)));
    object->AddRef();
    ASSERT_NO_THROW(wrapper.call(object->AsDispatch()));

    ASSERT_EQ(object->CallCount(), 1u);
    const auto& call = object->Calls()[0];
    EXPECT_EQ(call.dispid, row->dispid);
    EXPECT_EQ(call.flags, row->kind == MemberKind::Method ? DISPATCH_METHOD : DISPATCH_PROPERTYGET);
    std::vector<VARTYPE> expected;
    for (int i = 0; i < row->paramCount; ++i)
        expected.push_back(SentType(row->params[i]));
    EXPECT_EQ(call.argTypes, expected);
    EXPECT_EQ(object->Refs(), 1u) << "the proxy released its reference";
}

TEST(EveryWrapper, MakesExactlyTheCallOfItsRow)
{
    for (const Wrapper& wrapper : kWrappers) {
        SCOPED_TRACE(std::string(wrapper.iface) + "." + wrapper.member);
        CheckWrapper(wrapper);
    }
}

TEST(EveryWrapper, EveryTableRowHasItsWrapper)
{
    std::set<std::pair<std::string, std::string>> wrapped;
    for (const Wrapper& wrapper : kWrappers)
        wrapped.insert({wrapper.iface, wrapper.member});
    for (const HostInterface& iface : HostInterfaces()) {
        if (std::string(iface.name) == "IFont")
            continue; // read through the font's own interface (HostFont.h)
        for (const HostMember& row : iface.members)
            EXPECT_TRUE(wrapped.count({iface.name, row.name})) << iface.name << "." << row.name;
    }
}

} // namespace
} // namespace host::test
