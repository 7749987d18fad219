#pragma once
// The model class of the host application object: the root of both walks. It writes "IKelto"
// with the program properties and the empty "ObjectConstructors" element, and makes the
// project's top-level objects.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"
#include "KtHxmExport/model/Story.h"

class CKtKelto : public CKtMasterObject {
public:
    // application: the connection's application object, borrowed (not owned, not released).
    CKtKelto(COleDispatchDriver* application, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CollectChildren(CKtObjectArray& children) override;
    // Also empties the walk's index of items by story.
    void ClearChildren() override;
    void CreateElement() override;
    int WriteProperties() override;
    std::string GetTypeName() const override { return "CKtKelto"; }

    // The parent element of the object constructors; null until CreateElement made it.
    XML_DOMElement* GetObjectConstructorsElement() const { return m_objectConstructors; }

private:
    void CollectProject();
    void CollectTerrains();
    void CollectBuildings();
    void CollectDwellings();
    void CollectObjectConstructors();

    IKelto m_kelto; // a view on the borrowed application object, or empty
    XML_DOMElement* m_objectConstructors = nullptr;
    CKtStoryItems m_storyItems; // read during one walk, emptied at its end
};
