// The proxies of roofs, roof windows, dormers, roof constructions and roof areas.
#include "KtHxmExport/host/KeltoProxies.h"

// Reads roofs, their windows, IGaube objects, roof constructions and roof areas from the host
// through typed wrappers. Every method makes one host::Call with the proxy itself and a named row;
// inputs follow as plain values and outputs through Out adapters. IRoof leads to its windows, its
// IGaube objects and one IRoofConstruction, and the first two lead back with GetRoof. The
// construction is read in steps: its counts tell how many sides, kinks, faces and edges the
// indexed calls can ask for. No method keeps a count or checks an index, so that is up to the
// caller.
IStory IRoof::GetStory()
{
    return host::Call<IStory>(*this, host::Row<"IRoof", "Story">());
}

CHostCollection<IRoofWindow> IRoof::GetRoofWindows()
{
    return host::Call<CHostCollection<IRoofWindow>>(*this, host::Row<"IRoof", "RoofWindows">());
}

// The outline is one IPolygon2D object here, whereas IGaube::GetVertices delivers a collection of
// IPoint2D. Code written for one does not fit the other.
IPolygon2D IRoof::GetPolygon()
{
    return host::Call<IPolygon2D>(*this, host::Row<"IRoof", "Polygon">());
}

LONG IRoof::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IRoof", "ID">());
}

// The measures of a roof are R8 rows and come as double, unlike the float sizes of IRoofWindow.
// Asking for Call<float> would still compile, as float widens to double silently, so the compiler
// does not guard this choice.
double IRoof::GetFlaecheDerEindeckung()
{
    return host::Call<double>(*this, host::Row<"IRoof", "FlaecheDerEindeckung">());
}

double IRoof::GetDachSummeTraufLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "DachSummeTraufLaenge">());
}

// The row is spelled DachSumm here, but DachSumme in its neighbours. The string has to match the
// row exactly, so it must not be adjusted to the pattern.
double IRoof::GetDachSummOrtgangLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "DachSummOrtgangLaenge">());
}

double IRoof::GetDachSummeFirstLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "DachSummeFirstLaenge">());
}

double IRoof::GetDachSummePultdachFirstLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "DachSummePultdachFirstLaenge">());
}

double IRoof::GetDachSummeGratLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "DachSummeGratLaenge">());
}

double IRoof::GetDachSummeKehlenLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "DachSummeKehlenLaenge">());
}

double IRoof::GetDachSummeFlaeche()
{
    return host::Call<double>(*this, host::Row<"IRoof", "DachSummeFlaeche">());
}

// TarufLaenge is part of the row's key. Method name, declaration and string belong together and
// can only be changed as one.
double IRoof::GetGaubenSummeTarufLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "GaubenSummeTarufLaenge">());
}

double IRoof::GetGaubenSummeOrtgangLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "GaubenSummeOrtgangLaenge">());
}

double IRoof::GetGaubenSummeFirstLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "GaubenSummeFirstLaenge">());
}

double IRoof::GetGaubenSummePultdachFirstLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "GaubenSummePultdachFirstLaenge">());
}

double IRoof::GetGaubenSummeGratLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "GaubenSummeGratLaenge">());
}

double IRoof::GetGaubenSummeKehlenLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "GaubenSummeKehlenLaenge">());
}

double IRoof::GetGaubenSummeFlaeche()
{
    return host::Call<double>(*this, host::Row<"IRoof", "GaubenSummeFlaeche">());
}

// The total is read from its own row and not added up here from the DachSumme and GaubenSumme
// values, so one call is enough to get it.
double IRoof::GetTotalSummeTraufLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "TotalSummeTraufLaenge">());
}

// Not the same row as TotalSummePultdachFirstLaenge: this one has a capital D in PultDach and no
// First. Both are separate keys, and both return double, so a mix-up would not show at compile
// time.
double IRoof::GetTotalSummePultDachLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "TotalSummePultDachLaenge">());
}

double IRoof::GetTotalSummeFirstLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "TotalSummeFirstLaenge">());
}

double IRoof::GetTotalSummePultdachFirstLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "TotalSummePultdachFirstLaenge">());
}

