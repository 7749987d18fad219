#pragma once
// The typed proxies over the host's automation interfaces: one class per interface, one wrapper
// per member of its member table. A property get `X` is the wrapper GetX(), a method `X` the
// wrapper X(...). Each wrapper makes exactly the call of its table row (see HostProxy.h for the
// conversions, the by-reference outputs and the failures). Object results are new proxies of the
// row's interface, collections are CHostCollection<item proxy>, VARIANT results are owning
// COleVariant values (read them with HostArrays.h or HostFont.h).
#include "KtHxmExport/host/HostProxy.h"

#include <string>

class IKelto;
class IProject;
class IBuilding;
class IStory;
class ITerrain;
class IDwelling;
class IObject3D;
class IObjectConstructor;
class IMaterial;
class ITexture;
class ICeiling;
class IAutoCeilingOpening;
class IChimney;
class IRoom;
class IPolygon2D;
class IPoint2D;
class IPoly2DWithHoles;
class IWall;
class IWallSegment;
class IContur;
class ILambdaH;
class IVirtualWall;
class ISupport;
class IUnterUeberZug;
class IWallLayer;
class IDoor;
class IWindow;
class IWindowConstruction;
class IHole;
class IRoof;
class IRoofWindow;
class IGaube;
class IRoofConstruction;
class IRoofArea;
class IStairCase;
class IPlatform;
class IPolygonWendelConstruction;
class ICut;
class IDimension;
class ILabeling;
class ILabel;
class ILine;
class IShape;

// The host application object, created from the ProgID "Kelto.Application.1".
class IKelto : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IKelto";

    LONG GetAvailableWindows(); // 7 get
    LONG GetState(); // 8 get
    LONG GetMode(); // 9 get
    BOOL GetAllFloorsVisible(); // 10 get
    LONG GetConstructedWindows(); // 11 get
    IProject GetActiveProject(); // 15 get
    LONG GetAvailableDoors(); // 16 get
    LONG GetAvailableStaircases(); // 17 get
    CHostCollection<IBuilding> GetBuildings(); // 21 get
    CHostCollection<ITerrain> GetTerrains(); // 22 get
    CHostCollection<IDimension> GetDimensions(); // 24 get
    CHostCollection<ILabeling> GetLabelings(); // 25 get
    ITerrain GetTerrain(); // 26 get
    LONG GetMultiUserMode(); // 27 get
    CHostCollection<IObjectConstructor> GetObjectConstructors(); // 31 get
    std::string GetKeltoDirectory(); // 32 get
    CHostCollection<ICut> GetCuts(); // 34 get
    void Logoff(); // 35 method
    BOOL RegisterClient(LONG reserved, const char* applicationName); // 39 method
    LONG GetAvailableRoofWindows(); // 131 get
    LONG GetConstructedRoofWindows(); // 132 get
    LONG GetAvailableWalls(); // 134 get
    LONG GetAvailableChimneys(); // 135 get
    LONG GetAvailableSupports(); // 137 get
    std::string WindowTypeName(LONG type); // 139 method
    std::string DoorTypeName(LONG type); // 140 method
    LONG GetAvailableGauben(); // 144 get
    std::string GetProgramName(); // 148 get
    LONG GetProgramVersion(); // 149 get
    LONG GetProgramTypeID(); // 150 get
    LONG GetProgramProperties(); // 151 get
    LONG AvailablePfostenObjects(); // 171 method
    LONG AvailableExternalViews(); // 184 method
    LONG ActiveExternalViews(); // 185 method
    CHostCollection<IDwelling> Dwellings(); // 235 method
    COleVariant GeodeticPoints(); // 302 method
    BOOL RegisterClientEx(LONG reserved, const char* applicationName, const char* clientId); // 303 method
};

// The project open in the host (IKelto.ActiveProject).
class IProject : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IProject";

    LONG GetBackColorNight(); // 2 get
    LONG GetBackColorDay(); // 3 get
    SHORT GetUnit(); // 4 get
    SHORT GetScale(); // 5 get
    SHORT GetPaperSize(); // 6 get
    SHORT GetPaperSizePrinter(); // 7 get
    std::string GetPaperSizeName(); // 8 get
    float GetPaperWidth(); // 9 get
    float GetPaperHeight(); // 10 get
    std::string GetName(); // 11 get
    std::string GetShortName(); // 12 get
    float GetOriginX(); // 13 get
    float GetOriginY(); // 14 get
    float GetOriginZ(); // 15 get
    float GetWorldRotation(); // 16 get
    float GetSheetCenterX(); // 17 get
    float GetSheetCenterY(); // 18 get
};

// A building of the project.
class IBuilding : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IBuilding";

    CHostCollection<IStory> GetStories(); // 2 get
    float GetVolume(); // 3 get
    float GetArea(); // 4 get
    std::string GetName(); // 5 get
    std::string GetRemark(); // 6 get
    float GetRotation(); // 7 get
    LONG GetID(); // 8 get
    COleVariant Objects(); // 16 method
};

