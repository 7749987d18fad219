#pragma once
// The 3D objects of a story with their materials, textures and members ("IObject3D"), the
// materials ("IMaterial") and the object constructors of the project ("IObjectConstructor").
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

// Groups nest only a few levels in a real project; a host whose group contains itself (directly
// or through others) would otherwise recurse until the stack is gone. Members deeper than this
// are left out.
inline constexpr int kMaxGroupDepth = 64;

class CKtObject3D : public CKtMasterObject {
public:
    // depth: how many groups hold the object (0 for an object of a story).
    CKtObject3D(const IObject3D& object, XML_DOMDocument* document, XML_DOMElement* parentElement, int depth = 0);

    void CollectChildren(CKtObjectArray& children) override;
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
    int m_depth = 0;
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