double IRoof::GetTotalSummeGratLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "TotalSummeGratLaenge">());
}

double IRoof::GetTotalSummeKehlenLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoof", "TotalSummeKehlenLaenge">());
}

// Each item is an IGaube, which has its own measures, walls and textures. The sums named
// GaubenSumme are read on the roof itself and need no loop over this collection.
CHostCollection<IGaube> IRoof::GetGauben()
{
    return host::Call<CHostCollection<IGaube>>(*this, host::Row<"IRoof", "Gauben">());
}

// The details of the structure sit on a separate object. Keep the returned proxy while reading
// several values, since calling this again for each of them doubles the number of host calls.
IRoofConstruction IRoof::GetConstruction()
{
    return host::Call<IRoofConstruction>(*this, host::Row<"IRoof", "Construction">());
}

LONG IRoof::GetTextureCount()
{
    return host::Call<LONG>(*this, host::Row<"IRoof", "TextureCount">());
}

// GetTextureCount tells how many names there are. The index goes to the host unchanged, with no
// range check and no shift between counting from 0 and from 1. IRoofWindow and IGaube have the
// same pair of methods.
std::string IRoof::TextureName(LONG index)
{
    return host::Call<std::string>(*this, host::Row<"IRoof", "TextureName">(), index);
}

// Reads the roof's own row. IRoofConstruction has a method of the same name with a row of its own,
// and the two are not compared here.
BOOL IRoof::BeyondAllBuildings()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoof", "BeyondAllBuildings">());
}

LONG IRoofWindow::GetType()
{
    return host::Call<LONG>(*this, host::Row<"IRoofWindow", "Type">());
}

float IRoofWindow::GetWidth()
{
    return host::Call<float>(*this, host::Row<"IRoofWindow", "Width">());
}

float IRoofWindow::GetHeight()
{
    return host::Call<float>(*this, host::Row<"IRoofWindow", "Height">());
}

// The tag AsBool marks the row as a truth value, which Call<BOOL> could not do because BOOL is
// just int.
BOOL IRoofWindow::GetRightHung()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoofWindow", "RightHung">());
}

BOOL IRoofWindow::GetOpensInWards()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoofWindow", "OpensInWards">());
}

IRoof IRoofWindow::GetRoof()
{
    return host::Call<IRoof>(*this, host::Row<"IRoofWindow", "Roof">());
}

std::string IRoofWindow::GetRemark()
{
    return host::Call<std::string>(*this, host::Row<"IRoofWindow", "Remark">());
}

float IRoofWindow::GetArea()
{
    return host::Call<float>(*this, host::Row<"IRoofWindow", "Area">());
}

std::string IRoofWindow::GetAreaFormula()
{
    return host::Call<std::string>(*this, host::Row<"IRoofWindow", "AreaFormula">());
}

LONG IRoofWindow::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IRoofWindow", "ID">());
}

// Gives two kinds of answer: the BOOL is the result of the host's method, and the coordinates come
// through the references. The wrapper sets no defaults of its own, so a caller that needs known
// values beforehand has to assign them.
BOOL IRoofWindow::GetPosition(float& x, float& y, float& z)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IRoofWindow", "GetPosition">(),
        host::OutR4(x),
        host::OutR4(y),
        host::OutR4(z));
}

LONG IRoofWindow::GetTextureCount()
{
    return host::Call<LONG>(*this, host::Row<"IRoofWindow", "TextureCount">());
}

std::string IRoofWindow::TextureName(LONG index)
{
    return host::Call<std::string>(*this, host::Row<"IRoofWindow", "TextureName">(), index);
}

// A method row, hence no Get, and the result is an IWindowConstruction. IRoof::GetConstruction is
// a property and returns the unrelated type IRoofConstruction.
IWindowConstruction IRoofWindow::Construction()
{
    return host::Call<IWindowConstruction>(*this, host::Row<"IRoofWindow", "Construction">());
}

// Three BOOL values are in play: the return value is the host's own result, and the two references
// receive leftRight and then insideOut. As they share one type, their order is the only thing that
// tells them apart.
BOOL IRoofWindow::GetOrientation(BOOL& leftRight, BOOL& insideOut)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IRoofWindow", "GetOrientation">(),
        host::OutBool(leftRight),
        host::OutBool(insideOut));
}

