#pragma once
// The base of every model class. A model object wraps one host object: in the analysis walk it
// counts itself and makes its children, in the export walk it also writes one element of the
// export document with its properties. The walks drive it only through the virtual operations.
//
// Document conventions: an object's element is named after its host interface ("IWall") and
// carries the host's ID as attribute "ID" where the host gives one; properties are child elements
// with their value as text; a property with an empty value is an empty element that groups the
// sub-objects and references written after it (the current sub-element) until the next such
// property. Every value passes the control-byte map (tab, line feed and carriage return stay;
// the other bytes below 0x20 become blanks, as do the characters U+FFFE and U+FFFF) before it
// enters the document.
//
// Ownership: an object owns its children (made by CollectChildren, deleted by ClearChildren or
// with the object) and the handles of the elements it made; deleting a handle never removes its
// element from the document. The document, the parent element and the application object are
// borrowed.
#include "KSXML/XML_DOM.h"
#include "KtHxmExport/host/HostProxy.h"
#include "platform/com/DispatchDriver.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <initializer_list>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CKtProjectStructure;
struct CKtRunState;
class IPoint2D;
class IPolygon2D;
class ITexture;
template <typename T>
class CHostCollection;

class CKtMasterObject;
using CKtObjectArray = std::vector<CKtMasterObject*>;

class CKtMasterObject {
public:
    CKtMasterObject(XML_DOMDocument* document = nullptr, XML_DOMElement* parentElement = nullptr);
    virtual ~CKtMasterObject();
    CKtMasterObject(const CKtMasterObject&) = delete;
    CKtMasterObject& operator=(const CKtMasterObject&) = delete;

    // Makes the children (each with its host object, this document and this object's element as
    // parent element) in walk order, keeps them, and copies the list into children.
    virtual void CollectChildren(CKtObjectArray& children);
    // Deletes the children depth first, the last child first.
    virtual void ClearChildren();
    virtual void CreateElement();
    // 0 written, 1 no host object, 2 a failure was caught; the base writes nothing and returns 4.
    virtual int WriteProperties();
    // Counts into the counter of other objects.
    virtual void CountObject(CKtProjectStructure& structure);
    virtual std::string GetTypeName() const;
    // The name in the export log; an empty name gives no log line.
    virtual std::string GetDisplayName() const;
    virtual void SetApplication(COleDispatchDriver* application);

    // Value formats of the document: "%d", "%d" of 0 or 1, "%f", "%f" of the widened float.
    static std::string FormatInt(int32_t value);
    static std::string FormatBool(int32_t value);
    static std::string FormatDouble(double value);
    static std::string FormatFloat(float value);

    // Whether the driver is given and holds an interface.
    static bool IsDispatchValid(const COleDispatchDriver* driver);
    static bool HasDispatch(const COleDispatchDriver& driver);

    XML_DOMDocument* GetDocument() const { return m_document; }
    XML_DOMElement* GetParentElement() const { return m_parentElement; }
    XML_DOMElement* GetOwnElement() { return HeldElement(m_ownElement); }
    XML_DOMElement* GetCurrentSubElement() { return HeldElement(m_currentSubElement); }
    COleDispatchDriver* GetApplication() const { return m_application; }
    // The state of the export run that this object writes for (borrowed); children and
    // sub-objects take it over when they are added or written.
    void SetRunState(CKtRunState* run) { m_run = run; }
    CKtRunState* GetRunState() const { return m_run; }
    size_t GetChildCount() const { return m_children.size(); }

protected:
    // Takes a new child into this object's keeping; returns it.
    CKtMasterObject* AddChild(std::unique_ptr<CKtMasterObject> child);
    // Copies the kept children into the walk's array.
    void CopyChildren(CKtObjectArray& children) const;

    // Creates this object's element under the parent element once, with the attribute "ID" when
    // id is not empty.
    void CreateObjectElement(const char* name, const std::string& id);
    // A non-empty value: a child element of the own element holding the value. An empty value:
    // an empty child element that becomes the current sub-element.
    void AddProperty(const char* name, const std::string& value);
    // The members that a class writes under their own name, in the order listed: each is read
    // from the host just before it is written and formatted by its row's type ("%d" for I2 and
    // I4, "%d" of 0 or 1 for BOOL, "%f" for R8, "%f" of the widened float for R4, texts as they
    // stand). The names come from host::members, so that a name the interface does not have as
    // a plain member does not compile:
    //
    //     namespace m = host::members::IChimney;
    //     WriteMembers(chimney, {m::Angle, m::Height, m::Remark});
    //
    // A failing read raises (as the proxies do) and ends the list there: what was written before
    // it stays in the document.
    template <typename Proxy>
    void WriteMembers(Proxy& object, std::initializer_list<host::PlainMember<Proxy>> members)
    {
        for (const host::PlainMember<Proxy>& member : members)
            AddProperty(member.name, ReadMember(object, member));
    }
    // One plain member read and formatted as WriteMembers does, for a value written under another
    // name or into another element.
    template <typename Proxy>
    static std::string ReadMember(Proxy& object, const host::PlainMember<Proxy>& member)
    {
        return ReadPlainMember(object, member.row());
    }
    // A child element of the current sub-element holding the value.
    void AddSubProperty(const char* name, const std::string& value);
    // A child element of element holding the value.
    void AddPropertyTo(XML_DOMElement* element, const char* name, const std::string& value);
    // An empty child element of element, kept by this object; null without element or document.
    XML_DOMElement* CreateChildElement(XML_DOMElement* element, const char* name);

