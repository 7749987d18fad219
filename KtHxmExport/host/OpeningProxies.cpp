// The proxies of doors, windows, window constructions and holes.
#include "KtHxmExport/host/KeltoProxies.h"

// Reads doors, windows, window constructions and holes from the host, one automation call per
// wrapper, with no state kept between calls. Single values and related objects such as walls,
// segments and textures are returned directly. Positions, polygons, window orientation and the
// extended door data come back through reference parameters, wrapped by the host::Out helpers and
// matched by position, so their order must stay that of the table row. A window leads to its
// construction through Construction(); the construction's measures are double, while those of
// doors, windows and holes are float.
LONG IDoor::GetType()
{
    return host::Call<LONG>(*this, host::Row<"IDoor", "Type">());
}

// The frame and the two wings have separate texture rows, so reading all three takes three calls
// and gives three independent ITexture proxies.
ITexture IDoor::GetFrameTexture()
{
    return host::Call<ITexture>(*this, host::Row<"IDoor", "FrameTexture">());
}

ITexture IDoor::GetLeftWingTexture()
{
    return host::Call<ITexture>(*this, host::Row<"IDoor", "LeftWingTexture">());
}

ITexture IDoor::GetRightWingTexture()
{
    return host::Call<ITexture>(*this, host::Row<"IDoor", "RightWingTexture">());
}

// The wing types are read apart from GetType, which describes the door as a whole. All three are
// bare LONG codes and no enumeration is applied here.
LONG IDoor::GetLeftWingType()
{
    return host::Call<LONG>(*this, host::Row<"IDoor", "LeftWingType">());
}

LONG IDoor::GetRightWingType()
{
    return host::Call<LONG>(*this, host::Row<"IDoor", "RightWingType">());
}

float IDoor::GetLeftWingAngle()
{
    // The angle is passed on as received; there is no conversion of unit or sign here, and the
    // same holds for the right wing.
    return host::Call<float>(*this, host::Row<"IDoor", "LeftWingAngle">());
}

float IDoor::GetRightWingAngle()
{
    return host::Call<float>(*this, host::Row<"IDoor", "RightWingAngle">());
}

float IDoor::GetWidth()
{
    return host::Call<float>(*this, host::Row<"IDoor", "Width">());
}

float IDoor::GetHeight()
{
    return host::Call<float>(*this, host::Row<"IDoor", "Height">());
}

BOOL IDoor::GetOpenInwards()
{
    return host::Call<host::AsBool>(*this, host::Row<"IDoor", "OpenInwards">());
}

BOOL IDoor::GetHungLeft()
{
    return host::Call<host::AsBool>(*this, host::Row<"IDoor", "HungLeft">());
}

IWall IDoor::GetWall()
{
    // Gives a wall proxy made for this call. Code that needs several values of the wall should
    // keep the proxy instead of calling GetWall for each of them.
    return host::Call<IWall>(*this, host::Row<"IDoor", "Wall">());
}

// Left and right are separate properties of type IWallSegment, so exchanging the two row names
// would compile and only show up as mirrored results.
IWallSegment IDoor::GetLeftSegment()
{
    return host::Call<IWallSegment>(*this, host::Row<"IDoor", "LeftSegment">());
}

IWallSegment IDoor::GetRightSegment()
{
    return host::Call<IWallSegment>(*this, host::Row<"IDoor", "RightSegment">());
}

std::string IDoor::GetRemark()
{
    return host::Call<std::string>(*this, host::Row<"IDoor", "Remark">());
}

float IDoor::GetArea()
{
    return host::Call<float>(*this, host::Row<"IDoor", "Area">());
}

// Text that accompanies the number from GetArea. The two come from separate calls, and nothing
// here evaluates the formula or compares it with the area.
std::string IDoor::GetAreaFormula()
{
    return host::Call<std::string>(*this, host::Row<"IDoor", "AreaFormula">());
}

LONG IDoor::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IDoor", "ID">());
}