// A story of a building.
class IStory : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IStory";

    IBuilding GetBuilding(); // 2 get
    CHostCollection<IWall> GetWalls(); // 3 get
    CHostCollection<IRoom> GetRooms(); // 4 get
    CHostCollection<IContur> GetConturs(); // 5 get
    float GetBruttoGeschossflaeche(); // 6 get
    std::string GetBruttoGeschossflaechenformel(); // 7 get
    float GetBruttoRauminhalt(); // 8 get
    std::string GetBruttoRaumsinhaltsFormel(); // 9 get
    CHostCollection<ISupport> GetSupports(); // 10 get
    CHostCollection<IChimney> GetChimneys(); // 11 get
    CHostCollection<IRoof> GetRoofs(); // 12 get
    CHostCollection<ICeiling> GetCeilings(); // 13 get
    CHostCollection<IAutoCeilingOpening> GetCeilingOpenings(); // 14 get
    CHostCollection<IStairCase> GetStairCases(); // 15 get
    float GetBaseHeight(); // 16 get
    float GetDistanceStoryBelow(); // 17 get
    float GetLichteHoehe(); // 18 get
    float GetUnterbau(); // 19 get
    float GetRohdecke(); // 20 get
    float GetFussbodenDicke(); // 21 get
    float GetPlasterThickness(); // 22 get
    std::string GetPlasterName(); // 23 get
    std::string GetName(); // 24 get
    std::string GetRemark(); // 25 get
    LONG GetID(); // 26 get
    CHostCollection<IUnterUeberZug> GetUnterUeberZuege(); // 28 get
    CHostCollection<CHostProxy> GetDrawingObjects(); // 29 get
    CHostCollection<IVirtualWall> GetVirtualWalls(); // 47 get
    LONG Type(); // 51 method
    COleVariant Objects(); // 53 method
    CHostCollection<IPlatform> Platforms(); // 55 method
};

// A terrain area: the project's terrain, the terrains of the project and their sub-terrains.
class ITerrain : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "ITerrain";

    float GetFacetteLenght(); // 2 get
    float GetHeight(); // 3 get
    ITexture GetTexture(); // 4 get
    LONG GetDiffuseColor(); // 5 get
    LONG GetSpecularColor(); // 6 get
    BOOL GetTransparent(); // 7 get
    LONG GetFlags(); // 8 get
    float GetTransparency(); // 9 get
    float GetHighlightExponent(); // 10 get
    float GetAmbientCoefficient(); // 11 get
    float GetDiffuseCoefficient(); // 12 get
    float GetSpecularCoefficient(); // 13 get
    LONG GetType(); // 15 get
    std::string GetName(); // 16 get
    std::string GetRemark(); // 17 get
    float GetUmfang(); // 19 get
    std::string GetUmfangsformel(); // 20 get
    float GetArea(); // 21 get
    std::string GetAreaFormula(); // 22 get
    CHostCollection<ITerrain> GetSubTerrains(); // 24 get
    LONG GetID(); // 25 get
    // 27 method
    void GetTransformation(float& trX1,
                           float& trY1,
                           float& trZ1,
                           float& trX2,
                           float& trY2,
                           float& trZ2,
                           float& trX3,
                           float& trY3,
                           float& trZ3);
    CHostCollection<IPoint2D> Polygon(); // 31 method
    void GetBorder(LONG& style, LONG& color); // 33 method
};

// A dwelling (a flat) of the project.
class IDwelling : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IDwelling";

    std::string GetName(); // 1 get
    std::string GetRemark(); // 2 get
    BOOL GetNotAssigned(); // 3 get
    CHostCollection<IRoom> GetRooms(); // 4 get
    CHostCollection<IStory> GetStories(); // 5 get
    CHostCollection<IBuilding> GetBuildings(); // 6 get
};

// A 3D object placed in the project.
class IObject3D : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IObject3D";

    LONG GetFlags(); // 1 get
    LONG GetID(); // 2 get
    BOOL GetRoomObject(); // 4 get
    IObject3D GetParentObject(); // 5 get
    BOOL GetGroup(); // 6 get
    std::string GetName(); // 7 get
    CHostCollection<IObject3D> GetSubObjects(); // 8 get
    IObjectConstructor GetObjectConstructor(); // 9 get
    BOOL GetLampenBeiNachtAn(); // 10 get
    BOOL GetLampenSindAn(); // 11 get
    BOOL GetDarfVerzerren(); // 12 get
    BOOL GetSollFallen(); // 13 get
    BOOL GetLokalAnTerrainAnpassen(); // 14 get
    BOOL GetKeineSchatten(); // 15 get
    LONG GetLichtFarbe(); // 16 get
    float GetLichtEinfluss(); // 17 get
    float GetLichtIntensitaet(); // 18 get
    BOOL GetLichtMachtSchatten(); // 19 get
    CHostCollection<ITexture> Textures(); // 22 method
    BOOL ModelToWorldTransformation(COleVariant& matrix); // 25 method
    // 26 method
    BOOL BoundingBox(float& minX,
                     float& minY,
                     float& minZ,
                     float& maxX,
                     float& maxY,
                     float& maxZ);
    BOOL ModelToGroupTransformation(COleVariant& matrix); // 27 method
    void Extend(BOOL flag, float& dx, float& dy, float& dz); // 30 method
    BOOL IsInternalObject(); // 31 method
    LONG ExtendedFlags(); // 36 method
    std::string GUID(); // 39 method
    BOOL IsSelected(); // 41 method
    IRoom Room(LONG which); // 45 method
    IStory Story(); // 46 method
    IBuilding Building(); // 47 method
    BOOL IsQ3XObject(); // 48 method
    BOOL NotRepublishable(); // 49 method
    CHostCollection<IMaterial> Materials(); // 51 method
};

