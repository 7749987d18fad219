// The proxies of ceilings, ceiling openings, chimneys, rooms and 2D polygons.
#include "KtHxmExport/host/KeltoProxies.h"

// The lower, upper and edge getters have the same result type and differ only in their key, so a
// wrong key among the three would not show as a type error.
ITexture ICeiling::GetLowerSurfaceTexture()
{
    return host::Call<ITexture>(*this, host::Row<"ICeiling", "LowerSurfaceTexture">());
}

ITexture ICeiling::GetUpperSurfaceTexture()
{
    return host::Call<ITexture>(*this, host::Row<"ICeiling", "UpperSurfaceTexture">());
}

ITexture ICeiling::GetEdgeTexture()
{
    return host::Call<ITexture>(*this, host::Row<"ICeiling", "EdgeTexture">());
}

// Coordinates are three steps away: this polygon, its GetPoints collection, then Getx and Gety on
// each point.
IPolygon2D ICeiling::GetPolygon()
{
    return host::Call<IPolygon2D>(*this, host::Row<"ICeiling", "Polygon">());
}

LONG ICeiling::GetID()
{
    return host::Call<LONG>(*this, host::Row<"ICeiling", "ID">());
}

// An opening is a host object with its own ID and outline; the outline is read through its
// GetPolygon, in the same way as the ceiling's.
CHostCollection<IAutoCeilingOpening> ICeiling::GetOpenings()
{
    return host::Call<CHostCollection<IAutoCeilingOpening>>(*this, host::Row<"ICeiling", "Openings">());
}

IPolygon2D IAutoCeilingOpening::GetPolygon()
{
    return host::Call<IPolygon2D>(*this, host::Row<"IAutoCeilingOpening", "Polygon">());
}

LONG IAutoCeilingOpening::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IAutoCeilingOpening", "ID">());
}

// LONG here but SHORT for IDimension::GetType: the result type belongs to the single member and
// cannot be carried over from a getter of the same name.
LONG IChimney::GetType()
{
    return host::Call<LONG>(*this, host::Row<"IChimney", "Type">());
}

float IChimney::GetThickness()
{
    return host::Call<float>(*this, host::Row<"IChimney", "Thickness">());
}

float IChimney::GetWidth()
{
    return host::Call<float>(*this, host::Row<"IChimney", "Width">());
}

float IChimney::GetHeight()
{
    return host::Call<float>(*this, host::Row<"IChimney", "Height">());
}

float IChimney::GetAngle()
{
    return host::Call<float>(*this, host::Row<"IChimney", "Angle">());
}

BOOL IChimney::GetToCeiling()
{
    return host::Call<host::AsBool>(*this, host::Row<"IChimney", "ToCeiling">());
}

ITexture IChimney::GetTexture()
{
    return host::Call<ITexture>(*this, host::Row<"IChimney", "Texture">());
}

IStory IChimney::GetStory()
{
    return host::Call<IStory>(*this, host::Row<"IChimney", "Story">());
}

std::string IChimney::GetRemark()
{
    return host::Call<std::string>(*this, host::Row<"IChimney", "Remark">());
}

LONG IChimney::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IChimney", "ID">());
}

BOOL IChimney::GetPosition(float& x, float& y)
{
    // The return value is the host's yes or no, separate from the coordinates, which arrive
    // through the two references in the order x, y.
    return host::Call<host::AsBool>(*this,
        host::Row<"IChimney", "GetPosition">(),
        host::OutR4(x),
        host::OutR4(y));
}

std::string IRoom::GetName()
{
    return host::Call<std::string>(*this, host::Row<"IRoom", "Name">());
}

// The flags come back as one undivided number; testing single bits is left to the caller.
LONG IRoom::GetFlags()
{
    return host::Call<LONG>(*this, host::Row<"IRoom", "Flags">());
}

COleVariant IRoom::GetFont()
{
    return host::Call<COleVariant>(*this, host::Row<"IRoom", "Font">());
}

LONG IRoom::GetAngle()
{
    return host::Call<LONG>(*this, host::Row<"IRoom", "Angle">());
}

IStory IRoom::GetStory()
{
    return host::Call<IStory>(*this, host::Row<"IRoom", "Story">());
}