// Here Get is part of the host's member name, because this is a method: the row is "GetPosition",
// not "Position". For a property such as Width the prefix is added by the wrapper and is absent
// from the row.
BOOL IDoor::GetPosition(float& x, float& y)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IDoor", "GetPosition">(),
        host::OutR4(x),
        host::OutR4(y));
}

// Fills two point collections and two depths in one call. The parameters are references, so the
// caller must supply a variable for each output, even for one it does not need.
BOOL IDoor::GetPolygons(CHostCollection<IPoint2D>& leftPolygon,
                        CHostCollection<IPoint2D>& rightPolygon,
                        float& leftDepth,
                        float& rightDepth)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IDoor", "GetPolygons">(),
        host::OutObject<CHostCollection<IPoint2D>>(leftPolygon),
        host::OutObject<CHostCollection<IPoint2D>>(rightPolygon),
        host::OutR4(leftDepth),
        host::OutR4(rightDepth));
}

// A method without arguments, so the wrapper has no Get prefix, although it returns a plain float
// just like GetHeight.
float IDoor::BaseHeight()
{
    return host::Call<float>(*this, host::Row<"IDoor", "BaseHeight">());
}

// Delivers nine outputs in one call: a BOOL, two LONG values and six strings. The returned BOOL is
// the call's own result and is separate from isExtended, so a caller has two truth values to look
// at.
BOOL IDoor::GetExtendedData(BOOL& isExtended,
                            LONG& extType,
                            LONG& extSubType,
                            std::string& typeName,
                            std::string& blattName1,
                            std::string& blattName2,
                            std::string& fileName,
                            std::string& blattFileName1,
                            std::string& blattFileName2)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IDoor", "GetExtendedData">(),
        host::OutBool(isExtended),
        host::OutI4(extType),
        host::OutI4(extSubType),
        host::OutText(typeName),
        host::OutText(blattName1),
        host::OutText(blattName2),
        host::OutText(fileName),
        host::OutText(blattFileName1),
        host::OutText(blattFileName2));
}

LONG IWindow::GetType()
{
    return host::Call<LONG>(*this, host::Row<"IWindow", "Type">());
}

float IWindow::GetWidth()
{
    return host::Call<float>(*this, host::Row<"IWindow", "Width">());
}

float IWindow::GetHeight()
{
    return host::Call<float>(*this, host::Row<"IWindow", "Height">());
}

float IWindow::GetParapetHeight()
{
    return host::Call<float>(*this, host::Row<"IWindow", "ParapetHeight">());
}

// Mind the names when door and window code is kept in step: the window has OpensInwards and
// LeftHung where the door has OpenInwards and HungLeft. Each string has to follow its own
// interface.
BOOL IWindow::GetOpensInwards()
{
    return host::Call<host::AsBool>(*this, host::Row<"IWindow", "OpensInwards">());
}

BOOL IWindow::GetLeftHung()
{
    return host::Call<host::AsBool>(*this, host::Row<"IWindow", "LeftHung">());
}

IWall IWindow::GetWall()
{
    return host::Call<IWall>(*this, host::Row<"IWindow", "Wall">());
}

IWallSegment IWindow::GetLeftSegment()
{
    // The same pair of segment properties as on a door, but looked up under "IWindow"; a row
    // copied from IDoor would belong to the wrong interface.
    return host::Call<IWallSegment>(*this, host::Row<"IWindow", "LeftSegment">());
}

IWallSegment IWindow::GetRightSegment()
{
    return host::Call<IWallSegment>(*this, host::Row<"IWindow", "RightSegment">());
}

std::string IWindow::GetRemark()
{
    return host::Call<std::string>(*this, host::Row<"IWindow", "Remark">());
}

float IWindow::GetArea()
{
    return host::Call<float>(*this, host::Row<"IWindow", "Area">());
}

std::string IWindow::GetAreaFormula()
{
    return host::Call<std::string>(*this, host::Row<"IWindow", "AreaFormula">());
}