// The definition of a kind of 3D object with its object file.
class IObjectConstructor : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IObjectConstructor";

    std::string GetFileName(); // 1 get
    std::string GetRelativeFileName(); // 2 get
    LONG GetDuration(); // 3 get
    CHostCollection<IObject3D> GetObjects(); // 4 get
    LONG GetID(); // 5 get
    CHostCollection<ITexture> Textures(); // 14 method
    LONG Properties(); // 19 method
    CHostCollection<IMaterial> Materials(); // 26 method
};

// A material of a 3D object.
class IMaterial : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IMaterial";

    LONG GetDiffuseColor(); // 1 get
    LONG GetSpecularColor(); // 2 get
    BOOL GetTransparent(); // 3 get
    float GetTranparency(); // 4 get
    float GetHighlightExponent(); // 5 get
    float GetAmbientCoefficient(); // 6 get
    float GetDiffuseCoefficient(); // 7 get
    float GetSpecularCoefficient(); // 8 get
    LONG GetFlags(); // 9 get
};

// A texture.
class ITexture : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "ITexture";

    BOOL GetUseTexture(); // 2 get
    BOOL GetMixColorAndTexture(); // 3 get
    LONG GetColor(); // 4 get
    float GetxRaport(); // 5 get
    float GetyRaport(); // 6 get
    float GetAngle(); // 7 get
    float GetWidth(); // 8 get
    float GetHeight(); // 9 get
    BOOL GetUseOriginalSize(); // 10 get
    std::string GetName(); // 11 get
};

// A ceiling of a story.
class ICeiling : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "ICeiling";

    ITexture GetLowerSurfaceTexture(); // 2 get
    ITexture GetUpperSurfaceTexture(); // 3 get
    ITexture GetEdgeTexture(); // 4 get
    IPolygon2D GetPolygon(); // 5 get
    LONG GetID(); // 6 get
    CHostCollection<IAutoCeilingOpening> GetOpenings(); // 9 get
};

// An opening in a ceiling.
class IAutoCeilingOpening : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IAutoCeilingOpening";

    IPolygon2D GetPolygon(); // 2 get
    LONG GetID(); // 3 get
};

// A chimney of a story.
class IChimney : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IChimney";

    LONG GetType(); // 2 get
    float GetThickness(); // 3 get
    float GetWidth(); // 4 get
    float GetHeight(); // 5 get
    float GetAngle(); // 6 get
    BOOL GetToCeiling(); // 7 get
    ITexture GetTexture(); // 8 get
    IStory GetStory(); // 9 get
    std::string GetRemark(); // 11 get
    LONG GetID(); // 12 get
    BOOL GetPosition(float& x, float& y); // 15 method
};

// A room of a story.
class IRoom : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IRoom";

    std::string GetName(); // 1 get
    LONG GetFlags(); // 3 get
    COleVariant GetFont(); // 4 get
    LONG GetAngle(); // 5 get
    IStory GetStory(); // 6 get
    CHostCollection<IContur> GetConturs(); // 7 get
    float GetNettoGrundflaeche(); // 8 get
    std::string GetNettoGrundflaechenformel(); // 9 get
    float GetNettoDeckenflaeche(); // 10 get
    std::string GetNettoDeckenflaechenFormel(); // 11 get
    float GetVolumen(); // 12 get
    std::string GetVolumenFormel(); // 13 get
    float GetBodenflaeche(); // 14 get
    std::string GetBodenflaechenFormel(); // 15 get
    float GetDeckenflaeche(); // 16 get
    std::string GetDeckenflaechenFormel(); // 17 get
    CHostCollection<ISupport> GetSupports(); // 18 get
    std::string GetRemark(); // 20 get
    std::string GetOrdnungszahl(); // 21 get
    std::string GetNutzflachenart(); // 22 get
    SHORT GetUmschliessungsart(); // 23 get
    float GetPlasterThickness(); // 24 get
    std::string GetPlasterName(); // 25 get
    LONG GetID(); // 26 get
    ITexture GetFloorTexture(); // 30 get
    ITexture GetCeilingTexture(); // 31 get
    CHostCollection<IRoofArea> GetRoofAreas(); // 32 get
    void GetHatch(LONG& style, LONG& color); // 34 method
    COleVariant Objects(); // 35 method
    float IIBvArea(); // 36 method
    std::string IIBvAreaFormula(); // 37 method
    LONG Nutzungsart(); // 38 method
    float GetDIN277NGFLEQ150(); // 43 get
    std::string GetDIN277NGFLEQ150FORMEL(); // 44 get
};

// A 2D polygon.
class IPolygon2D : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IPolygon2D";

    LONG GetBackColor(); // 18 get
    SHORT GetBackStyle(); // 19 get
    LONG GetBorderColor(); // 20 get
    SHORT GetBorderStyle(); // 21 get
    float GetBorderWidth(); // 22 get
    BOOL GetClosed(); // 23 get
    SHORT GetDrawMode(); // 24 get
    LONG GetFillColor(); // 25 get
    SHORT GetFillStyle(); // 26 get
    CHostCollection<IPoint2D> GetPoints(); // 27 get
};

// A point of a point collection.
class IPoint2D : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IPoint2D";

    float Getx(); // 1 get
    float Gety(); // 2 get
};

// A polygon with holes (items of IPlatform.GetPolygonsWithHoles).
class IPoly2DWithHoles : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IPoly2DWithHoles";

    CHostCollection<IPoint2D> Hole(LONG index); // 0 method
    CHostCollection<IPoint2D> GetOuterContour(); // 1 get
    LONG GetNumberOfHoles(); // 2 get
};

