// The proxies of the project, buildings, stories, terrains and dwellings.
#include "KtHxmExport/host/KeltoProxies.h"

// Reads the host's project, building, story, terrain and dwelling objects through typed wrappers.
// Every method is a single host::Call that gets the proxy itself, a host::Row picked by interface
// and member name, and the outputs if there are some. The bodies keep no results, so asking twice
// calls twice. The type in angle brackets decides what comes back: a number, a std::string, a
// COleVariant, another proxy or a CHostCollection of proxies. A caller walks from IBuilding to its
// stories and on to walls, rooms and roofs, while IStory::GetBuilding leads back up.
LONG IProject::GetBackColorNight()
{
    return host::Call<LONG>(*this, host::Row<"IProject", "BackColorNight">());
}

LONG IProject::GetBackColorDay()
{
    return host::Call<LONG>(*this, host::Row<"IProject", "BackColorDay">());
}

// An I2 row arrives as a SHORT, so the value lies between -32768 and 32767. Widening the declared
// return type alone would still fetch the 16-bit value, because the type in angle brackets decides
// what is asked for.
SHORT IProject::GetUnit()
{
    return host::Call<SHORT>(*this, host::Row<"IProject", "Unit">());
}

SHORT IProject::GetScale()
{
    return host::Call<SHORT>(*this, host::Row<"IProject", "Scale">());
}

SHORT IProject::GetPaperSize()
{
    return host::Call<SHORT>(*this, host::Row<"IProject", "PaperSize">());
}

SHORT IProject::GetPaperSizePrinter()
{
    return host::Call<SHORT>(*this, host::Row<"IProject", "PaperSizePrinter">());
}

// The name comes from its own row and is not looked up from the number that GetPaperSize returns,
// so a caller that needs both makes two calls.
std::string IProject::GetPaperSizeName()
{
    return host::Call<std::string>(*this, host::Row<"IProject", "PaperSizeName">());
}

float IProject::GetPaperWidth()
{
    return host::Call<float>(*this, host::Row<"IProject", "PaperWidth">());
}

float IProject::GetPaperHeight()
{
    return host::Call<float>(*this, host::Row<"IProject", "PaperHeight">());
}

std::string IProject::GetName()
{
    return host::Call<std::string>(*this, host::Row<"IProject", "Name">());
}

std::string IProject::GetShortName()
{
    return host::Call<std::string>(*this, host::Row<"IProject", "ShortName">());
}

// A float has 24 significant bits, which matters for large coordinates: near 5000000 neighbouring
// floats are 0.5 apart, so 5000000.25 cannot be held. Converting the result to double afterwards
// does not bring the lost part back.
float IProject::GetOriginX()
{
    return host::Call<float>(*this, host::Row<"IProject", "OriginX">());
}

float IProject::GetOriginY()
{
    return host::Call<float>(*this, host::Row<"IProject", "OriginY">());
}

float IProject::GetOriginZ()
{
    return host::Call<float>(*this, host::Row<"IProject", "OriginZ">());
}

float IProject::GetWorldRotation()
{
    return host::Call<float>(*this, host::Row<"IProject", "WorldRotation">());
}

float IProject::GetSheetCenterX()
{
    return host::Call<float>(*this, host::Row<"IProject", "SheetCenterX">());
}

float IProject::GetSheetCenterY()
{
    return host::Call<float>(*this, host::Row<"IProject", "SheetCenterY">());
}

// The template argument of the collection is the proxy type of its items. Code that follows both
// this and IStory::GetBuilding goes round in a circle unless it keeps its own stop condition.
CHostCollection<IStory> IBuilding::GetStories()
{
    return host::Call<CHostCollection<IStory>>(*this, host::Row<"IBuilding", "Stories">());
}

float IBuilding::GetVolume()
{
    return host::Call<float>(*this, host::Row<"IBuilding", "Volume">());
}

float IBuilding::GetArea()
{
    return host::Call<float>(*this, host::Row<"IBuilding", "Area">());
}

std::string IBuilding::GetName()
{
    return host::Call<std::string>(*this, host::Row<"IBuilding", "Name">());
}