LONG IWindow::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IWindow", "ID">());
}

// As with the door, x and y are filled by reference and the BOOL is returned separately, so the
// result can be tested before the coordinates are used.
BOOL IWindow::GetPosition(float& x, float& y)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IWindow", "GetPosition">(),
        host::OutR4(x),
        host::OutR4(y));
}

// Has the same parameters as the versions in IDoor and IHole, but the classes share no common
// declaration of it. A change to the shape has to be made in each of them.
BOOL IWindow::GetPolygons(CHostCollection<IPoint2D>& leftPolygon,
                          CHostCollection<IPoint2D>& rightPolygon,
                          float& leftDepth,
                          float& rightDepth)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IWindow", "GetPolygons">(),
        host::OutObject<CHostCollection<IPoint2D>>(leftPolygon),
        host::OutObject<CHostCollection<IPoint2D>>(rightPolygon),
        host::OutR4(leftDepth),
        host::OutR4(rightDepth));
}

// Windows give textures by number and name, not as ITexture proxies: this count belongs with
// TextureName.
LONG IWindow::GetTextureCount()
{
    return host::Call<LONG>(*this, host::Row<"IWindow", "TextureCount">());
}

std::string IWindow::TextureName(LONG index)
{
    // The index goes to the host as given; it is not compared with GetTextureCount here, so
    // keeping it in range is the caller's part.
    return host::Call<std::string>(*this, host::Row<"IWindow", "TextureName">(), index);
}

// The step from a window to its detailed measures. The result is a different interface with its
// own rows, so a width read there is a separate value from IWindow::GetWidth.
IWindowConstruction IWindow::Construction()
{
    return host::Call<IWindowConstruction>(*this, host::Row<"IWindow", "Construction">());
}

BOOL IWindow::MacroWindow()
{
    return host::Call<host::AsBool>(*this, host::Row<"IWindow", "MacroWindow">());
}

COleVariant IWindow::MacroText()
{
    // The one result in these window wrappers that stays a COleVariant: no text is extracted here,
    // so the caller has to look at the variant's type before reading it.
    return host::Call<COleVariant>(*this, host::Row<"IWindow", "MacroText">());
}

BOOL IWindow::BasementWindow()
{
    return host::Call<host::AsBool>(*this, host::Row<"IWindow", "BasementWindow">());
}

// FileName and LogName, and the two Chute members further down, are four separate string methods.
// None falls back on another, so an empty string is simply returned as such.
std::string IWindow::FileName()
{
    return host::Call<std::string>(*this, host::Row<"IWindow", "FileName">());
}

std::string IWindow::LogName()
{
    return host::Call<std::string>(*this, host::Row<"IWindow", "LogName">());
}

std::string IWindow::ChuteFileName()
{
    return host::Call<std::string>(*this, host::Row<"IWindow", "ChuteFileName">());
}

std::string IWindow::ChuteLogName()
{
    return host::Call<std::string>(*this, host::Row<"IWindow", "ChuteLogName">());
}

// Two truth values come back by reference beside the returned one. OutBool is used for them
// because BOOL is an int to the compiler and needs marking, just as AsBool marks the result.
BOOL IWindow::GetOrientation(BOOL& leftRight, BOOL& insideOut)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IWindow", "GetOrientation">(),
        host::OutBool(leftRight),
        host::OutBool(insideOut));
}

// From here on the measures are double. The template argument and the declared return type agree,
// so no precision is lost on the way out; storing the value in a float, as used for IWindow, would
// narrow it.
double IWindowConstruction::GetBreite()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "Breite">());
}

double IWindowConstruction::GetHoehe()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "Hoehe">());
}

double IWindowConstruction::GetHoeheLinks()
{
    // HoeheLinks and HoeheRechts are read independently of Hoehe. No wrapper derives one from the
    // others or checks that they agree.
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "HoeheLinks">());
}