// A wall of a story.
class IWall : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IWall";

    LONG GetType(); // 2 get
    float GetThickness(); // 3 get
    CHostCollection<IWallSegment> GetWallSegments(); // 4 get
    CHostCollection<IWindow> GetWindows(); // 5 get
    CHostCollection<IDoor> GetDoors(); // 6 get
    IStory GetStory(); // 7 get
    CHostCollection<IHole> GetHoles(); // 8 get
    ITexture GetTexture(); // 9 get
    LONG GetID(); // 10 get
    float GetAverageArea(); // 12 get
    float GetAverageLenght(); // 13 get
    std::string GetAverageAreaFormula(); // 14 get
    BOOL GetPosition(float& x1, float& y1, float& x2, float& y2); // 18 method
    IVirtualWall GetVirtualWall(); // 20 get
    LONG LineColor(); // 23 method
    void GetHatch(LONG& style, LONG& color); // 34 method
    CHostCollection<IWallLayer> GetWallLayers(); // 36 get
    LONG GetLayerInfo(std::string& templateName); // 37 method
};

// One side segment of a wall.
class IWallSegment : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IWallSegment";

    LONG GetWallSide(); // 1 get
    IWall GetWall(); // 2 get
    IRoom GetRoom(); // 3 get
    IContur GetContur(); // 4 get
    float GetzTop(); // 7 get
    float GetzBottom(); // 8 get
    LONG GetVisMode(); // 9 get
    float GetArea(); // 10 get
    std::string GetAreaFormula(); // 11 get
    ITexture GetWallTexture(); // 13 get
    BOOL GetVisible(); // 14 get
    BOOL GetMaterialFromBelow(); // 15 get
    CHostCollection<ILambdaH> GetLambdaValues(); // 16 get
    LONG GetID(); // 18 get
    BOOL GetPosition(float& x1, float& y1, float& x2, float& y2); // 20 method
    LONG LineColor(); // 23 method
    BOOL IsOutSide(); // 25 method
};

// A closed contour of wall segments in a story.
class IContur : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IContur";

    IRoom GetRoom(); // 1 get
    BOOL GetInner(); // 2 get
    CHostCollection<IWallSegment> GetWallSegments(); // 3 get
};

// One lambda value and height of a wall segment.
class ILambdaH : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "ILambdaH";

    float GetLambda(); // 1 get
    float GetHeight(); // 2 get
};

// A virtual wall of a story (a dividing line without body).
class IVirtualWall : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IVirtualWall";

    BOOL GetWithHoles(); // 1 get
    float GetThickness(); // 2 get
    LONG GetStyle(); // 3 get
    LONG GetColor(); // 4 get
    IStory GetStory(); // 5 get
    IWall GetWall(); // 6 get
    LONG GetID(); // 7 get
    BOOL GetPosition(float& x1, float& y1, float& x2, float& y2); // 10 method
};

// A support (column) of a story.
class ISupport : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "ISupport";

    LONG GetType(); // 2 get
    float GetThickness(); // 3 get
    float GetWidth(); // 4 get
    float GetHeight(); // 5 get
    float GetAngle(); // 6 get
    BOOL GetToCeiling(); // 7 get
    ITexture GetTexture(); // 8 get
    IStory GetStory(); // 9 get
    std::string GetRemark(); // 11 get
    LONG GetID(); // 12 get
    BOOL GetPosition(float& x, float& y); // 15 method
};

// A downstand or upstand beam of a story.
class IUnterUeberZug : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IUnterUeberZug";

    BOOL GetUeberzug(); // 1 get
    float GetHeight(); // 2 get
    float GetThickness(); // 3 get
    float GetLenght(); // 4 get
    LONG GetSchraffur(); // 5 get
    LONG GetSchraffurFarbe(); // 6 get
    IStory GetStory(); // 7 get
    ITexture GetDeckelTexture(); // 8 get
    ITexture GetSeg1LinienTextur(); // 9 get
    LONG GetSeg1LinienFarbe(); // 10 get
    LONG GetSeg1LinienWert(); // 11 get
    ITexture GetSeg2LinienTextur(); // 12 get
    LONG GetSeg2LinienFarbe(); // 13 get
    LONG GetSeg2LinienWert(); // 14 get
    ITexture GetSeg3LinienTextur(); // 15 get
    LONG GetSeg3LinienFarbe(); // 16 get
    LONG GetSeg3LinienWert(); // 17 get
    ITexture GetSeg4LinienTextur(); // 18 get
    LONG GetSeg4LinienFarbe(); // 19 get
    LONG GetSeg4LinienWert(); // 20 get
    LONG GetID(); // 22 get
    // 24 method
    BOOL GetPosition(float& x1,
                     float& y1,
                     float& x2,
                     float& y2,
                     float& x3,
                     float& y3,
                     float& x4,
                     float& y4);
};

// One layer of a layered wall (hosts of version 8.0 and later).
class IWallLayer : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IWallLayer";

    std::string GetName(); // 1 get
    float GetThickness(); // 2 get
    BOOL GetSupporting(); // 3 get
    std::string GetHatchID(); // 4 get
    LONG GetHatchcolor(); // 5 get
    LONG GetMaterial(); // 6 get
};

