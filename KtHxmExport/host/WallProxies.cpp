// The proxies of walls, wall segments, contours, lambda values, virtual walls, supports, beams and
// wall layers.
#include "KtHxmExport/host/KeltoProxies.h"

// Forwards queries about walls and their parts, supports and beams to the host. Each method makes
// one host::Call, with the row chosen by interface and member name and the result type chosen by
// the template argument. Navigation runs in both directions: a wall leads to its segments and
// virtual wall, and both of those lead back to a wall; a segment leads to a contour, which again
// lists segments. A walker that follows links both ways therefore needs its own stopping rule.
// Coordinates return through wrapped references, while yes/no results use host::AsBool.
LONG IWall::GetType()
{
    return host::Call<LONG>(*this, host::Row<"IWall", "Type">());
}

float IWall::GetThickness()
{
    return host::Call<float>(*this, host::Row<"IWall", "Thickness">());
}

// The elements are IWallSegment proxies whose GetWall() leads back to an IWall. When descending
// from a wall, keep that wall at hand instead of asking each segment for it, which would cost a
// call per segment.
CHostCollection<IWallSegment> IWall::GetWallSegments()
{
    return host::Call<CHostCollection<IWallSegment>>(*this, host::Row<"IWall", "WallSegments">());
}

CHostCollection<IWindow> IWall::GetWindows()
{
    return host::Call<CHostCollection<IWindow>>(*this, host::Row<"IWall", "Windows">());
}

CHostCollection<IDoor> IWall::GetDoors()
{
    return host::Call<CHostCollection<IDoor>>(*this, host::Row<"IWall", "Doors">());
}

IStory IWall::GetStory()
{
    return host::Call<IStory>(*this, host::Row<"IWall", "Story">());
}

CHostCollection<IHole> IWall::GetHoles()
{
    return host::Call<CHostCollection<IHole>>(*this, host::Row<"IWall", "Holes">());
}

ITexture IWall::GetTexture()
{
    return host::Call<ITexture>(*this, host::Row<"IWall", "Texture">());
}

LONG IWall::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IWall", "ID">());
}

float IWall::GetAverageArea()
{
    return host::Call<float>(*this, host::Row<"IWall", "AverageArea">());
}

// The string "AverageLenght" is a lookup key, so its spelling has to agree with the name in the
// member's row. Changing it in one place only would break the match; IUnterUeberZug has a similar
// key in "Lenght".
float IWall::GetAverageLenght()
{
    return host::Call<float>(*this, host::Row<"IWall", "AverageLenght">());
}

// The formula is text and is fetched separately from the number that GetAverageArea() returns.
// Nothing here evaluates the text or compares it with that number.
std::string IWall::GetAverageAreaFormula()
{
    return host::Call<std::string>(*this, host::Row<"IWall", "AverageAreaFormula">());
}

// Returns two points as x/y pairs in one call. The four references share one type, so exchanging
// any two of them compiles and silently mixes up the coordinates. The BOOL result is separate from
// the values; the ICut and IDimension tables write their coordinates only when it is non-zero.
BOOL IWall::GetPosition(float& x1, float& y1, float& x2, float& y2)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IWall", "GetPosition">(),
        host::OutR4(x1),
        host::OutR4(y1),
        host::OutR4(x2),
        host::OutR4(y2));
}

IVirtualWall IWall::GetVirtualWall()
{
    return host::Call<IVirtualWall>(*this, host::Row<"IWall", "VirtualWall">());
}

LONG IWall::LineColor()
{
    return host::Call<LONG>(*this, host::Row<"IWall", "LineColor">());
}

// The result is void, so nothing tells the caller whether the two references were filled. A caller
// that needs a defined value in every case should set both before the call. Style comes first and
// colour second, and both are LONG, so a swap would go unnoticed by the compiler.
void IWall::GetHatch(LONG& style, LONG& color)
{
    host::Call<void>(*this, host::Row<"IWall", "GetHatch">(), host::OutI4(style), host::OutI4(color));
}

CHostCollection<IWallLayer> IWall::GetWallLayers()
{
    return host::Call<CHostCollection<IWallLayer>>(*this, host::Row<"IWall", "WallLayers">());
}