double IWindowConstruction::GetHoeheRechts()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "HoeheRechts">());
}

double IWindowConstruction::GetStichOben()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "StichOben">());
}

double IWindowConstruction::GetStichUnten()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "StichUnten">());
}

double IWindowConstruction::GetBruestungshoehe()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "Bruestungshoehe">());
}

double IWindowConstruction::GetHoeheOberlicht()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "HoeheOberlicht">());
}

double IWindowConstruction::GetHoeheBruestungsElement()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "HoeheBruestungsElement">());
}

double IWindowConstruction::GetRahmenDicke()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "RahmenDicke">());
}

double IWindowConstruction::GetRahmenBreite()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "RahmenBreite">());
}

double IWindowConstruction::GetRiegelBreite()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "RiegelBreite">());
}

double IWindowConstruction::GetRiegelBreiteUnten()
{
    // A row of its own next to RiegelBreite, not a variant selected by an argument; callers that
    // need both make two calls.
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "RiegelBreiteUnten">());
}

double IWindowConstruction::GetPfostenBreite()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "PfostenBreite">());
}

double IWindowConstruction::GetAnschlagTiefe()
{
    // The five measures that start with Anschlag are separate double rows, whereas AnschlagTyp
    // further down is a LONG. The shared prefix does not mean a shared type.
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "AnschlagTiefe">());
}

double IWindowConstruction::GetAnschlagLinks()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "AnschlagLinks">());
}

double IWindowConstruction::GetAnschlagRechts()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "AnschlagRechts">());
}

double IWindowConstruction::GetAnschlagUnten()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "AnschlagUnten">());
}

double IWindowConstruction::GetAnschlagOben()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "AnschlagOben">());
}

double IWindowConstruction::GetOberlichtSprossenBreite()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "OberlichtSprossenBreite">());
}

double IWindowConstruction::GetOberLichtSprossenDicke()
{
    // The capital L in "OberLicht" is deliberate in the string: the row differs in case from
    // "OberlichtSprossenBreite" just above, and the lookup goes by the exact name.
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "OberLichtSprossenDicke">());
}

double IWindowConstruction::GetBasisSprossenBreite()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "BasisSprossenBreite">());
}

double IWindowConstruction::GetBasisSprossenDicke()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "BasisSprossenDicke">());
}

double IWindowConstruction::GetBruestungsElementSprossenBreite()
{
    // The long member names differ only in their last part, Breite or Dicke. Both give a double,
    // so a mix-up would pass the compiler unnoticed.
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "BruestungsElementSprossenBreite">());
}

double IWindowConstruction::GetBruestungsElementSprossenDicke()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "BruestungsElementSprossenDicke">());
}

double IWindowConstruction::GetPfostenErsterAbstand()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "PfostenErsterAbstand">());
}

double IWindowConstruction::GetPfostenAbstand()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "PfostenAbstand">());
}

double IWindowConstruction::GetRiegelAbstand()
{
    return host::Call<double>(*this, host::Row<"IWindowConstruction", "RiegelAbstand">());
}

LONG IWindowConstruction::GetAnzahlPfosten()
{
    // The members that start with Anzahl are whole numbers and use LONG, in contrast to the double
    // measures above; a loop can use them as a bound without rounding.
    return host::Call<LONG>(*this, host::Row<"IWindowConstruction", "AnzahlPfosten">());
}

LONG IWindowConstruction::GetAnzahlRiegel()
{
    return host::Call<LONG>(*this, host::Row<"IWindowConstruction", "AnzahlRiegel">());
}

LONG IWindowConstruction::GetAnzahlSprossenHorizontalOberlicht()
{
    // Horizontal and vertical values exist for Oberlicht, Basis and BruestungsElement, which makes
    // six similar rows. When one is copied for another, both halves of the name have to be
    // changed.
    return host::Call<LONG>(*this, host::Row<"IWindowConstruction", "AnzahlSprossenHorizontalOberlicht">());
}

