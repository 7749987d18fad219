// The proxies of staircases, landings and polygonal winder constructions.
#include "KtHxmExport/host/KeltoProxies.h"

// Forwards staircase, platform and winder-construction queries to the host. Each method is a
// single host::Call: its template argument fixes the C++ result type, and host::Row selects the
// member by interface name and member name, both compile-time constants. Nothing is cached here,
// so reading a value twice makes two calls. Two routes lead on from a staircase: GetStory() gives
// an IStory, and Construction() gives an IPolygonWendelConstruction whose getters work the same
// way. Arguments travel in the order they are listed in the call, so that order must match the
// member being called.
float IStairCase::GetX1()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "X1">());
}

float IStairCase::GetY1()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "Y1">());
}

float IStairCase::GetX2()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "X2">());
}

float IStairCase::GetY2()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "Y2">());
}

float IStairCase::GetX3()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "X3">());
}

float IStairCase::GetY3()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "Y3">());
}

LONG IStairCase::GetType()
{
    return host::Call<LONG>(*this, host::Row<"IStairCase", "Type">());
}

// The result is a further proxy, not a plain value, so asking the story for something costs
// another call. The annotation tables use a story only when the returned object is valid, and a
// caller here should take the same care.
IStory IStairCase::GetStory()
{
    return host::Call<IStory>(*this, host::Row<"IStairCase", "Story">());
}

float IStairCase::GetLaufLaenge()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "LaufLaenge">());
}

// The member key is spelled "LaufbreiteAussen" with a small b, whereas IPolygonWendelConstruction
// uses "LaufBreiteAussen". The two strings are different keys, so do not copy one into the other
// class.
float IStairCase::GetLaufbreiteAussen()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "LaufbreiteAussen">());
}

float IStairCase::GetLaufPlattenDicke()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "LaufPlattenDicke">());
}

float IStairCase::GetHoehe()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "Hoehe">());
}

float IStairCase::GetAuftrittsBreite()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "AuftrittsBreite">());
}

float IStairCase::GetSteigung()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "Steigung">());
}

// Side and measure are part of the member name, not arguments. The four combinations of length or
// height with left or right therefore need four methods, and a caller that handles both sides has
// to name each one.
float IStairCase::GetGelaenderLaengeLinks()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "GelaenderLaengeLinks">());
}

float IStairCase::GetGelaenderLaengeRechts()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "GelaenderLaengeRechts">());
}

float IStairCase::GetGelaenderHoeheLinks()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "GelaenderHoeheLinks">());
}

float IStairCase::GetGelaenderHoeheRechts()
{
    return host::Call<float>(*this, host::Row<"IStairCase", "GelaenderHoeheRechts">());
}

// Gives the number that bounds the index for TextureName(). Reading it is a separate call, so
// fetch it once before a loop instead of in the loop condition.
LONG IStairCase::GetTextureCount()
{
    return host::Call<LONG>(*this, host::Row<"IStairCase", "TextureCount">());
}

// The index goes to the host as given, with no comparison against GetTextureCount() here, so
// keeping it in range is up to the caller.
std::string IStairCase::TextureName(LONG index)
{
    return host::Call<std::string>(*this, host::Row<"IStairCase", "TextureName">(), index);
}

IPolygonWendelConstruction IStairCase::Construction()
{
    return host::Call<IPolygonWendelConstruction>(*this, host::Row<"IStairCase", "Construction">());
}

// The parameters form two pairs, a BOOL followed by a float. BOOL and float convert to each other
// implicitly, so swapped arguments still compile. A call with (TRUE, 0.5f, FALSE, 0.0f) passes
// exactly those four values in that order.
CHostCollection<IPoint2D> IStairCase::GetFloorPolygon(BOOL flag1, float value1, BOOL flag2, float value2)
{
    return host::Call<CHostCollection<IPoint2D>>(*this,
        host::Row<"IStairCase", "GetFloorPolygon">(),
        flag1,
        value1,
        flag2,
        value2);
}

std::string IStairCase::Name()
{
    return host::Call<std::string>(*this, host::Row<"IStairCase", "Name">());
}

// Both lengths come from one call, with the BOOL result kept apart from them. They are doubles and
// therefore use OutR8; OutR4 is the wrapper for the float references in the GetPosition methods.
// Swapping left and right would still compile, because both have the same type.
BOOL IStairCase::GetLengths(double& left, double& right)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IStairCase", "GetLengths">(),
        host::OutR8(left),
        host::OutR8(right));
}