std::string IBuilding::GetRemark()
{
    return host::Call<std::string>(*this, host::Row<"IBuilding", "Remark">());
}

float IBuilding::GetRotation()
{
    return host::Call<float>(*this, host::Row<"IBuilding", "Rotation">());
}

LONG IBuilding::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IBuilding", "ID">());
}

// A VARIANT row has no fixed C++ type, so the result stays a COleVariant and the caller has to
// look at its vt member before taking a value out.
COleVariant IBuilding::Objects()
{
    return host::Call<COleVariant>(*this, host::Row<"IBuilding", "Objects">());
}

IBuilding IStory::GetBuilding()
{
    return host::Call<IBuilding>(*this, host::Row<"IStory", "Building">());
}

CHostCollection<IWall> IStory::GetWalls()
{
    return host::Call<CHostCollection<IWall>>(*this, host::Row<"IStory", "Walls">());
}

CHostCollection<IRoom> IStory::GetRooms()
{
    return host::Call<CHostCollection<IRoom>>(*this, host::Row<"IStory", "Rooms">());
}

CHostCollection<IContur> IStory::GetConturs()
{
    return host::Call<CHostCollection<IContur>>(*this, host::Row<"IStory", "Conturs">());
}

float IStory::GetBruttoGeschossflaeche()
{
    return host::Call<float>(*this, host::Row<"IStory", "BruttoGeschossflaeche">());
}

// The formula is text from its own row. Nothing here evaluates it or compares it with the number
// from GetBruttoGeschossflaeche.
std::string IStory::GetBruttoGeschossflaechenformel()
{
    return host::Call<std::string>(*this, host::Row<"IStory", "BruttoGeschossflaechenformel">());
}

float IStory::GetBruttoRauminhalt()
{
    return host::Call<float>(*this, host::Row<"IStory", "BruttoRauminhalt">());
}

// The row name cannot be built from the matching number's name, BruttoRauminhalt, by adding a
// suffix. The wrapper is called Get plus the exact row name, so method, declaration and string
// have to stay in step.
std::string IStory::GetBruttoRaumsinhaltsFormel()
{
    return host::Call<std::string>(*this, host::Row<"IStory", "BruttoRaumsinhaltsFormel">());
}

CHostCollection<ISupport> IStory::GetSupports()
{
    return host::Call<CHostCollection<ISupport>>(*this, host::Row<"IStory", "Supports">());
}

CHostCollection<IChimney> IStory::GetChimneys()
{
    return host::Call<CHostCollection<IChimney>>(*this, host::Row<"IStory", "Chimneys">());
}

CHostCollection<IRoof> IStory::GetRoofs()
{
    return host::Call<CHostCollection<IRoof>>(*this, host::Row<"IStory", "Roofs">());
}

CHostCollection<ICeiling> IStory::GetCeilings()
{
    return host::Call<CHostCollection<ICeiling>>(*this, host::Row<"IStory", "Ceilings">());
}

// The item proxy is IAutoCeilingOpening although the row is called CeilingOpenings, so the item
// type cannot be read off the member name.
CHostCollection<IAutoCeilingOpening> IStory::GetCeilingOpenings()
{
    return host::Call<CHostCollection<IAutoCeilingOpening>>(*this, host::Row<"IStory", "CeilingOpenings">());
}

CHostCollection<IStairCase> IStory::GetStairCases()
{
    return host::Call<CHostCollection<IStairCase>>(*this, host::Row<"IStory", "StairCases">());
}

float IStory::GetBaseHeight()
{
    return host::Call<float>(*this, host::Row<"IStory", "BaseHeight">());
}

float IStory::GetDistanceStoryBelow()
{
    return host::Call<float>(*this, host::Row<"IStory", "DistanceStoryBelow">());
}

float IStory::GetLichteHoehe()
{
    return host::Call<float>(*this, host::Row<"IStory", "LichteHoehe">());
}

float IStory::GetUnterbau()
{
    return host::Call<float>(*this, host::Row<"IStory", "Unterbau">());
}

float IStory::GetRohdecke()
{
    return host::Call<float>(*this, host::Row<"IStory", "Rohdecke">());
}