// Top and bottom are each preceded by a flag, while left and right have none. Read the flag
// together with its number: a top of 2.5 alone does not say which way topIsAbs was set.
BOOL IRoofWindow::GetOpeningLimits(BOOL& topIsAbs,
                                   double& top,
                                   BOOL& bottomIsAbs,
                                   double& bottom,
                                   double& left,
                                   double& right)
{
    // The adapters alternate between OutBool and OutR8 for the first four outputs and end with two
    // OutR8. This sequence has to follow the parameter list.
    return host::Call<host::AsBool>(*this,
        host::Row<"IRoofWindow", "GetOpeningLimits">(),
        host::OutBool(topIsAbs),
        host::OutR8(top),
        host::OutBool(bottomIsAbs),
        host::OutR8(bottom),
        host::OutR8(left),
        host::OutR8(right));
}

CHostCollection<IPoint2D> IGaube::GetVertices()
{
    return host::Call<CHostCollection<IPoint2D>>(*this, host::Row<"IGaube", "Vertices">());
}

// The type is handed on as a bare LONG. There is no translation into an enum, so callers compare
// with the host's numbers.
LONG IGaube::GetType()
{
    return host::Call<LONG>(*this, host::Row<"IGaube", "Type">());
}

IStory IGaube::GetStory()
{
    return host::Call<IStory>(*this, host::Row<"IGaube", "Story">());
}

IRoof IGaube::GetRoof()
{
    return host::Call<IRoof>(*this, host::Row<"IGaube", "Roof">());
}

// Front, left and right wall are three rows that each yield one IWall, not a collection, so a
// caller that wants them all makes three calls.
IWall IGaube::GetFrontWall()
{
    return host::Call<IWall>(*this, host::Row<"IGaube", "FrontWall">());
}

IWall IGaube::GetLeftWall()
{
    return host::Call<IWall>(*this, host::Row<"IGaube", "LeftWall">());
}

IWall IGaube::GetRightWall()
{
    return host::Call<IWall>(*this, host::Row<"IGaube", "RightWall">());
}

LONG IGaube::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IGaube", "ID">());
}

LONG IGaube::GetTextureCount()
{
    return host::Call<LONG>(*this, host::Row<"IGaube", "TextureCount">());
}

std::string IGaube::TextureName(LONG index)
{
    return host::Call<std::string>(*this, host::Row<"IGaube", "TextureName">(), index);
}

// This and the following measures of IGaube are method rows without arguments, so they carry the
// bare row name. Adding Get to match the roof's properties would break the link between wrapper
// and row.
double IGaube::SchnittNeigung()
{
    return host::Call<double>(*this, host::Row<"IGaube", "SchnittNeigung">());
}

double IGaube::SchnittHoehe()
{
    return host::Call<double>(*this, host::Row<"IGaube", "SchnittHoehe">());
}

double IGaube::SchnittTraufHoehe()
{
    return host::Call<double>(*this, host::Row<"IGaube", "SchnittTraufHoehe">());
}

double IGaube::SchnittUeberStand()
{
    return host::Call<double>(*this, host::Row<"IGaube", "SchnittUeberStand">());
}

double IGaube::WandDicke()
{
    return host::Call<double>(*this, host::Row<"IGaube", "WandDicke">());
}

double IGaube::Breite()
{
    return host::Call<double>(*this, host::Row<"IGaube", "Breite">());
}

double IGaube::BreiteOben()
{
    return host::Call<double>(*this, host::Row<"IGaube", "BreiteOben">());
}

double IGaube::UeberstandLinks()
{
    return host::Call<double>(*this, host::Row<"IGaube", "UeberstandLinks">());
}

double IGaube::UeberstandRechts()
{
    return host::Call<double>(*this, host::Row<"IGaube", "UeberstandRechts">());
}

// The slope is passed on in the host's unit, without conversion between degrees and radians. The
// right side has its own row, so the two sides need not be equal.
double IGaube::NeigungLinks()
{
    return host::Call<double>(*this, host::Row<"IGaube", "NeigungLinks">());
}

