#pragma once
// The 3D objects of a story with their materials, textures and members ("IObject3D"), the
// materials ("IMaterial") and the object constructors of the project ("IObjectConstructor").
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"
#include "KtHxmExport/model/NestedWalk.h"

#include <string>

class CKtObject3D : public CKtMasterObject {
public:
    // depth: how many groups hold the object (0 for an object of a story); walk: the walk of the
    // group that holds it (none for an object of a story: it takes the run's, or, outside a run,
    // one of its own).
    CKtObject3D(const IObject3D& object, XML_DOMDocument* document, XML_DOMElement* parentElement, int depth = 0,
                CKtNestedWalk* walk = nullptr);

    // Materials, textures, then the members that the group walk takes.
    void CollectChildren(CKtObjectArray& children) override;
    void ClearChildren() override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtObject3D"; }
    std::string GetDisplayName() const override;

private:
    void WriteReferences(IObject3D& object);
    // The 16 values "M11" ... "M44" under `name`, when the host gives a matrix of 16 floats.
    void WriteTransformation(const char* name, BOOL given, const COleVariant& matrix);

    CHostObject<IObject3D> m_object;
    CKtNestingPlace m_place;
};

class CKtMaterial : public CKtMasterObject {
public:
    CKtMaterial(const IMaterial& material, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtMaterial"; }

private:
    CHostObject<IMaterial> m_material;
};

class CKtObjectConstructor : public CKtMasterObject {
public:
    CKtObjectConstructor(const IObjectConstructor& constructor, XML_DOMDocument* document,
                         XML_DOMElement* parentElement);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtObjectConstructor"; }

private:
    CHostObject<IObjectConstructor> m_constructor;
};