// Delivers two results at once: a LONG as the return value and the template name through the
// reference. OutText is the wrapper for strings, as OutI4 is for LONG and OutR4 for float.
LONG IWall::GetLayerInfo(std::string& templateName)
{
    return host::Call<LONG>(*this, host::Row<"IWall", "GetLayerInfo">(), host::OutText(templateName));
}

LONG IWallSegment::GetWallSide()
{
    return host::Call<LONG>(*this, host::Row<"IWallSegment", "WallSide">());
}

IWall IWallSegment::GetWall()
{
    return host::Call<IWall>(*this, host::Row<"IWallSegment", "Wall">());
}

// A room can be reached from a segment directly, as here, or through GetContur() and then
// IContur::GetRoom(). The direct way takes one call and the other takes two.
IRoom IWallSegment::GetRoom()
{
    return host::Call<IRoom>(*this, host::Row<"IWallSegment", "Room">());
}

IContur IWallSegment::GetContur()
{
    return host::Call<IContur>(*this, host::Row<"IWallSegment", "Contur">());
}

// The member key starts with a small z, so the method name is simply "Get" put in front of "zTop".
// GetzBottom() follows the same rule; capitalising the key would name a different string.
float IWallSegment::GetzTop()
{
    return host::Call<float>(*this, host::Row<"IWallSegment", "zTop">());
}

float IWallSegment::GetzBottom()
{
    return host::Call<float>(*this, host::Row<"IWallSegment", "zBottom">());
}

LONG IWallSegment::GetVisMode()
{
    return host::Call<LONG>(*this, host::Row<"IWallSegment", "VisMode">());
}

float IWallSegment::GetArea()
{
    return host::Call<float>(*this, host::Row<"IWallSegment", "Area">());
}

std::string IWallSegment::GetAreaFormula()
{
    return host::Call<std::string>(*this, host::Row<"IWallSegment", "AreaFormula">());
}

ITexture IWallSegment::GetWallTexture()
{
    return host::Call<ITexture>(*this, host::Row<"IWallSegment", "WallTexture">());
}

BOOL IWallSegment::GetVisible()
{
    return host::Call<host::AsBool>(*this, host::Row<"IWallSegment", "Visible">());
}

BOOL IWallSegment::GetMaterialFromBelow()
{
    return host::Call<host::AsBool>(*this, host::Row<"IWallSegment", "MaterialFromBelow">());
}

// Each element pairs a lambda value with a height, read by GetLambda() and GetHeight() on
// ILambdaH. The two belong together only when read from the same element.
CHostCollection<ILambdaH> IWallSegment::GetLambdaValues()
{
    return host::Call<CHostCollection<ILambdaH>>(*this, host::Row<"IWallSegment", "LambdaValues">());
}

LONG IWallSegment::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IWallSegment", "ID">());
}

BOOL IWallSegment::GetPosition(float& x1, float& y1, float& x2, float& y2)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IWallSegment", "GetPosition">(),
        host::OutR4(x1),
        host::OutR4(y1),
        host::OutR4(x2),
        host::OutR4(y2));
}

LONG IWallSegment::LineColor()
{
    return host::Call<LONG>(*this, host::Row<"IWallSegment", "LineColor">());
}

// The key keeps its "Is" prefix, whereas keys of the plain getters drop their "Get". The key
// therefore cannot be derived from the method name by one rule; take it from the member's row.
BOOL IWallSegment::IsOutSide()
{
    return host::Call<host::AsBool>(*this, host::Row<"IWallSegment", "IsOutSide">());
}

IRoom IContur::GetRoom()
{
    return host::Call<IRoom>(*this, host::Row<"IContur", "Room">());
}

BOOL IContur::GetInner()
{
    return host::Call<host::AsBool>(*this, host::Row<"IContur", "Inner">());
}

CHostCollection<IWallSegment> IContur::GetWallSegments()
{
    return host::Call<CHostCollection<IWallSegment>>(*this, host::Row<"IContur", "WallSegments">());
}

float ILambdaH::GetLambda()
{
    return host::Call<float>(*this, host::Row<"ILambdaH", "Lambda">());
}

float ILambdaH::GetHeight()
{
    return host::Call<float>(*this, host::Row<"ILambdaH", "Height">());
}

BOOL IVirtualWall::GetWithHoles()
{
    return host::Call<host::AsBool>(*this, host::Row<"IVirtualWall", "WithHoles">());
}