// A door in a wall.
class IDoor : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IDoor";

    LONG GetType(); // 2 get
    ITexture GetFrameTexture(); // 3 get
    ITexture GetLeftWingTexture(); // 4 get
    ITexture GetRightWingTexture(); // 5 get
    LONG GetLeftWingType(); // 6 get
    LONG GetRightWingType(); // 7 get
    float GetLeftWingAngle(); // 8 get
    float GetRightWingAngle(); // 9 get
    float GetWidth(); // 10 get
    float GetHeight(); // 11 get
    BOOL GetOpenInwards(); // 12 get
    BOOL GetHungLeft(); // 13 get
    IWall GetWall(); // 14 get
    IWallSegment GetLeftSegment(); // 15 get
    IWallSegment GetRightSegment(); // 16 get
    std::string GetRemark(); // 18 get
    float GetArea(); // 19 get
    std::string GetAreaFormula(); // 20 get
    LONG GetID(); // 21 get
    BOOL GetPosition(float& x, float& y); // 24 method
    // 25 method
    BOOL GetPolygons(CHostCollection<IPoint2D>& leftPolygon,
                     CHostCollection<IPoint2D>& rightPolygon,
                     float& leftDepth,
                     float& rightDepth);
    float BaseHeight(); // 27 method
    // 29 method
    BOOL GetExtendedData(BOOL& isExtended,
                         LONG& extType,
                         LONG& extSubType,
                         std::string& typeName,
                         std::string& blattName1,
                         std::string& blattName2,
                         std::string& fileName,
                         std::string& blattFileName1,
                         std::string& blattFileName2);
};

// A window in a wall, with the members that give its macro text.
class IWindow : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IWindow";

    LONG GetType(); // 2 get
    float GetWidth(); // 3 get
    float GetHeight(); // 4 get
    float GetParapetHeight(); // 5 get
    BOOL GetOpensInwards(); // 6 get
    BOOL GetLeftHung(); // 7 get
    IWall GetWall(); // 8 get
    IWallSegment GetLeftSegment(); // 9 get
    IWallSegment GetRightSegment(); // 10 get
    std::string GetRemark(); // 12 get
    float GetArea(); // 13 get
    std::string GetAreaFormula(); // 14 get
    LONG GetID(); // 15 get
    BOOL GetPosition(float& x, float& y); // 18 method
    // 20 method
    BOOL GetPolygons(CHostCollection<IPoint2D>& leftPolygon,
                     CHostCollection<IPoint2D>& rightPolygon,
                     float& leftDepth,
                     float& rightDepth);
    LONG GetTextureCount(); // 21 get
    std::string TextureName(LONG index); // 23 method
    IWindowConstruction Construction(); // 24 method
    BOOL MacroWindow(); // 25 method
    COleVariant MacroText(); // 26 method
    BOOL BasementWindow(); // 27 method
    std::string FileName(); // 28 method
    std::string LogName(); // 29 method
    std::string ChuteFileName(); // 30 method
    std::string ChuteLogName(); // 31 method
    BOOL GetOrientation(BOOL& leftRight, BOOL& insideOut); // 32 method
};

// The construction data of a window or roof window.
class IWindowConstruction : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IWindowConstruction";

    double GetBreite(); // 1 get
    double GetHoehe(); // 2 get
    double GetHoeheLinks(); // 3 get
    double GetHoeheRechts(); // 4 get
    double GetStichOben(); // 5 get
    double GetStichUnten(); // 6 get
    double GetBruestungshoehe(); // 7 get
    double GetHoeheOberlicht(); // 8 get
    double GetHoeheBruestungsElement(); // 9 get
    double GetRahmenDicke(); // 10 get
    double GetRahmenBreite(); // 11 get
    double GetRiegelBreite(); // 12 get
    double GetRiegelBreiteUnten(); // 13 get
    double GetPfostenBreite(); // 14 get
    double GetAnschlagTiefe(); // 15 get
    double GetAnschlagLinks(); // 16 get
    double GetAnschlagRechts(); // 17 get
    double GetAnschlagUnten(); // 18 get
    double GetAnschlagOben(); // 19 get
    double GetOberlichtSprossenBreite(); // 20 get
    double GetOberLichtSprossenDicke(); // 21 get
    double GetBasisSprossenBreite(); // 22 get
    double GetBasisSprossenDicke(); // 23 get
    double GetBruestungsElementSprossenBreite(); // 24 get
    double GetBruestungsElementSprossenDicke(); // 25 get
    double GetPfostenErsterAbstand(); // 26 get
    double GetPfostenAbstand(); // 27 get
    double GetRiegelAbstand(); // 29 get
    LONG GetAnzahlPfosten(); // 30 get
    LONG GetAnzahlRiegel(); // 31 get
    LONG GetAnzahlSprossenHorizontalOberlicht(); // 32 get
    LONG GetAnzahlSprossenVertikalOberlicht(); // 33 get
    LONG GetAnzahlSprossenHorizontalBasis(); // 34 get
    LONG GetAnzahlSprossenVertikalBasis(); // 35 get
    LONG GetAnzahlSprossenHorizontalBruestungsElement(); // 36 get
    LONG GetAnzahlSprossenVertikalBruestungsElement(); // 37 get
    LONG GetAnschlagTyp(); // 38 get
    LONG GetOberlichtTyp(); // 39 get
    BOOL GetLinksAngeschlagen(); // 40 get
    BOOL GetNachInnenOeffnend(); // 41 get
    BOOL GetMitGehrungLinks(); // 42 get
    BOOL GetMitGehrungRechts(); // 43 get
    BOOL GetMitFensterBank(); // 44 get
    BOOL GetNurOeffnungErzeugen(); // 45 get
    BOOL GetRiegelSymmetrisch(); // 46 get
    BOOL GetPfostenSymmetrisch(); // 47 get
    BOOL GetMitOberlicht(); // 48 get
    BOOL GetMitBruestungsElement(); // 49 get
    BOOL GetBruestungsElementAusgefuellt(); // 50 get
    BOOL GetUpdateEnable(); // 51 get
};