double IGaube::NeigungRechts()
{
    return host::Call<double>(*this, host::Row<"IGaube", "NeigungRechts">());
}

double IGaube::TraufHoehe()
{
    return host::Call<double>(*this, host::Row<"IGaube", "TraufHoehe">());
}

double IGaube::Stich()
{
    return host::Call<double>(*this, host::Row<"IGaube", "Stich">());
}

double IGaube::FluegelBreite()
{
    return host::Call<double>(*this, host::Row<"IGaube", "FluegelBreite">());
}

BOOL IGaube::Aufgesetzt()
{
    return host::Call<host::AsBool>(*this, host::Row<"IGaube", "Aufgesetzt">());
}

// Easily confused with Aufgesetzt, which differs only in the ending of its name. They are two rows
// and two independent answers.
BOOL IGaube::AufgesetzterFluegel()
{
    return host::Call<host::AsBool>(*this, host::Row<"IGaube", "AufgesetzterFluegel">());
}

BOOL IGaube::OeffnungsBisDecke()
{
    return host::Call<host::AsBool>(*this, host::Row<"IGaube", "OeffnungsBisDecke">());
}

BOOL IGaube::DetailsUebernehmen()
{
    return host::Call<host::AsBool>(*this, host::Row<"IGaube", "DetailsUebernehmen">());
}

BOOL IGaube::MitBlende()
{
    return host::Call<host::AsBool>(*this, host::Row<"IGaube", "MitBlende">());
}

// Delivers both thicknesses in one call, dickeEindeckung before dickeKonstruktion. On
// IRoofConstruction the corresponding values are two separate properties. Get belongs to the
// method's own name here, so it also appears in the row string.
BOOL IGaube::GetThickness(double& dickeEindeckung, double& dickeKonstruktion)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IGaube", "GetThickness">(),
        host::OutR8(dickeEindeckung),
        host::OutR8(dickeKonstruktion));
}

double IRoofConstruction::GetDickeEindeckung()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "DickeEindeckung">());
}

double IRoofConstruction::GetDickeKonstruktion()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "DickeKonstruktion">());
}

// Reading the diameter does not consult GetMitDachrinne. A caller that cares whether the flag is
// set has to ask for it separately.
double IRoofConstruction::GetDachRinnenDurchmesser()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "DachRinnenDurchmesser">());
}

BOOL IRoofConstruction::GetEindeckungTransparent()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoofConstruction", "EindeckungTransparent">());
}

BOOL IRoofConstruction::GetDachHorizontalBegrenzen()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoofConstruction", "DachHorizontalBegrenzen">());
}

double IRoofConstruction::GetSchnitthoehe()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "Schnitthoehe">());
}

BOOL IRoofConstruction::GetMitDachrinne()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoofConstruction", "MitDachrinne">());
}

BOOL IRoofConstruction::GetMitTraufDetails()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoofConstruction", "MitTraufDetails">());
}

// A plain number from its own row. GetMitTraufDetails is a separate flag, and this method returns
// the type without looking at it.
LONG IRoofConstruction::GetTraufDetailTyp()
{
    return host::Call<LONG>(*this, host::Row<"IRoofConstruction", "TraufDetailTyp">());
}

BOOL IRoofConstruction::GetMitFirstSteinen()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoofConstruction", "MitFirstSteinen">());
}

BOOL IRoofConstruction::GetPfettenKoepfeSichtbar()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoofConstruction", "PfettenKoepfeSichtbar">());
}

double IRoofConstruction::GetSparrenKopfLaenge()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "SparrenKopfLaenge">());
}

double IRoofConstruction::GetSparrenKopfTiefe()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "SparrenKopfTiefe">());
}

double IRoofConstruction::GetGesimsHoeheStirn()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "GesimsHoeheStirn">());
}

double IRoofConstruction::GetGesimsNeigungStirn()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "GesimsNeigungStirn">());
}

// The GetMit methods answer yes or no, and the matching sizes, such as GetSparrenBreite and
// GetSparrenDicke, are separate rows. No size method tests its flag first, so code that builds
// parts from the sizes has to do so.
BOOL IRoofConstruction::GetMitSparren()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoofConstruction", "MitSparren">());
}