float IVirtualWall::GetThickness()
{
    return host::Call<float>(*this, host::Row<"IVirtualWall", "Thickness">());
}

LONG IVirtualWall::GetStyle()
{
    return host::Call<LONG>(*this, host::Row<"IVirtualWall", "Style">());
}

LONG IVirtualWall::GetColor()
{
    return host::Call<LONG>(*this, host::Row<"IVirtualWall", "Color">());
}

IStory IVirtualWall::GetStory()
{
    return host::Call<IStory>(*this, host::Row<"IVirtualWall", "Story">());
}

// Leads back to a wall, the reverse of IWall::GetVirtualWall(). Recursion through both methods
// would go round in a circle.
IWall IVirtualWall::GetWall()
{
    return host::Call<IWall>(*this, host::Row<"IVirtualWall", "Wall">());
}

LONG IVirtualWall::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IVirtualWall", "ID">());
}

BOOL IVirtualWall::GetPosition(float& x1, float& y1, float& x2, float& y2)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IVirtualWall", "GetPosition">(),
        host::OutR4(x1),
        host::OutR4(y1),
        host::OutR4(x2),
        host::OutR4(y2));
}

LONG ISupport::GetType()
{
    return host::Call<LONG>(*this, host::Row<"ISupport", "Type">());
}

float ISupport::GetThickness()
{
    return host::Call<float>(*this, host::Row<"ISupport", "Thickness">());
}

float ISupport::GetWidth()
{
    return host::Call<float>(*this, host::Row<"ISupport", "Width">());
}

float ISupport::GetHeight()
{
    return host::Call<float>(*this, host::Row<"ISupport", "Height">());
}

float ISupport::GetAngle()
{
    return host::Call<float>(*this, host::Row<"ISupport", "Angle">());
}

BOOL ISupport::GetToCeiling()
{
    return host::Call<host::AsBool>(*this, host::Row<"ISupport", "ToCeiling">());
}

ITexture ISupport::GetTexture()
{
    return host::Call<ITexture>(*this, host::Row<"ISupport", "Texture">());
}

IStory ISupport::GetStory()
{
    return host::Call<IStory>(*this, host::Row<"ISupport", "Story">());
}

std::string ISupport::GetRemark()
{
    return host::Call<std::string>(*this, host::Row<"ISupport", "Remark">());
}

LONG ISupport::GetID()
{
    return host::Call<LONG>(*this, host::Row<"ISupport", "ID">());
}

// A support is placed by a single point, so only two references are filled, against four for a
// wall. Its angle, width and thickness are not part of this call and have their own getters.
BOOL ISupport::GetPosition(float& x, float& y)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"ISupport", "GetPosition">(),
        host::OutR4(x),
        host::OutR4(y));
}

BOOL IUnterUeberZug::GetUeberzug()
{
    return host::Call<host::AsBool>(*this, host::Row<"IUnterUeberZug", "Ueberzug">());
}

float IUnterUeberZug::GetHeight()
{
    return host::Call<float>(*this, host::Row<"IUnterUeberZug", "Height">());
}

float IUnterUeberZug::GetThickness()
{
    return host::Call<float>(*this, host::Row<"IUnterUeberZug", "Thickness">());
}

float IUnterUeberZug::GetLenght()
{
    return host::Call<float>(*this, host::Row<"IUnterUeberZug", "Lenght">());
}

LONG IUnterUeberZug::GetSchraffur()
{
    return host::Call<LONG>(*this, host::Row<"IUnterUeberZug", "Schraffur">());
}

LONG IUnterUeberZug::GetSchraffurFarbe()
{
    return host::Call<LONG>(*this, host::Row<"IUnterUeberZug", "SchraffurFarbe">());
}

IStory IUnterUeberZug::GetStory()
{
    return host::Call<IStory>(*this, host::Row<"IUnterUeberZug", "Story">());
}

ITexture IUnterUeberZug::GetDeckelTexture()
{
    return host::Call<ITexture>(*this, host::Row<"IUnterUeberZug", "DeckelTexture">());
}

// The segment number is part of both the method name and the key. There is no index parameter, so
// code that handles segments 1 to 4 must name each texture, colour and value getter, twelve in
// all.
ITexture IUnterUeberZug::GetSeg1LinienTextur()
{
    return host::Call<ITexture>(*this, host::Row<"IUnterUeberZug", "Seg1LinienTextur">());
}