CHostCollection<IContur> IRoom::GetConturs()
{
    return host::Call<CHostCollection<IContur>>(*this, host::Row<"IRoom", "Conturs">());
}

// The figure and the text of its formula are two members and so two host calls. The same pairing
// recurs below for the ceiling, volume and floor values.
float IRoom::GetNettoGrundflaeche()
{
    return host::Call<float>(*this, host::Row<"IRoom", "NettoGrundflaeche">());
}

std::string IRoom::GetNettoGrundflaechenformel()
{
    // "formel" is in lower case in this key, while the keys of the other formulas, such as
    // "NettoDeckenflaechenFormel" and "VolumenFormel", have a capital F. Keep the spelling of each
    // key as it stands.
    return host::Call<std::string>(*this, host::Row<"IRoom", "NettoGrundflaechenformel">());
}

float IRoom::GetNettoDeckenflaeche()
{
    return host::Call<float>(*this, host::Row<"IRoom", "NettoDeckenflaeche">());
}

std::string IRoom::GetNettoDeckenflaechenFormel()
{
    return host::Call<std::string>(*this, host::Row<"IRoom", "NettoDeckenflaechenFormel">());
}

float IRoom::GetVolumen()
{
    return host::Call<float>(*this, host::Row<"IRoom", "Volumen">());
}

std::string IRoom::GetVolumenFormel()
{
    return host::Call<std::string>(*this, host::Row<"IRoom", "VolumenFormel">());
}

float IRoom::GetBodenflaeche()
{
    return host::Call<float>(*this, host::Row<"IRoom", "Bodenflaeche">());
}

std::string IRoom::GetBodenflaechenFormel()
{
    return host::Call<std::string>(*this, host::Row<"IRoom", "BodenflaechenFormel">());
}

float IRoom::GetDeckenflaeche()
{
    return host::Call<float>(*this, host::Row<"IRoom", "Deckenflaeche">());
}

std::string IRoom::GetDeckenflaechenFormel()
{
    return host::Call<std::string>(*this, host::Row<"IRoom", "DeckenflaechenFormel">());
}

CHostCollection<ISupport> IRoom::GetSupports()
{
    return host::Call<CHostCollection<ISupport>>(*this, host::Row<"IRoom", "Supports">());
}

std::string IRoom::GetRemark()
{
    return host::Call<std::string>(*this, host::Row<"IRoom", "Remark">());
}

std::string IRoom::GetOrdnungszahl()
{
    return host::Call<std::string>(*this, host::Row<"IRoom", "Ordnungszahl">());
}

// A text, whereas Nutzungsart further down is a LONG under a different key; the two names are
// easily confused.
std::string IRoom::GetNutzflachenart()
{
    return host::Call<std::string>(*this, host::Row<"IRoom", "Nutzflachenart">());
}

SHORT IRoom::GetUmschliessungsart()
{
    return host::Call<SHORT>(*this, host::Row<"IRoom", "Umschliessungsart">());
}

float IRoom::GetPlasterThickness()
{
    return host::Call<float>(*this, host::Row<"IRoom", "PlasterThickness">());
}

std::string IRoom::GetPlasterName()
{
    return host::Call<std::string>(*this, host::Row<"IRoom", "PlasterName">());
}

LONG IRoom::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IRoom", "ID">());
}

ITexture IRoom::GetFloorTexture()
{
    return host::Call<ITexture>(*this, host::Row<"IRoom", "FloorTexture">());
}

ITexture IRoom::GetCeilingTexture()
{
    return host::Call<ITexture>(*this, host::Row<"IRoom", "CeilingTexture">());
}

CHostCollection<IRoofArea> IRoom::GetRoofAreas()
{
    return host::Call<CHostCollection<IRoofArea>>(*this, host::Row<"IRoom", "RoofAreas">());
}

void IRoom::GetHatch(LONG& style, LONG& color)
{
    // Both outputs are LONG references, so exchanging them would compile and silently swap style
    // and color. The call has no result, which leaves the two references as its only output.
    host::Call<void>(*this, host::Row<"IRoom", "GetHatch">(), host::OutI4(style), host::OutI4(color));
}

// A variant rather than a typed collection such as GetSupports returns: the caller has to find out
// from the variant what it holds before using it.
COleVariant IRoom::Objects()
{
    return host::Call<COleVariant>(*this, host::Row<"IRoom", "Objects">());
}

