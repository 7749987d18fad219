// The proxies of 3D objects, object constructors, materials and textures.
#include "KtHxmExport/host/KeltoProxies.h"

// Reads 3D objects, their constructors, materials and textures from the host, one automation call
// per wrapper. A wrapper hands itself and its table row to host::Call, whose template argument
// fixes the result type. No wrapper keeps a result, so asking twice makes the call twice. An
// object leads to its parent, its sub-objects and its constructor, and a constructor leads back to
// objects; both also give textures and materials. The row is picked by the interface and member
// strings, so these must keep the table's spelling even where it looks odd.
LONG IObject3D::GetFlags()
{
    return host::Call<LONG>(*this, host::Row<"IObject3D", "Flags">());
}

LONG IObject3D::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IObject3D", "ID">());
}

BOOL IObject3D::GetRoomObject()
{
    // BOOL is only a typedef of int, so the tag host::AsBool, not the return type, tells the call
    // that a truth value is wanted.
    return host::Call<host::AsBool>(*this, host::Row<"IObject3D", "RoomObject">());
}

// The result is a proxy of the same class, so repeated calls climb the object tree, while
// GetSubObjects goes down it.
IObject3D IObject3D::GetParentObject()
{
    return host::Call<IObject3D>(*this, host::Row<"IObject3D", "ParentObject">());
}

BOOL IObject3D::GetGroup()
{
    return host::Call<host::AsBool>(*this, host::Row<"IObject3D", "Group">());
}

std::string IObject3D::GetName()
{
    return host::Call<std::string>(*this, host::Row<"IObject3D", "Name">());
}

CHostCollection<IObject3D> IObject3D::GetSubObjects()
{
    // The item type is part of the collection's type: what comes out is IObject3D again, so a
    // recursive walk can use this same method at every level.
    return host::Call<CHostCollection<IObject3D>>(*this, host::Row<"IObject3D", "SubObjects">());
}

IObjectConstructor IObject3D::GetObjectConstructor()
{
    return host::Call<IObjectConstructor>(*this, host::Row<"IObject3D", "ObjectConstructor">());
}

BOOL IObject3D::GetLampenBeiNachtAn()
{
    return host::Call<host::AsBool>(*this, host::Row<"IObject3D", "LampenBeiNachtAn">());
}

BOOL IObject3D::GetLampenSindAn()
{
    return host::Call<host::AsBool>(*this, host::Row<"IObject3D", "LampenSindAn">());
}

BOOL IObject3D::GetDarfVerzerren()
{
    return host::Call<host::AsBool>(*this, host::Row<"IObject3D", "DarfVerzerren">());
}

BOOL IObject3D::GetSollFallen()
{
    return host::Call<host::AsBool>(*this, host::Row<"IObject3D", "SollFallen">());
}

BOOL IObject3D::GetLokalAnTerrainAnpassen()
{
    return host::Call<host::AsBool>(*this, host::Row<"IObject3D", "LokalAnTerrainAnpassen">());
}

BOOL IObject3D::GetKeineSchatten()
{
    return host::Call<host::AsBool>(*this, host::Row<"IObject3D", "KeineSchatten">());
}

LONG IObject3D::GetLichtFarbe()
{
    return host::Call<LONG>(*this, host::Row<"IObject3D", "LichtFarbe">());
}

float IObject3D::GetLichtEinfluss()
{
    return host::Call<float>(*this, host::Row<"IObject3D", "LichtEinfluss">());
}

float IObject3D::GetLichtIntensitaet()
{
    return host::Call<float>(*this, host::Row<"IObject3D", "LichtIntensitaet">());
}

BOOL IObject3D::GetLichtMachtSchatten()
{
    return host::Call<host::AsBool>(*this, host::Row<"IObject3D", "LichtMachtSchatten">());
}

// A method in the host's table although it takes no arguments, hence no Get prefix; GetSubObjects
// is a property and has one. The prefix shows the kind of the member, not a difference in cost.
CHostCollection<ITexture> IObject3D::Textures()
{
    return host::Call<CHostCollection<ITexture>>(*this, host::Row<"IObject3D", "Textures">());
}