// The reserved value is passed on unchanged as the first argument and must stay there, since the
// host receives arguments by position. Only the sum comes back through a reference.
BOOL IStairCase::GetStepLengthSum(LONG reserved, double& sum)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IStairCase", "GetStepLengthSum">(),
        reserved,
        host::OutR8(sum));
}

LONG IPlatform::GetBorderColor()
{
    return host::Call<LONG>(*this, host::Row<"IPlatform", "BorderColor">());
}

// Styles are read as SHORT and colours as LONG. The ILabel table makes the same split, with I2 for
// its styles and I4 for its colours, so the result type should not be widened just to make the
// getters look alike.
SHORT IPlatform::GetBorderStyle()
{
    return host::Call<SHORT>(*this, host::Row<"IPlatform", "BorderStyle">());
}

LONG IPlatform::GetFillColor()
{
    return host::Call<LONG>(*this, host::Row<"IPlatform", "FillColor">());
}

SHORT IPlatform::GetFillStyle()
{
    return host::Call<SHORT>(*this, host::Row<"IPlatform", "FillStyle">());
}

float IPlatform::GetHeight()
{
    return host::Call<float>(*this, host::Row<"IPlatform", "Height">());
}

float IPlatform::GetHeightAboveGround()
{
    return host::Call<float>(*this, host::Row<"IPlatform", "HeightAboveGround">());
}

LONG IPlatform::GetInclination()
{
    return host::Call<LONG>(*this, host::Row<"IPlatform", "Inclination">());
}

float IPlatform::GetFaceAngle()
{
    return host::Call<float>(*this, host::Row<"IPlatform", "FaceAngle">());
}

float IPlatform::GetScaleFactor()
{
    return host::Call<float>(*this, host::Row<"IPlatform", "ScaleFactor">());
}

// BOOL is only a typedef for int in the Windows headers, so a template cannot tell the two apart.
// The tag host::AsBool marks the result as a truth value, which is why yes/no members use it
// instead of Call<BOOL>.
BOOL IPlatform::GetInclineHoles()
{
    return host::Call<host::AsBool>(*this, host::Row<"IPlatform", "InclineHoles">());
}

IStory IPlatform::GetStory()
{
    return host::Call<IStory>(*this, host::Row<"IPlatform", "Story">());
}

// The two tolerances are handed over in declaration order without any range check. Each collection
// element is a polygon proxy of its own, so its contents are read through further calls.
CHostCollection<IPoly2DWithHoles> IPlatform::GetPolygonsWithHoles(float tolerance1, float tolerance2)
{
    return host::Call<CHostCollection<IPoly2DWithHoles>>(*this,
        host::Row<"IPlatform", "GetPolygonsWithHoles">(),
        tolerance1,
        tolerance2);
}

LONG IPlatform::ID()
{
    return host::Call<LONG>(*this, host::Row<"IPlatform", "ID">());
}

// Several members of this interface share their names with IStairCase, among them "Hoehe",
// "LaufLaenge" and "AuftrittsBreite". Only the interface name in host::Row keeps them apart, so a
// getter copied between the classes needs that string changed as well.
LONG IPolygonWendelConstruction::GetBauart()
{
    return host::Call<LONG>(*this, host::Row<"IPolygonWendelConstruction", "Bauart">());
}

LONG IPolygonWendelConstruction::GetAchslage()
{
    return host::Call<LONG>(*this, host::Row<"IPolygonWendelConstruction", "Achslage">());
}

float IPolygonWendelConstruction::GetLaufBreiteAussen()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "LaufBreiteAussen">());
}

LONG IPolygonWendelConstruction::GetAnzahlSteigungen()
{
    return host::Call<LONG>(*this, host::Row<"IPolygonWendelConstruction", "AnzahlSteigungen">());
}

float IPolygonWendelConstruction::GetNiveauAmAntritt()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "NiveauAmAntritt">());
}

float IPolygonWendelConstruction::GetHoehe()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "Hoehe">());
}

float IPolygonWendelConstruction::GetWinkelAmAntritt()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "WinkelAmAntritt">());
}

float IPolygonWendelConstruction::GetWinkelAmAustritt()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "WinkelAmAustritt">());
}