float IRoom::IIBvArea()
{
    return host::Call<float>(*this, host::Row<"IRoom", "IIBvArea">());
}

// The key ends in "Formula" here, not in "Formel" as for the room's other values.
std::string IRoom::IIBvAreaFormula()
{
    return host::Call<std::string>(*this, host::Row<"IRoom", "IIBvAreaFormula">());
}

LONG IRoom::Nutzungsart()
{
    return host::Call<LONG>(*this, host::Row<"IRoom", "Nutzungsart">());
}

float IRoom::GetDIN277NGFLEQ150()
{
    return host::Call<float>(*this, host::Row<"IRoom", "DIN277NGFLEQ150">());
}

std::string IRoom::GetDIN277NGFLEQ150FORMEL()
{
    // This key is in capitals to its end, "FORMEL" included, and differs from the key of the
    // number above only by that ending.
    return host::Call<std::string>(*this, host::Row<"IRoom", "DIN277NGFLEQ150FORMEL">());
}

LONG IPolygon2D::GetBackColor()
{
    // The polygon's colors are LONGs, while its style and draw mode getters return SHORT; a new
    // getter has to follow its own member, not its neighbor.
    return host::Call<LONG>(*this, host::Row<"IPolygon2D", "BackColor">());
}

SHORT IPolygon2D::GetBackStyle()
{
    return host::Call<SHORT>(*this, host::Row<"IPolygon2D", "BackStyle">());
}

LONG IPolygon2D::GetBorderColor()
{
    return host::Call<LONG>(*this, host::Row<"IPolygon2D", "BorderColor">());
}

SHORT IPolygon2D::GetBorderStyle()
{
    return host::Call<SHORT>(*this, host::Row<"IPolygon2D", "BorderStyle">());
}

float IPolygon2D::GetBorderWidth()
{
    return host::Call<float>(*this, host::Row<"IPolygon2D", "BorderWidth">());
}

BOOL IPolygon2D::GetClosed()
{
    return host::Call<host::AsBool>(*this, host::Row<"IPolygon2D", "Closed">());
}

SHORT IPolygon2D::GetDrawMode()
{
    return host::Call<SHORT>(*this, host::Row<"IPolygon2D", "DrawMode">());
}

LONG IPolygon2D::GetFillColor()
{
    return host::Call<LONG>(*this, host::Row<"IPolygon2D", "FillColor">());
}

SHORT IPolygon2D::GetFillStyle()
{
    return host::Call<SHORT>(*this, host::Row<"IPolygon2D", "FillStyle">());
}

// The collection holds point proxies, not coordinates. Reading a four-cornered outline takes eight
// further calls, a Getx and a Gety for each corner, so keep the values if they are needed twice.
CHostCollection<IPoint2D> IPolygon2D::GetPoints()
{
    return host::Call<CHostCollection<IPoint2D>>(*this, host::Row<"IPolygon2D", "Points">());
}

float IPoint2D::Getx()
{
    // The key is the lower-case "x", and the method name keeps that letter as it is: Getx, not
    // GetX.
    return host::Call<float>(*this, host::Row<"IPoint2D", "x">());
}

float IPoint2D::Gety()
{
    return host::Call<float>(*this, host::Row<"IPoint2D", "y">());
}

// The index goes to the host unchanged, with no offset and no range check here; GetNumberOfHoles
// tells how many holes there are.
CHostCollection<IPoint2D> IPoly2DWithHoles::Hole(LONG index)
{
    return host::Call<CHostCollection<IPoint2D>>(*this, host::Row<"IPoly2DWithHoles", "Hole">(), index);
}

// The outer ring is a member of its own and is not reached through Hole. A shape with two holes
// takes four calls before any point is read: the count, this contour and Hole twice.
CHostCollection<IPoint2D> IPoly2DWithHoles::GetOuterContour()
{
    return host::Call<CHostCollection<IPoint2D>>(*this, host::Row<"IPoly2DWithHoles", "OuterContour">());
}

// Read this before calling Hole; a count of 0 means that the outer contour is the whole shape.
LONG IPoly2DWithHoles::GetNumberOfHoles()
{
    return host::Call<LONG>(*this, host::Row<"IPoly2DWithHoles", "NumberOfHoles">());
}