BOOL IObject3D::ModelToWorldTransformation(COleVariant& matrix)
{
    // The matrix comes back through the caller's COleVariant, while the BOOL is the call's own
    // result. The variant is handed over as it is; its elements are not unpacked or checked here.
    return host::Call<host::AsBool>(*this,
        host::Row<"IObject3D", "ModelToWorldTransformation">(),
        host::OutVariant(matrix));
}

// The six outputs go out in the order minimum x, y, z, then maximum x, y, z. All are floats, so
// swapping two of them would still compile and silently mix up the box.
BOOL IObject3D::BoundingBox(float& minX, float& minY, float& minZ, float& maxX, float& maxY, float& maxZ)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IObject3D", "BoundingBox">(),
        host::OutR4(minX),
        host::OutR4(minY),
        host::OutR4(minZ),
        host::OutR4(maxX),
        host::OutR4(maxY),
        host::OutR4(maxZ));
}

// Same shape as ModelToWorldTransformation but a different row: this matrix leads to the group's
// space, not the world's, and both fit the same variable, so callers must keep them apart.
BOOL IObject3D::ModelToGroupTransformation(COleVariant& matrix)
{
    return host::Call<host::AsBool>(*this,
        host::Row<"IObject3D", "ModelToGroupTransformation">(),
        host::OutVariant(matrix));
}

void IObject3D::Extend(BOOL flag, float& dx, float& dy, float& dz)
{
    // The flag is the one input and is passed by value; the three floats are outputs. With a void
    // result there is no BOOL to test, unlike BoundingBox.
    host::Call<void>(*this,
        host::Row<"IObject3D", "Extend">(),
        flag,
        host::OutR4(dx),
        host::OutR4(dy),
        host::OutR4(dz));
}

BOOL IObject3D::IsInternalObject()
{
    return host::Call<host::AsBool>(*this, host::Row<"IObject3D", "IsInternalObject">());
}

// A row of its own beside the Flags property: the two LONG values are fetched by separate calls
// and are not merged here.
LONG IObject3D::ExtendedFlags()
{
    return host::Call<LONG>(*this, host::Row<"IObject3D", "ExtendedFlags">());
}

std::string IObject3D::GUID()
{
    return host::Call<std::string>(*this, host::Row<"IObject3D", "GUID">());
}

BOOL IObject3D::IsSelected()
{
    return host::Call<host::AsBool>(*this, host::Row<"IObject3D", "IsSelected">());
}

IRoom IObject3D::Room(LONG which)
{
    // The argument follows the row and is passed on unchanged, with no range check on this side.
    return host::Call<IRoom>(*this, host::Row<"IObject3D", "Room">(), which);
}

IStory IObject3D::Story()
{
    return host::Call<IStory>(*this, host::Row<"IObject3D", "Story">());
}

IBuilding IObject3D::Building()
{
    return host::Call<IBuilding>(*this, host::Row<"IObject3D", "Building">());
}

BOOL IObject3D::IsQ3XObject()
{
    return host::Call<host::AsBool>(*this, host::Row<"IObject3D", "IsQ3XObject">());
}

BOOL IObject3D::NotRepublishable()
{
    return host::Call<host::AsBool>(*this, host::Row<"IObject3D", "NotRepublishable">());
}

CHostCollection<IMaterial> IObject3D::Materials()
{
    return host::Call<CHostCollection<IMaterial>>(*this, host::Row<"IObject3D", "Materials">());
}

std::string IObjectConstructor::GetFileName()
{
    return host::Call<std::string>(*this, host::Row<"IObjectConstructor", "FileName">());
}

std::string IObjectConstructor::GetRelativeFileName()
{
    return host::Call<std::string>(*this, host::Row<"IObjectConstructor", "RelativeFileName">());
}

LONG IObjectConstructor::GetDuration()
{
    return host::Call<LONG>(*this, host::Row<"IObjectConstructor", "Duration">());
}