BOOL IPolygonWendelConstruction::GetMitSetzStufen()
{
    return host::Call<host::AsBool>(*this, host::Row<"IPolygonWendelConstruction", "MitSetzStufen">());
}

BOOL IPolygonWendelConstruction::GetSchrittMassOptimieren()
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IPolygonWendelConstruction", "SchrittMassOptimieren">());
}

float IPolygonWendelConstruction::GetLaufLaenge()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "LaufLaenge">());
}

float IPolygonWendelConstruction::GetAuftrittsBreite()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "AuftrittsBreite">());
}

LONG IPolygonWendelConstruction::GetGelaendeBauart()
{
    return host::Call<LONG>(*this, host::Row<"IPolygonWendelConstruction", "GelaendeBauart">());
}

// The cross-section is returned as a bare number, and nothing here ties it to the diameter, width
// and thickness getters that follow. Which of those sizes to use is decided by the caller.
LONG IPolygonWendelConstruction::GetHandlaufQuerschnitt()
{
    return host::Call<LONG>(*this, host::Row<"IPolygonWendelConstruction", "HandlaufQuerschnitt">());
}

float IPolygonWendelConstruction::GetHandlaufDurchmesser()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "HandlaufDurchmesser">());
}

float IPolygonWendelConstruction::GetHandlaufBreite()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "HandlaufBreite">());
}

float IPolygonWendelConstruction::GetHandlaufDicke()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "HandlaufDicke">());
}

float IPolygonWendelConstruction::GetHandlaufHoehe()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "HandlaufHoehe">());
}

BOOL IPolygonWendelConstruction::GetHandlaufMitKnicken()
{
    return host::Call<host::AsBool>(*this, host::Row<"IPolygonWendelConstruction", "HandlaufMitKnicken">());
}

float IPolygonWendelConstruction::GetMaximaleAuslenkungLinks()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "MaximaleAuslenkungLinks">());
}

float IPolygonWendelConstruction::GetMaximaleAuslenkungRechts()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "MaximaleAuslenkungRechts">());
}

float IPolygonWendelConstruction::GetFusslaufBreite()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "FusslaufBreite">());
}

float IPolygonWendelConstruction::GetFusslaufDicke()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "FusslaufDicke">());
}

float IPolygonWendelConstruction::GetMittlererFusslaufAbstand()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "MittlererFusslaufAbstand">());
}

// The bars follow the handrail pattern: a numeric cross-section with separate diameter, width and
// thickness getters. Each one is an independent call, and none looks at the cross-section first.
LONG IPolygonWendelConstruction::GetStabQuerschnitt()
{
    return host::Call<LONG>(*this, host::Row<"IPolygonWendelConstruction", "StabQuerschnitt">());
}

float IPolygonWendelConstruction::GetStabDurchmesser()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "StabDurchmesser">());
}

float IPolygonWendelConstruction::GetStabBreite()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "StabBreite">());
}

float IPolygonWendelConstruction::GetStabDicke()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "StabDicke">());
}

float IPolygonWendelConstruction::GetStabMaximalerAbstand()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "StabMaximalerAbstand">());
}

// Posts have width, thickness and length getters but no diameter getter, unlike handrail and bars.
// Code that treats the three parts alike must allow for that difference.
LONG IPolygonWendelConstruction::GetPfostenQuerschnitt()
{
    return host::Call<LONG>(*this, host::Row<"IPolygonWendelConstruction", "PfostenQuerschnitt">());
}

float IPolygonWendelConstruction::GetPfostenBreite()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "PfostenBreite">());
}

float IPolygonWendelConstruction::GetPfostenDicke()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "PfostenDicke">());
}

float IPolygonWendelConstruction::GetPfostenLaenge()
{
    return host::Call<float>(*this, host::Row<"IPolygonWendelConstruction", "PfostenLaenge">());
}

std::string IPolygonWendelConstruction::GetPfostenObjektName()
{
    return host::Call<std::string>(*this, host::Row<"IPolygonWendelConstruction", "PfostenObjektName">());
}

// Yields the same element type as IStairCase::GetFloorPolygon(), so code that walks IPoint2D
// collections can serve both. This one takes no arguments.
CHostCollection<IPoint2D> IPolygonWendelConstruction::Polygon()
{
    return host::Call<CHostCollection<IPoint2D>>(*this, host::Row<"IPolygonWendelConstruction", "Polygon">());
}