LONG IWindowConstruction::GetAnzahlSprossenVertikalOberlicht()
{
    return host::Call<LONG>(*this, host::Row<"IWindowConstruction", "AnzahlSprossenVertikalOberlicht">());
}

LONG IWindowConstruction::GetAnzahlSprossenHorizontalBasis()
{
    return host::Call<LONG>(*this, host::Row<"IWindowConstruction", "AnzahlSprossenHorizontalBasis">());
}

LONG IWindowConstruction::GetAnzahlSprossenVertikalBasis()
{
    return host::Call<LONG>(*this, host::Row<"IWindowConstruction", "AnzahlSprossenVertikalBasis">());
}

LONG IWindowConstruction::GetAnzahlSprossenHorizontalBruestungsElement()
{
    return host::Call<LONG>(*this,
        host::Row<"IWindowConstruction", "AnzahlSprossenHorizontalBruestungsElement">());
}

LONG IWindowConstruction::GetAnzahlSprossenVertikalBruestungsElement()
{
    return host::Call<LONG>(*this,
        host::Row<"IWindowConstruction", "AnzahlSprossenVertikalBruestungsElement">());
}

LONG IWindowConstruction::GetAnschlagTyp()
{
    // The type code is returned without translation or range check, so a switch over it should be
    // ready for values it does not know.
    return host::Call<LONG>(*this, host::Row<"IWindowConstruction", "AnschlagTyp">());
}

LONG IWindowConstruction::GetOberlichtTyp()
{
    return host::Call<LONG>(*this, host::Row<"IWindowConstruction", "OberlichtTyp">());
}

BOOL IWindowConstruction::GetLinksAngeschlagen()
{
    // From here to the end of the interface the results are truth values and go through AsBool;
    // with LONG as template argument the call would be asked for a number instead.
    return host::Call<host::AsBool>(*this, host::Row<"IWindowConstruction", "LinksAngeschlagen">());
}

BOOL IWindowConstruction::GetNachInnenOeffnend()
{
    return host::Call<host::AsBool>(*this, host::Row<"IWindowConstruction", "NachInnenOeffnend">());
}

BOOL IWindowConstruction::GetMitGehrungLinks()
{
    return host::Call<host::AsBool>(*this, host::Row<"IWindowConstruction", "MitGehrungLinks">());
}

BOOL IWindowConstruction::GetMitGehrungRechts()
{
    return host::Call<host::AsBool>(*this, host::Row<"IWindowConstruction", "MitGehrungRechts">());
}

BOOL IWindowConstruction::GetMitFensterBank()
{
    return host::Call<host::AsBool>(*this, host::Row<"IWindowConstruction", "MitFensterBank">());
}

BOOL IWindowConstruction::GetNurOeffnungErzeugen()
{
    // Only reported here: the measures above can still be read whatever this flag says, and it is
    // for the caller to decide what to do with them.
    return host::Call<host::AsBool>(*this, host::Row<"IWindowConstruction", "NurOeffnungErzeugen">());
}

BOOL IWindowConstruction::GetRiegelSymmetrisch()
{
    return host::Call<host::AsBool>(*this, host::Row<"IWindowConstruction", "RiegelSymmetrisch">());
}

BOOL IWindowConstruction::GetPfostenSymmetrisch()
{
    return host::Call<host::AsBool>(*this, host::Row<"IWindowConstruction", "PfostenSymmetrisch">());
}

BOOL IWindowConstruction::GetMitOberlicht()
{
    // The wrappers for the Oberlicht measures do not consult this flag, so a caller should test it
    // itself before relying on them. MitBruestungsElement stands apart in the same way.
    return host::Call<host::AsBool>(*this, host::Row<"IWindowConstruction", "MitOberlicht">());
}

BOOL IWindowConstruction::GetMitBruestungsElement()
{
    return host::Call<host::AsBool>(*this, host::Row<"IWindowConstruction", "MitBruestungsElement">());
}