LONG IUnterUeberZug::GetSeg1LinienFarbe()
{
    return host::Call<LONG>(*this, host::Row<"IUnterUeberZug", "Seg1LinienFarbe">());
}

LONG IUnterUeberZug::GetSeg1LinienWert()
{
    return host::Call<LONG>(*this, host::Row<"IUnterUeberZug", "Seg1LinienWert">());
}

ITexture IUnterUeberZug::GetSeg2LinienTextur()
{
    return host::Call<ITexture>(*this, host::Row<"IUnterUeberZug", "Seg2LinienTextur">());
}

LONG IUnterUeberZug::GetSeg2LinienFarbe()
{
    return host::Call<LONG>(*this, host::Row<"IUnterUeberZug", "Seg2LinienFarbe">());
}

LONG IUnterUeberZug::GetSeg2LinienWert()
{
    return host::Call<LONG>(*this, host::Row<"IUnterUeberZug", "Seg2LinienWert">());
}

ITexture IUnterUeberZug::GetSeg3LinienTextur()
{
    return host::Call<ITexture>(*this, host::Row<"IUnterUeberZug", "Seg3LinienTextur">());
}

LONG IUnterUeberZug::GetSeg3LinienFarbe()
{
    return host::Call<LONG>(*this, host::Row<"IUnterUeberZug", "Seg3LinienFarbe">());
}

LONG IUnterUeberZug::GetSeg3LinienWert()
{
    return host::Call<LONG>(*this, host::Row<"IUnterUeberZug", "Seg3LinienWert">());
}

ITexture IUnterUeberZug::GetSeg4LinienTextur()
{
    return host::Call<ITexture>(*this, host::Row<"IUnterUeberZug", "Seg4LinienTextur">());
}

LONG IUnterUeberZug::GetSeg4LinienFarbe()
{
    return host::Call<LONG>(*this, host::Row<"IUnterUeberZug", "Seg4LinienFarbe">());
}

LONG IUnterUeberZug::GetSeg4LinienWert()
{
    return host::Call<LONG>(*this, host::Row<"IUnterUeberZug", "Seg4LinienWert">());
}

LONG IUnterUeberZug::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IUnterUeberZug", "ID">());
}

// Fills four points, twice as many as IWall::GetPosition(), in the order x1, y1, x2, y2 and so on
// up to x4, y4.
BOOL IUnterUeberZug::GetPosition(float& x1,
                                 float& y1,
                                 float& x2,
                                 float& y2,
                                 float& x3,
                                 float& y3,
                                 float& x4,
                                 float& y4)
{
    // The eight wrappers must stay in this order because they are matched by position, not by
    // name. If x2 and y1 changed places, the first point would receive the x of the second as its
    // y.
    return host::Call<host::AsBool>(*this,
        host::Row<"IUnterUeberZug", "GetPosition">(),
        host::OutR4(x1),
        host::OutR4(y1),
        host::OutR4(x2),
        host::OutR4(y2),
        host::OutR4(x3),
        host::OutR4(y3),
        host::OutR4(x4),
        host::OutR4(y4));
}

std::string IWallLayer::GetName()
{
    return host::Call<std::string>(*this, host::Row<"IWallLayer", "Name">());
}

float IWallLayer::GetThickness()
{
    return host::Call<float>(*this, host::Row<"IWallLayer", "Thickness">());
}

BOOL IWallLayer::GetSupporting()
{
    return host::Call<host::AsBool>(*this, host::Row<"IWallLayer", "Supporting">());
}

// The hatch identifier is text here, while IWall::GetHatch() reports its style as a LONG. The two
// cannot be compared directly.
std::string IWallLayer::GetHatchID()
{
    return host::Call<std::string>(*this, host::Row<"IWallLayer", "HatchID">());
}

// The key is "Hatchcolor" with a small c, although its neighbour is "HatchID". Keep the string as
// it stands when tidying names.
LONG IWallLayer::GetHatchcolor()
{
    return host::Call<LONG>(*this, host::Row<"IWallLayer", "Hatchcolor">());
}

LONG IWallLayer::GetMaterial()
{
    return host::Call<LONG>(*this, host::Row<"IWallLayer", "Material">());
}