CHostCollection<IObject3D> IObjectConstructor::GetObjects()
{
    // Closes the loop with IObject3D::GetObjectConstructor: from one object a caller can reach its
    // constructor and from there a collection of objects.
    return host::Call<CHostCollection<IObject3D>>(*this, host::Row<"IObjectConstructor", "Objects">());
}

LONG IObjectConstructor::GetID()
{
    return host::Call<LONG>(*this, host::Row<"IObjectConstructor", "ID">());
}

CHostCollection<ITexture> IObjectConstructor::Textures()
{
    return host::Call<CHostCollection<ITexture>>(*this, host::Row<"IObjectConstructor", "Textures">());
}

LONG IObjectConstructor::Properties()
{
    return host::Call<LONG>(*this, host::Row<"IObjectConstructor", "Properties">());
}

CHostCollection<IMaterial> IObjectConstructor::Materials()
{
    return host::Call<CHostCollection<IMaterial>>(*this, host::Row<"IObjectConstructor", "Materials">());
}

LONG IMaterial::GetDiffuseColor()
{
    // The colour stays the LONG that the call delivers; no channels are split or reordered here,
    // so whoever uses it must deal with the packing.
    return host::Call<LONG>(*this, host::Row<"IMaterial", "DiffuseColor">());
}

LONG IMaterial::GetSpecularColor()
{
    return host::Call<LONG>(*this, host::Row<"IMaterial", "SpecularColor">());
}

BOOL IMaterial::GetTransparent()
{
    return host::Call<host::AsBool>(*this, host::Row<"IMaterial", "Transparent">());
}

// The spelling without the second "s" is the table's member name. Correcting the string alone
// would ask for a different row, and correcting the method name would part it from the table's
// wrapper.
float IMaterial::GetTranparency()
{
    return host::Call<float>(*this, host::Row<"IMaterial", "Tranparency">());
}

float IMaterial::GetHighlightExponent()
{
    return host::Call<float>(*this, host::Row<"IMaterial", "HighlightExponent">());
}

float IMaterial::GetAmbientCoefficient()
{
    return host::Call<float>(*this, host::Row<"IMaterial", "AmbientCoefficient">());
}

float IMaterial::GetDiffuseCoefficient()
{
    return host::Call<float>(*this, host::Row<"IMaterial", "DiffuseCoefficient">());
}

float IMaterial::GetSpecularCoefficient()
{
    return host::Call<float>(*this, host::Row<"IMaterial", "SpecularCoefficient">());
}

LONG IMaterial::GetFlags()
{
    return host::Call<LONG>(*this, host::Row<"IMaterial", "Flags">());
}

BOOL ITexture::GetUseTexture()
{
    return host::Call<host::AsBool>(*this, host::Row<"ITexture", "UseTexture">());
}

BOOL ITexture::GetMixColorAndTexture()
{
    return host::Call<host::AsBool>(*this, host::Row<"ITexture", "MixColorAndTexture">());
}

LONG ITexture::GetColor()
{
    return host::Call<LONG>(*this, host::Row<"ITexture", "Color">());
}

float ITexture::GetxRaport()
{
    // The lower-case x belongs to the member name and is kept after Get, so the wrapper is
    // GetxRaport and not GetXRaport; yRaport follows the same rule.
    return host::Call<float>(*this, host::Row<"ITexture", "xRaport">());
}

float ITexture::GetyRaport()
{
    return host::Call<float>(*this, host::Row<"ITexture", "yRaport">());
}

float ITexture::GetAngle()
{
    return host::Call<float>(*this, host::Row<"ITexture", "Angle">());
}

float ITexture::GetWidth()
{
    return host::Call<float>(*this, host::Row<"ITexture", "Width">());
}

float ITexture::GetHeight()
{
    return host::Call<float>(*this, host::Row<"ITexture", "Height">());
}

BOOL ITexture::GetUseOriginalSize()
{
    // This flag is only reported. GetWidth and GetHeight read their own rows whatever it says, so
    // a caller that cares must combine the three.
    return host::Call<host::AsBool>(*this, host::Row<"ITexture", "UseOriginalSize">());
}

std::string ITexture::GetName()
{
    return host::Call<std::string>(*this, host::Row<"ITexture", "Name">());
}