// An opening (hole) in a wall.
class IHole : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IHole";

    IPolygon2D GetPolygon(); // 2 get
    ITexture GetTexture(); // 3 get
    BOOL GetLeftToTop(); // 4 get
    BOOL GetRightToTop(); // 5 get
    float GetWidth(); // 6 get
    float GetLeftBase(); // 7 get
    float GetLeftHeight(); // 8 get
    float GetRightBase(); // 9 get
    float GetRightHeight(); // 10 get
    float GetLeftAngle(); // 11 get
    float GetRightAngle(); // 12 get
    LONG GetID(); // 13 get
    // 17 method
    BOOL GetPolygons(CHostCollection<IPoint2D>& leftPolygon,
                     CHostCollection<IPoint2D>& rightPolygon,
                     float& leftDepth,
                     float& rightDepth);
    BOOL GetPosition(float& x, float& y); // 18 method
    IWallSegment LeftSegment(); // 19 method
    IWallSegment RightSegment(); // 20 method
};

// A roof of a story.
class IRoof : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IRoof";

    IStory GetStory(); // 2 get
    CHostCollection<IRoofWindow> GetRoofWindows(); // 3 get
    IPolygon2D GetPolygon(); // 4 get
    LONG GetID(); // 5 get
    double GetFlaecheDerEindeckung(); // 6 get
    double GetDachSummeTraufLaenge(); // 7 get
    double GetDachSummOrtgangLaenge(); // 8 get
    double GetDachSummeFirstLaenge(); // 9 get
    double GetDachSummePultdachFirstLaenge(); // 10 get
    double GetDachSummeGratLaenge(); // 11 get
    double GetDachSummeKehlenLaenge(); // 12 get
    double GetDachSummeFlaeche(); // 13 get
    double GetGaubenSummeTarufLaenge(); // 14 get
    double GetGaubenSummeOrtgangLaenge(); // 15 get
    double GetGaubenSummeFirstLaenge(); // 16 get
    double GetGaubenSummePultdachFirstLaenge(); // 17 get
    double GetGaubenSummeGratLaenge(); // 18 get
    double GetGaubenSummeKehlenLaenge(); // 19 get
    double GetGaubenSummeFlaeche(); // 20 get
    double GetTotalSummeTraufLaenge(); // 21 get
    double GetTotalSummePultDachLaenge(); // 22 get
    double GetTotalSummeFirstLaenge(); // 23 get
    double GetTotalSummePultdachFirstLaenge(); // 24 get
    double GetTotalSummeGratLaenge(); // 25 get
    double GetTotalSummeKehlenLaenge(); // 26 get
    CHostCollection<IGaube> GetGauben(); // 32 get
    IRoofConstruction GetConstruction(); // 33 get
    LONG GetTextureCount(); // 36 get
    std::string TextureName(LONG index); // 38 method
    BOOL BeyondAllBuildings(); // 40 method
};

// A window in a roof.
class IRoofWindow : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IRoofWindow";

    LONG GetType(); // 1 get
    float GetWidth(); // 2 get
    float GetHeight(); // 3 get
    BOOL GetRightHung(); // 4 get
    BOOL GetOpensInWards(); // 5 get
    IRoof GetRoof(); // 6 get
    std::string GetRemark(); // 8 get
    float GetArea(); // 9 get
    std::string GetAreaFormula(); // 10 get
    LONG GetID(); // 12 get
    BOOL GetPosition(float& x, float& y, float& z); // 15 method
    LONG GetTextureCount(); // 16 get
    std::string TextureName(LONG index); // 18 method
    IWindowConstruction Construction(); // 19 method
    BOOL GetOrientation(BOOL& leftRight, BOOL& insideOut); // 21 method
    // 24 method
    BOOL GetOpeningLimits(BOOL& topIsAbs,
                          double& top,
                          BOOL& bottomIsAbs,
                          double& bottom,
                          double& left,
                          double& right);
};

// A dormer of a roof.
class IGaube : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IGaube";

    CHostCollection<IPoint2D> GetVertices(); // 1 get
    LONG GetType(); // 2 get
    IStory GetStory(); // 3 get
    IRoof GetRoof(); // 4 get
    IWall GetFrontWall(); // 5 get
    IWall GetLeftWall(); // 6 get
    IWall GetRightWall(); // 7 get
    LONG GetID(); // 9 get
    LONG GetTextureCount(); // 10 get
    std::string TextureName(LONG index); // 12 method
    double SchnittNeigung(); // 15 method
    double SchnittHoehe(); // 17 method
    double SchnittTraufHoehe(); // 19 method
    double SchnittUeberStand(); // 21 method
    double WandDicke(); // 23 method
    double Breite(); // 25 method
    double BreiteOben(); // 27 method
    double UeberstandLinks(); // 29 method
    double UeberstandRechts(); // 31 method
    double NeigungLinks(); // 33 method
    double NeigungRechts(); // 35 method
    double TraufHoehe(); // 37 method
    double Stich(); // 41 method
    double FluegelBreite(); // 43 method
    BOOL Aufgesetzt(); // 45 method
    BOOL AufgesetzterFluegel(); // 47 method
    BOOL OeffnungsBisDecke(); // 49 method
    BOOL DetailsUebernehmen(); // 51 method
    BOOL MitBlende(); // 53 method
    BOOL GetThickness(double& dickeEindeckung, double& dickeKonstruktion); // 55 method
};