BOOL IRoofConstruction::GetMitKehlBalken()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoofConstruction", "MitKehlBalken">());
}

BOOL IRoofConstruction::GetMitGratSparren()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoofConstruction", "MitGratSparren">());
}

BOOL IRoofConstruction::GetMitFussPfetten()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoofConstruction", "MitFussPfetten">());
}

BOOL IRoofConstruction::GetMitFirstPfetten()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoofConstruction", "MitFirstPfetten">());
}

double IRoofConstruction::GetHoeheUKMittelpfetten()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "HoeheUKMittelpfetten">());
}

double IRoofConstruction::GetHoeheUKKehlbalken()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "HoeheUKKehlbalken">());
}

// The row gives a maximum, not the distance actually used between two neighbours, so it should not
// be multiplied by a count to get a length.
double IRoofConstruction::GetMaxSparrenAbstand()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "MaxSparrenAbstand">());
}

double IRoofConstruction::GetAbstandOrtgangSparren()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "AbstandOrtgangSparren">());
}

double IRoofConstruction::GetMaxUeberstandEindeckung()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "MaxUeberstandEindeckung">());
}

// Breite and Dicke are two rows for each kind of timber. Both are double, so a swapped pair of
// names would go unnoticed by the compiler.
double IRoofConstruction::GetSparrenBreite()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "SparrenBreite">());
}

double IRoofConstruction::GetSparrenDicke()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "SparrenDicke">());
}

double IRoofConstruction::GetKehlbalkenBreite()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "KehlbalkenBreite">());
}

double IRoofConstruction::GetKehlbalkenDicke()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "KehlbalkenDicke">());
}

double IRoofConstruction::GetGratSparrenBreite()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "GratSparrenBreite">());
}

double IRoofConstruction::GetGratSparrenDicke()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "GratSparrenDicke">());
}

double IRoofConstruction::GetFussPfettenBreite()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "FussPfettenBreite">());
}

double IRoofConstruction::GetFussPfettenDicke()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "FussPfettenDicke">());
}

double IRoofConstruction::GetMittelPfettenBreite()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "MittelPfettenBreite">());
}

double IRoofConstruction::GetMittelPfettenDicke()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "MittelPfettenDicke">());
}

double IRoofConstruction::GetFirstPfettenBreite()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "FirstPfettenBreite">());
}

double IRoofConstruction::GetFirstPfettenDicke()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "FirstPfettenDicke">());
}

// Kehlbohlen is not Kehlbalken: the two names differ in a few letters but stand for separate rows
// with their own width and thickness.
double IRoofConstruction::GetKehlbohlenBreite()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "KehlbohlenBreite">());
}

double IRoofConstruction::GetKehlbohlenDicke()
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "KehlbohlenDicke">());
}

// The number arrives in count, not in the return value. With four sides, count receives 4 while
// the BOOL is the separate result of the call, so using the return value as a loop limit would be
// wrong.
BOOL IRoofConstruction::GetSideCount(LONG& count)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IRoofConstruction", "GetSideCount">(),
        host::OutI4(count));
}

// The index side is an input and goes in as a plain value, ahead of the two outputs. GetSideCount
// says how many sides there are; the index itself is passed on without a check.
BOOL IRoofConstruction::GetSidePoint(LONG side, double& x, double& y)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IRoofConstruction", "GetSidePoint">(),
        side,
        host::OutR8(x),
        host::OutR8(y));
}

BOOL IRoofConstruction::GetSideOverhang(LONG side, double& overhang)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IRoofConstruction", "GetSideOverhang">(),
        side,
        host::OutR8(overhang));
}

// The count belongs to one side, so it has to be read again for every side and cannot be reused
// from the previous one.
BOOL IRoofConstruction::GetKinkCount(LONG side, LONG& count)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IRoofConstruction", "GetKinkCount">(),
        side,
        host::OutI4(count));
}

// Takes the side first and the kink second. GetKinkSlope(2, 1, slope) asks for kink 1 of side 2,
// and the reversed call compiles just as well. GetKinkCount for the same side gives the number of
// kinks.
BOOL IRoofConstruction::GetKinkSlope(LONG side, LONG kink, double& slope)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IRoofConstruction", "GetKinkSlope">(),
        side,
        kink,
        host::OutR8(slope));
}