BOOL IWindowConstruction::GetBruestungsElementAusgefuellt()
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IWindowConstruction", "BruestungsElementAusgefuellt">());
}

BOOL IWindowConstruction::GetUpdateEnable()
{
    // Reads the property and nothing more; no wrapper in this group changes a value of the
    // construction.
    return host::Call<host::AsBool>(*this, host::Row<"IWindowConstruction", "UpdateEnable">());
}

// Not to be confused with GetPolygons below: this is a property that returns one IPolygon2D
// object, while the other is a method that fills two collections of IPoint2D and two depths.
IPolygon2D IHole::GetPolygon()
{
    return host::Call<IPolygon2D>(*this, host::Row<"IHole", "Polygon">());
}

ITexture IHole::GetTexture()
{
    return host::Call<ITexture>(*this, host::Row<"IHole", "Texture">());
}

BOOL IHole::GetLeftToTop()
{
    // Independent of the heights: GetLeftHeight makes its own call and returns its own number
    // whether or not this flag is set. The same goes for the right side.
    return host::Call<host::AsBool>(*this, host::Row<"IHole", "LeftToTop">());
}

BOOL IHole::GetRightToTop()
{
    return host::Call<host::AsBool>(*this, host::Row<"IHole", "RightToTop">());
}

float IHole::GetWidth()
{
    return host::Call<float>(*this, host::Row<"IHole", "Width">());
}

float IHole::GetLeftBase()
{
    // Each side of the hole has its own base and height, so four calls describe both edges. No sum
    // or difference is formed here.
    return host::Call<float>(*this, host::Row<"IHole", "LeftBase">());
}

float IHole::GetLeftHeight()
{
    return host::Call<float>(*this, host::Row<"IHole", "LeftHeight">());
}

float IHole::GetRightBase()
{
    return host::Call<float>(*this, host::Row<"IHole", "RightBase">());
}

float IHole::GetRightHeight()
{
    return host::Call<float>(*this, host::Row<"IHole", "RightHeight">());
}

float IHole::GetLeftAngle()
{
    // Returned in the host's unit and sense of rotation; left and right are separate rows and need
    // not be equal.
    return host::Call<float>(*this, host::Row<"IHole", "LeftAngle">());
}

float IHole::GetRightAngle()
{
    return host::Call<float>(*this, host::Row<"IHole", "RightAngle">());
}

LONG IHole::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IHole", "ID">());
}

// The polygons and the depths alternate between left and right: left polygon, right polygon, left
// depth, right depth. Grouping them by side instead would put a float where a collection is
// expected.
BOOL IHole::GetPolygons(CHostCollection<IPoint2D>& leftPolygon,
                        CHostCollection<IPoint2D>& rightPolygon,
                        float& leftDepth,
                        float& rightDepth)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IHole", "GetPolygons">(),
        host::OutObject<CHostCollection<IPoint2D>>(leftPolygon),
        host::OutObject<CHostCollection<IPoint2D>>(rightPolygon),
        host::OutR4(leftDepth),
        host::OutR4(rightDepth));
}

BOOL IHole::GetPosition(float& x, float& y)
{
    // Both coordinates belong to one call, so they are fetched together and cannot come from two
    // different moments.
    return host::Call<host::AsBool>(*this,
        host::Row<"IHole", "GetPosition">(),
        host::OutR4(x),
        host::OutR4(y));
}

// On a hole the segments are methods, so the wrapper is LeftSegment() where doors and windows have
// the property wrapper GetLeftSegment(). The row string is "LeftSegment" in all three, which makes
// the difference easy to overlook.
IWallSegment IHole::LeftSegment()
{
    return host::Call<IWallSegment>(*this, host::Row<"IHole", "LeftSegment">());
}

IWallSegment IHole::RightSegment()
{
    return host::Call<IWallSegment>(*this, host::Row<"IHole", "RightSegment">());
}