float IStory::GetFussbodenDicke()
{
    return host::Call<float>(*this, host::Row<"IStory", "FussbodenDicke">());
}

float IStory::GetPlasterThickness()
{
    return host::Call<float>(*this, host::Row<"IStory", "PlasterThickness">());
}

std::string IStory::GetPlasterName()
{
    return host::Call<std::string>(*this, host::Row<"IStory", "PlasterName">());
}

std::string IStory::GetName()
{
    return host::Call<std::string>(*this, host::Row<"IStory", "Name">());
}

std::string IStory::GetRemark()
{
    return host::Call<std::string>(*this, host::Row<"IStory", "Remark">());
}

LONG IStory::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IStory", "ID">());
}

CHostCollection<IUnterUeberZug> IStory::GetUnterUeberZuege()
{
    return host::Call<CHostCollection<IUnterUeberZug>>(*this, host::Row<"IStory", "UnterUeberZuege">());
}

// The items have the general type CHostProxy, which is what HOST_OR_PROXY yields for an empty
// target: the comma drops out and CHostProxy becomes the first argument. With IWall as target the
// list would be IWall, CHostProxy and IWall would win.
CHostCollection<CHostProxy> IStory::GetDrawingObjects()
{
    return host::Call<CHostCollection<CHostProxy>>(*this, host::Row<"IStory", "DrawingObjects">());
}

CHostCollection<IVirtualWall> IStory::GetVirtualWalls()
{
    return host::Call<CHostCollection<IVirtualWall>>(*this, host::Row<"IStory", "VirtualWalls">());
}

// A method row keeps its bare name, a property row gets the prefix Get. That is why this is Type()
// while the property of the same name on ITerrain is GetType().
LONG IStory::Type()
{
    return host::Call<LONG>(*this, host::Row<"IStory", "Type">());
}

COleVariant IStory::Objects()
{
    return host::Call<COleVariant>(*this, host::Row<"IStory", "Objects">());
}

CHostCollection<IPlatform> IStory::Platforms()
{
    return host::Call<CHostCollection<IPlatform>>(*this, host::Row<"IStory", "Platforms">());
}

// The string is the key of the row and has to be kept letter for letter, including the ending
// Lenght. The method name follows from it.
float ITerrain::GetFacetteLenght()
{
    return host::Call<float>(*this, host::Row<"ITerrain", "FacetteLenght">());
}

float ITerrain::GetHeight()
{
    return host::Call<float>(*this, host::Row<"ITerrain", "Height">());
}

ITexture ITerrain::GetTexture()
{
    return host::Call<ITexture>(*this, host::Row<"ITerrain", "Texture">());
}

LONG ITerrain::GetDiffuseColor()
{
    return host::Call<LONG>(*this, host::Row<"ITerrain", "DiffuseColor">());
}

LONG ITerrain::GetSpecularColor()
{
    return host::Call<LONG>(*this, host::Row<"ITerrain", "SpecularColor">());
}

// BOOL is a typedef of int, so Call<BOOL> would be the same as Call<int> and could not tell a
// truth value from a number. The tag host::AsBool makes that difference.
BOOL ITerrain::GetTransparent()
{
    return host::Call<host::AsBool>(*this, host::Row<"ITerrain", "Transparent">());
}

LONG ITerrain::GetFlags()
{
    return host::Call<LONG>(*this, host::Row<"ITerrain", "Flags">());
}

// Separate from the flag of GetTransparent: neither value is derived from the other here, so code
// that depends on both has to read both.
float ITerrain::GetTransparency()
{
    return host::Call<float>(*this, host::Row<"ITerrain", "Transparency">());
}

float ITerrain::GetHighlightExponent()
{
    return host::Call<float>(*this, host::Row<"ITerrain", "HighlightExponent">());
}

float ITerrain::GetAmbientCoefficient()
{
    return host::Call<float>(*this, host::Row<"ITerrain", "AmbientCoefficient">());
}

float ITerrain::GetDiffuseCoefficient()
{
    return host::Call<float>(*this, host::Row<"ITerrain", "DiffuseCoefficient">());
}