// Has the same parameter types as GetKinkSlope, so the row string and the method name are what
// keep height and slope apart.
BOOL IRoofConstruction::GetKinkHeight(LONG side, LONG kink, double& height)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IRoofConstruction", "GetKinkHeight">(),
        side,
        kink,
        host::OutR8(height));
}

// A property row in spite of its place among the methods: the row is MitMittelPfetten and Get is
// added by the naming rule.
BOOL IRoofConstruction::GetMitMittelPfetten()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoofConstruction", "MitMittelPfetten">());
}

// The point comes as float through OutR4, while GetSidePoint uses double and OutR8. Variables for
// one cannot be passed to the other, because a reference to float does not bind to a double.
BOOL IRoofConstruction::GetEdgeEnd(LONG face, LONG edge, float& x, float& y, float& z)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IRoofConstruction", "GetEdgeEnd">(),
        face,
        edge,
        host::OutR4(x),
        host::OutR4(y),
        host::OutR4(z));
}

// Here the count is the return value itself, unlike GetSideCount, which fills a reference. It
// belongs to the methods that take a face index.
LONG IRoofConstruction::AnzahlFlaechen()
{
    return host::Call<LONG>(*this, host::Row<"IRoofConstruction", "AnzahlFlaechen">());
}

LONG IRoofConstruction::FlaechenTyp(LONG face)
{
    return host::Call<LONG>(*this, host::Row<"IRoofConstruction", "FlaechenTyp">(), face);
}

// Slope and direction of a face are two calls with the same face index. Both numbers are returned
// as the host gives them, without a change of unit.
double IRoofConstruction::FlaechenNeigung(LONG face)
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "FlaechenNeigung">(), face);
}

double IRoofConstruction::FlaechenRichtung(LONG face)
{
    return host::Call<double>(*this, host::Row<"IRoofConstruction", "FlaechenRichtung">(), face);
}

// Returns a number and not a proxy, so the caller has to interpret the value before using it in
// another call.
LONG IRoofConstruction::FlaechenVater(LONG face)
{
    return host::Call<LONG>(*this, host::Row<"IRoofConstruction", "FlaechenVater">(), face);
}

// The number of edges is specific to the given face. To visit all edges, loop over the faces from
// AnzahlFlaechen and ask for this count inside that loop.
LONG IRoofConstruction::AnzahlKanten(LONG face)
{
    return host::Call<LONG>(*this, host::Row<"IRoofConstruction", "AnzahlKanten">(), face);
}

// The face comes before the edge, as in GetEdgeStart and GetEdgeEnd. Both are LONG, so an exchange
// would compile and ask about a different edge.
LONG IRoofConstruction::DachkantenNachbarFlaechenIndex(LONG face, LONG edge)
{
    return host::Call<LONG>(*this,
        host::Row<"IRoofConstruction", "DachkantenNachbarFlaechenIndex">(),
        face,
        edge);
}

// Gives one end of an edge. The whole segment takes a second call to GetEdgeEnd with the same face
// and edge, and the two BOOL results are independent of each other.
BOOL IRoofConstruction::GetEdgeStart(LONG face, LONG edge, float& x, float& y, float& z)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IRoofConstruction", "GetEdgeStart">(),
        face,
        edge,
        host::OutR4(x),
        host::OutR4(y),
        host::OutR4(z));
}

// A method row and therefore without Get, while the similar GetTraufDetailTyp is a property. The
// number is returned as it comes.
LONG IRoofConstruction::PfettenkopfTyp()
{
    return host::Call<LONG>(*this, host::Row<"IRoofConstruction", "PfettenkopfTyp">());
}

BOOL IRoofConstruction::BeyondAllBuildings()
{
    return host::Call<host::AsBool>(*this, host::Row<"IRoofConstruction", "BeyondAllBuildings">());
}

// The ID is a plain LONG that identifies the area to the host. It is not a proxy, so no further
// calls can be made through it.
LONG IRoofArea::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IRoofArea", "ID">());
}