    // A reference list of a collection: when the collection holds an interface, the empty
    // property `list`, then per item with an interface an `entry` element holding `property`, the
    // item's ID (Count read again before every item).
    template <typename T>
    void WriteReferenceList(const char* list, const char* entry, const char* property, CHostCollection<T>& items)
    {
        if (!items.IsValid())
            return;
        AddProperty(list, {});
        items.ForEach([this, entry, property](T& item) {
            XML_DOMElement* reference = CreateChildElement(GetCurrentSubElement(), entry);
            AddPropertyTo(reference, property, FormatInt(item.GetID()));
        });
    }

    // A list of sub-objects: when the collection holds an interface, the empty property `name`,
    // then a Model sub-object per item with an interface, inside it.
    template <typename Model, typename Item>
    void WriteSubObjectList(const char* name, CHostCollection<Item>& items)
    {
        if (!items.IsValid())
            return;
        AddProperty(name, {});
        items.ForEach([this](Item& item) {
            Model subObject(item, GetDocument(), GetCurrentSubElement());
            WriteSubObject(subObject);
        });
    }

    // A reference: when the referenced object holds an interface, `name` with its ID.
    template <typename Proxy>
    void WriteReferenceID(const char* name, Proxy referenced)
    {
        if (referenced.IsValid())
            AddProperty(name, FormatInt(referenced.GetID()));
    }

    // The texture names of a window, roof window or dormer: with a texture count (read once)
    // above 0, the empty property "TextureNames" and per index from 0 an `entry` element holding
    // "TextureName".
    template <typename Proxy>
    void WriteTextureNameList(Proxy& owner, const char* entry)
    {
        const LONG count = owner.GetTextureCount();
        if (count <= 0)
            return;
        AddProperty("TextureNames", {});
        for (LONG index = 0; index < count; ++index) {
            XML_DOMElement* texture = CreateChildElement(GetCurrentSubElement(), entry);
            AddPropertyTo(texture, "TextureName", owner.TextureName(index));
        }
    }

    // Writes the object list of an array member (the 3D objects of a building or story): at the
    // first index the empty property "ObjectReferenceIDs", then per readable object an
    // "ObjectReference" holding "ObjectReferenceID". A value without an array visits the one
    // index 0 (an empty list element); an empty array writes nothing.
    void AddObjectReferenceList(const VARIANT& objects);

    // The protocol of WriteProperties: 1 without host object; else the writes, 0, or 2 when they
    // raise (what was written before stays in the document).
    template <typename Write>
    static int WriteCaught(bool hasHostObject, Write&& write)
    {
        if (!hasHostObject)
            return 1;
        try {
            write();
        } catch (...) {
            return 2;
        }
        return 0;
    }

    // Sub-objects written inside this object's element: made on the stack with the document and
    // the current sub-element, then CreateElement and WriteProperties.
    void WriteSubObject(CKtMasterObject& subObject);

    // A point list ("OuterContour", "Hole", "Points", a reveal polygon): the empty property
    // `name`, then one "IPoint2D" per point of the collection that holds an interface (Count
    // read again before every item). Nothing when the collection holds no interface.
    void WritePointList(const char* name, CHostCollection<IPoint2D>& points);

    // A position: "PosX" and "PosY".
    void WritePosition(float x, float y);
    // The corners of a line or outline: "PosX1", "PosY1", "PosX2", ... from x1, y1, x2, y2, ...
    void WriteCornerPositions(std::initializer_list<float> coordinates);

    // A texture property: when the texture holds an interface, the empty property `name` and the
    // "ITexture" sub-object inside it.
    void WriteTextureProperty(const char* name, const ITexture& texture);

    // A 2D polygon property: when the polygon holds an interface, the empty property `name` and
    // the "IPolygon2D" sub-object inside it.
    void WritePolygonProperty(const char* name, const IPolygon2D& polygon);

    intptr_t m_context = 0;

private:
    static std::string ReadPlainMember(COleDispatchDriver& object, const host::HostMember& row);
    static void AppendText(XML_DOMElement& element, const char* name, const std::string& value);
    static XML_DOMElement* HeldElement(XML_DOMElement& element) { return element.isNull() ? nullptr : &element; }

    std::vector<std::unique_ptr<CKtMasterObject>> m_children;
    XML_DOMDocument* m_document = nullptr;
    XML_DOMElement* m_parentElement = nullptr;
    // The handles are held by value (a null handle: none yet); the further elements in a list,
    // whose entries keep their place while the list grows.
    XML_DOMElement m_ownElement;
    XML_DOMElement m_currentSubElement;
    std::list<XML_DOMElement> m_furtherElements;
    COleDispatchDriver* m_application = nullptr;
    CKtRunState* m_run = nullptr;
};

// A model object's copy of its host proxy, kept inside the model object (no allocation of its
// own), or none; it reads like a pointer to the proxy.
template <typename T>
class CHostObject {
public:
    CHostObject() = default;
    explicit CHostObject(const T& proxy) : m_proxy(proxy) {}

    explicit operator bool() const { return m_proxy.has_value(); }
    T& operator*() { return *m_proxy; }
    const T& operator*() const { return *m_proxy; }
    T* operator->() { return &*m_proxy; }
    const T* operator->() const { return &*m_proxy; }
    friend bool operator==(const CHostObject& object, std::nullptr_t) { return !object.m_proxy; }

private:
    std::optional<T> m_proxy;
};

// A copy of a host proxy when it holds an interface, else none.
template <typename T>
CHostObject<T> CopyHostObject(const T& proxy)
{
    if (!CKtMasterObject::HasDispatch(proxy))
        return {};
    return CHostObject<T>(proxy);
}