// The construction and geometry of a roof.
class IRoofConstruction : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IRoofConstruction";

    double GetDickeEindeckung(); // 1 get
    double GetDickeKonstruktion(); // 3 get
    double GetDachRinnenDurchmesser(); // 4 get
    BOOL GetEindeckungTransparent(); // 5 get
    BOOL GetDachHorizontalBegrenzen(); // 6 get
    double GetSchnitthoehe(); // 7 get
    BOOL GetMitDachrinne(); // 8 get
    BOOL GetMitTraufDetails(); // 9 get
    LONG GetTraufDetailTyp(); // 10 get
    BOOL GetMitFirstSteinen(); // 11 get
    BOOL GetPfettenKoepfeSichtbar(); // 12 get
    double GetSparrenKopfLaenge(); // 13 get
    double GetSparrenKopfTiefe(); // 14 get
    double GetGesimsHoeheStirn(); // 15 get
    double GetGesimsNeigungStirn(); // 16 get
    BOOL GetMitSparren(); // 17 get
    BOOL GetMitKehlBalken(); // 18 get
    BOOL GetMitGratSparren(); // 19 get
    BOOL GetMitFussPfetten(); // 20 get
    BOOL GetMitFirstPfetten(); // 21 get
    double GetHoeheUKMittelpfetten(); // 22 get
    double GetHoeheUKKehlbalken(); // 23 get
    double GetMaxSparrenAbstand(); // 24 get
    double GetAbstandOrtgangSparren(); // 25 get
    double GetMaxUeberstandEindeckung(); // 26 get
    double GetSparrenBreite(); // 27 get
    double GetSparrenDicke(); // 28 get
    double GetKehlbalkenBreite(); // 29 get
    double GetKehlbalkenDicke(); // 30 get
    double GetGratSparrenBreite(); // 31 get
    double GetGratSparrenDicke(); // 32 get
    double GetFussPfettenBreite(); // 33 get
    double GetFussPfettenDicke(); // 34 get
    double GetMittelPfettenBreite(); // 35 get
    double GetMittelPfettenDicke(); // 36 get
    double GetFirstPfettenBreite(); // 37 get
    double GetFirstPfettenDicke(); // 38 get
    double GetKehlbohlenBreite(); // 39 get
    double GetKehlbohlenDicke(); // 40 get
    BOOL GetSideCount(LONG& count); // 47 method
    BOOL GetSidePoint(LONG side, double& x, double& y); // 48 method
    BOOL GetSideOverhang(LONG side, double& overhang); // 49 method
    BOOL GetKinkCount(LONG side, LONG& count); // 50 method
    BOOL GetKinkSlope(LONG side, LONG kink, double& slope); // 51 method
    BOOL GetKinkHeight(LONG side, LONG kink, double& height); // 52 method
    BOOL GetMitMittelPfetten(); // 54 get
    BOOL GetEdgeEnd(LONG face, LONG edge, float& x, float& y, float& z); // 55 method
    LONG AnzahlFlaechen(); // 56 method
    LONG FlaechenTyp(LONG face); // 57 method
    double FlaechenNeigung(LONG face); // 58 method
    double FlaechenRichtung(LONG face); // 59 method
    LONG FlaechenVater(LONG face); // 60 method
    LONG AnzahlKanten(LONG face); // 61 method
    LONG DachkantenNachbarFlaechenIndex(LONG face, LONG edge); // 64 method
    BOOL GetEdgeStart(LONG face, LONG edge, float& x, float& y, float& z); // 65 method
    LONG PfettenkopfTyp(); // 66 method
    BOOL BeyondAllBuildings(); // 73 method
};

// An area of a roof that a room lies under.
class IRoofArea : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IRoofArea";

    LONG GetID(); // 7 get
};

// A staircase of a story.
class IStairCase : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IStairCase";

    float GetX1(); // 2 get
    float GetY1(); // 3 get
    float GetX2(); // 4 get
    float GetY2(); // 5 get
    float GetX3(); // 6 get
    float GetY3(); // 7 get
    LONG GetType(); // 8 get
    IStory GetStory(); // 9 get
    float GetLaufLaenge(); // 14 get
    float GetLaufbreiteAussen(); // 15 get
    float GetLaufPlattenDicke(); // 16 get
    float GetHoehe(); // 17 get
    float GetAuftrittsBreite(); // 18 get
    float GetSteigung(); // 19 get
    float GetGelaenderLaengeLinks(); // 20 get
    float GetGelaenderLaengeRechts(); // 21 get
    float GetGelaenderHoeheLinks(); // 22 get
    float GetGelaenderHoeheRechts(); // 23 get
    LONG GetTextureCount(); // 24 get
    std::string TextureName(LONG index); // 26 method
    IPolygonWendelConstruction Construction(); // 27 method
    // 29 method
    CHostCollection<IPoint2D> GetFloorPolygon(BOOL flag1,
                                              float value1,
                                              BOOL flag2,
                                              float value2);
    std::string Name(); // 32 method
    BOOL GetLengths(double& left, double& right); // 34 method
    BOOL GetStepLengthSum(LONG reserved, double& sum); // 35 method
};

