#pragma once
// The model class of a dwelling: "IDwelling" (no "ID") with its name and the reference IDs of
// its buildings, stories and rooms.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

class CKtDwelling : public CKtMasterObject {
public:
    CKtDwelling(const IDwelling& dwelling, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtDwelling"; }
    std::string GetDisplayName() const override;

private:
    // The empty list element, then one entry element per valid item holding the item's ID.
    template <typename T, typename GetId>
    void WriteReferenceList(CHostCollection<T> items, const char* listName, const char* entryName,
                            const char* idName, GetId getId);

    CHostObject<IDwelling> m_dwelling;
};