float ITerrain::GetSpecularCoefficient()
{
    return host::Call<float>(*this, host::Row<"ITerrain", "SpecularCoefficient">());
}

LONG ITerrain::GetType()
{
    return host::Call<LONG>(*this, host::Row<"ITerrain", "Type">());
}

std::string ITerrain::GetName()
{
    return host::Call<std::string>(*this, host::Row<"ITerrain", "Name">());
}

std::string ITerrain::GetRemark()
{
    return host::Call<std::string>(*this, host::Row<"ITerrain", "Remark">());
}

float ITerrain::GetUmfang()
{
    return host::Call<float>(*this, host::Row<"ITerrain", "Umfang">());
}

std::string ITerrain::GetUmfangsformel()
{
    return host::Call<std::string>(*this, host::Row<"ITerrain", "Umfangsformel">());
}

float ITerrain::GetArea()
{
    return host::Call<float>(*this, host::Row<"ITerrain", "Area">());
}

std::string ITerrain::GetAreaFormula()
{
    return host::Call<std::string>(*this, host::Row<"ITerrain", "AreaFormula">());
}

// The items are terrains again, so a caller reaches deeper levels by calling this on each item in
// turn. One call delivers one level.
CHostCollection<ITerrain> ITerrain::GetSubTerrains()
{
    return host::Call<CHostCollection<ITerrain>>(*this, host::Row<"ITerrain", "SubTerrains">());
}

LONG ITerrain::GetID()
{
    return host::Call<LONG>(*this, host::Row<"ITerrain", "ID">());
}

// Fills nine floats in three groups of X, Y and Z. The fourth output is therefore trX2, not trY1,
// and since the parameters share one type, a swapped pair would compile without complaint.
void ITerrain::GetTransformation(float& trX1,
                                 float& trY1,
                                 float& trZ1,
                                 float& trX2,
                                 float& trY2,
                                 float& trZ2,
                                 float& trX3,
                                 float& trY3,
                                 float& trZ3)
{
    // The outputs follow the row in the order of the parameter list. OutR4 is the adapter for
    // float references; a double would need OutR8.
    host::Call<void>(*this,
        host::Row<"ITerrain", "GetTransformation">(),
        host::OutR4(trX1),
        host::OutR4(trY1),
        host::OutR4(trZ1),
        host::OutR4(trX2),
        host::OutR4(trY2),
        host::OutR4(trZ2),
        host::OutR4(trX3),
        host::OutR4(trY3),
        host::OutR4(trZ3));
}

CHostCollection<IPoint2D> ITerrain::Polygon()
{
    return host::Call<CHostCollection<IPoint2D>>(*this, host::Row<"ITerrain", "Polygon">());
}

// There is no return value, so both answers arrive through the references, style first and color
// second. Both are LONG, so the compiler does not notice an exchange.
void ITerrain::GetBorder(LONG& style, LONG& color)
{
    host::Call<void>(*this,
        host::Row<"ITerrain", "GetBorder">(),
        host::OutI4(style),
        host::OutI4(color));
}

std::string IDwelling::GetName()
{
    return host::Call<std::string>(*this, host::Row<"IDwelling", "Name">());
}

std::string IDwelling::GetRemark()
{
    return host::Call<std::string>(*this, host::Row<"IDwelling", "Remark">());
}

// The flag is handed on in its negative sense, without inversion: nonzero means that NotAssigned
// holds.
BOOL IDwelling::GetNotAssigned()
{
    return host::Call<host::AsBool>(*this, host::Row<"IDwelling", "NotAssigned">());
}

CHostCollection<IRoom> IDwelling::GetRooms()
{
    return host::Call<CHostCollection<IRoom>>(*this, host::Row<"IDwelling", "Rooms">());
}

CHostCollection<IStory> IDwelling::GetStories()
{
    return host::Call<CHostCollection<IStory>>(*this, host::Row<"IDwelling", "Stories">());
}

// The result is a collection, as it is for rooms and stories, so callers should loop over it and
// not count on exactly one building.
CHostCollection<IBuilding> IDwelling::GetBuildings()
{
    return host::Call<CHostCollection<IBuilding>>(*this, host::Row<"IDwelling", "Buildings">());
}
