#pragma once
// The plan drawing objects of a story. A 2D polygon ("IPolygon2D") also serves as a sub-object:
// openings write their outline with it in place. CKtFont writes the "IFont" element of labels,
// labelings and rooms.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"
#include "platform/com/Interfaces.h"

class CKtPolygon2D : public CKtMasterObject {
public:
    CKtPolygon2D(const IPolygon2D& polygon, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtPolygon2D"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<IPolygon2D> m_polygon;
};

class CKtLine : public CKtMasterObject {
public:
    CKtLine(const ILine& line, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtLine"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<ILine> m_line;
};

class CKtShape : public CKtMasterObject {
public:
    CKtShape(const IShape& shape, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtShape"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<IShape> m_shape;
};

// A text label of the plan, with its font last.
class CKtLabel : public CKtMasterObject {
public:
    CKtLabel(const ILabel& label, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtLabel"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<ILabel> m_label;
};

// A labeling of the project, written under the story it names.
class CKtLabeling : public CKtMasterObject {
public:
    CKtLabeling(const ILabeling& labeling, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtLabeling"; }
    std::string GetDisplayName() const override;

private:
    CHostObject<ILabeling> m_labeling;
};

// The kind of an item of a story's mixed collection of plan drawing objects, asked by
// QueryInterface in the order shape, line, polygon, label; what it gave is released at once.
struct CKtInterfaceTest {
    bool IsShape(const COleDispatchDriver& item) const;
    bool IsLine(const COleDispatchDriver& item) const;
    bool IsPolygon2D(const COleDispatchDriver& item) const;
    bool IsLabel(const COleDispatchDriver& item) const;

    // The model object of the first kind the item answers; null when it answers none.
    std::unique_ptr<CKtMasterObject> MakeDrawingObject(const COleDispatchDriver& item, XML_DOMDocument* document,
                                                       XML_DOMElement* parentElement) const;
};

// Writes fonts; it stands in no walk and has no host object.
class CKtFont : public CKtMasterObject {
public:
    CKtFont(XML_DOMDocument* document, XML_DOMElement* parentElement);

    // An "IFont" element appended to parent, with one child per getter of the font that answers
    // S_OK. 1 without font, parent or element; else 0.
    int WriteFont(IFont* font, XML_DOMElement* parent);

    // The font of an owner: when the value holds an object that answers IFont, its "IFont"
    // element under the owner's own element; nothing otherwise.
    static void WriteFontOf(const VARIANT& value, XML_DOMDocument* document, XML_DOMElement* ownElement);
};