// A landing of a stair.
class IPlatform : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IPlatform";

    LONG GetBorderColor(); // 1 get
    SHORT GetBorderStyle(); // 2 get
    LONG GetFillColor(); // 3 get
    SHORT GetFillStyle(); // 4 get
    float GetHeight(); // 5 get
    float GetHeightAboveGround(); // 6 get
    LONG GetInclination(); // 7 get
    float GetFaceAngle(); // 8 get
    float GetScaleFactor(); // 9 get
    BOOL GetInclineHoles(); // 10 get
    IStory GetStory(); // 11 get
    CHostCollection<IPoly2DWithHoles> GetPolygonsWithHoles(float tolerance1, float tolerance2); // 15 method
    LONG ID(); // 18 method
};

// The construction data of a polygonal winder stair.
class IPolygonWendelConstruction : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IPolygonWendelConstruction";

    LONG GetBauart(); // 1 get
    LONG GetAchslage(); // 2 get
    float GetLaufBreiteAussen(); // 3 get
    LONG GetAnzahlSteigungen(); // 4 get
    float GetNiveauAmAntritt(); // 5 get
    float GetHoehe(); // 6 get
    float GetWinkelAmAntritt(); // 7 get
    float GetWinkelAmAustritt(); // 8 get
    BOOL GetMitSetzStufen(); // 9 get
    BOOL GetSchrittMassOptimieren(); // 10 get
    float GetLaufLaenge(); // 11 get
    float GetAuftrittsBreite(); // 12 get
    LONG GetGelaendeBauart(); // 15 get
    LONG GetHandlaufQuerschnitt(); // 16 get
    float GetHandlaufDurchmesser(); // 17 get
    float GetHandlaufBreite(); // 18 get
    float GetHandlaufDicke(); // 19 get
    float GetHandlaufHoehe(); // 20 get
    BOOL GetHandlaufMitKnicken(); // 21 get
    float GetMaximaleAuslenkungLinks(); // 22 get
    float GetMaximaleAuslenkungRechts(); // 23 get
    float GetFusslaufBreite(); // 24 get
    float GetFusslaufDicke(); // 25 get
    float GetMittlererFusslaufAbstand(); // 26 get
    LONG GetStabQuerschnitt(); // 27 get
    float GetStabDurchmesser(); // 28 get
    float GetStabBreite(); // 29 get
    float GetStabDicke(); // 30 get
    float GetStabMaximalerAbstand(); // 31 get
    LONG GetPfostenQuerschnitt(); // 32 get
    float GetPfostenBreite(); // 34 get
    float GetPfostenDicke(); // 35 get
    float GetPfostenLaenge(); // 36 get
    std::string GetPfostenObjektName(); // 37 get
    CHostCollection<IPoint2D> Polygon(); // 38 method
};

// A section line.
class ICut : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "ICut";

    LONG GetID(); // 1 get
    IStory GetStory(); // 4 get
    BOOL GetPosition(float& startX, float& startY, float& endX, float& endY); // 5 method
};

// A dimension line.
class IDimension : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IDimension";

    SHORT GetType(); // 2 get
    SHORT GetNachkommastellen(); // 3 get
    float GetDistance(); // 4 get
    BOOL GetArchitektenGerecht(); // 5 get
    IStory GetStory(); // 6 get
    LONG GetID(); // 7 get
    BOOL GetPosition(float& x1, float& y1, float& x2, float& y2); // 10 method
    // 12 method
    void GetDisplayFlags(BOOL& architektengerechtImmerOhneCM,
                         BOOL& ohneMasseinheit,
                         BOOL& mitHoehen);
    LONG ExtendedType(); // 14 method
    void GetPlane(float& normalX, float& normalY, float& distance2Origin); // 16 method
};

// A labeling text.
class ILabeling : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "ILabeling";

    COleVariant GetFont(); // 2 get
    std::string GetText(); // 3 get
    LONG GetColor(); // 4 get
    float GetAngle(); // 5 get
    IStory GetStory(); // 6 get
    LONG GetID(); // 7 get
    BOOL GetPosition(float& x, float& y); // 10 method
};

// A 2D text label of a story.
class ILabel : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "ILabel";

    SHORT GetAlignment(); // 18 get
    float GetAngle(); // 19 get
    BOOL GetAutosize(); // 20 get
    LONG GetBackColor(); // 21 get
    SHORT GetBackStyle(); // 22 get
    SHORT GetBorderStyle(); // 23 get
    std::string GetCaption(); // 24 get
    COleVariant GetFont(); // 25 get
    LONG GetForeColor(); // 26 get
    float GetHeight(); // 27 get
    float GetLeft(); // 28 get
    float GetTop(); // 29 get
    float GetWitdh(); // 30 get
    BOOL GetWordWrap(); // 31 get
};

// A 2D line of a story's plan.
class ILine : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "ILine";

    LONG GetBorderColor(); // 18 get
    SHORT GetBorderStyle(); // 19 get
    float GetBorderWitdh(); // 20 get
    SHORT GetDrawMode(); // 21 get
    float GetX1(); // 22 get
    float GetX2(); // 23 get
    float GetY1(); // 24 get
    float GetY2(); // 25 get
};

// A 2D shape of a story's plan.
class IShape : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IShape";

    float GetAngle(); // 18 get
    LONG GetBackColor(); // 19 get
    SHORT GetBackStyle(); // 20 get
    LONG GetBorderColor(); // 21 get
    SHORT GetBorderStyle(); // 22 get
    float GetBorderWidth(); // 23 get
    SHORT GetDrawMode(); // 24 get
    LONG GetFillColor(); // 25 get
    SHORT GetFillStyle(); // 26 get
    float GetHeight(); // 27 get
    float GetLeft(); // 28 get
    SHORT GetShape(); // 29 get
    float GetTop(); // 30 get
    float GetWidth(); // 31 get
};
