/*
 * Holds what the model classes share: the list of owned children, the XML element of the object
 * and the text form of host values. CreateObjectElement sets m_ownElement once; AddProperty writes
 * into it, and with an empty value opens a group in m_currentSubElement that AddSubProperty and
 * the list writers fill. Writers called without a document or a target element do nothing, so a
 * wrong order of calls shows up as missing output and not as an error.
 */
#include "KtHxmExport/model/MasterObject.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/host/HostArrays.h"
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/DocumentText.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace {

// The value as it enters the document: control bytes and the characters that XML forbids become
// blanks.
const char* CleanValue(const std::string& value, std::string& cleaned)
{
    // The result points into value or into cleaned, so both must outlive its use. The copy is made
    // just for text that needs it.
    if (!NeedsDocumentCleaning(value))
        return value.c_str();
    cleaned = value;
    CleanDocumentText(cleaned);
    return cleaned.c_str();
}

std::string FixedSixDecimals(double value)
{
    // Large enough for "%f" of every double ("-" and 309 digits before the point).
    char buffer[400];
    // The longest finite value takes 317 characters: sign, 309 digits, point and six decimals.
    // to_chars ignores the locale, so the decimal sign is a point.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec == std::errc())
        return std::string(buffer, result.ptr);
    const int length = std::snprintf(buffer, sizeof buffer, "%f", value);
    return std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

} // namespace

CKtMasterObject::CKtMasterObject(XML_DOMDocument* document, XML_DOMElement* parentElement)
    : m_document(document), m_parentElement(parentElement)
{
}

CKtMasterObject::~CKtMasterObject()
{
    // Children that a walk left behind (it was left by an exception) go with their parent,
    // the last first.
    ClearChildren();
}

void CKtMasterObject::CollectChildren(CKtObjectArray& children)
{
    CopyChildren(children);
}

void CKtMasterObject::ClearChildren()
{
    while (!m_children.empty()) {
        // The child clears itself through the virtual call while it is still complete; from its
        // destructor just the base version would run.
        if (m_children.back())
            m_children.back()->ClearChildren();
        m_children.pop_back();
    }
}

void CKtMasterObject::CreateElement() {}

int CKtMasterObject::WriteProperties()
{
    return 4;
}

void CKtMasterObject::CountObject(CKtProjectStructure& structure)
{
    structure.CountOther();
}

std::string CKtMasterObject::GetTypeName() const
{
    return "CKtMasterObject";
}

std::string CKtMasterObject::GetDisplayName() const
{
    return {};
}

void CKtMasterObject::SetApplication(COleDispatchDriver* application)
{
    m_application = application;
}

std::string CKtMasterObject::FormatInt(int32_t value)
{
    return std::to_string(value);
}

std::string CKtMasterObject::FormatBool(int32_t value)
{
    return std::to_string(value);
}

std::string CKtMasterObject::FormatDouble(double value)
{
    return FixedSixDecimals(value);
}

std::string CKtMasterObject::FormatFloat(float value)
{
    // Widening is exact, so the text shows the float's true value: 1234.5678f is written as
    // "1234.567749".
    return FixedSixDecimals(static_cast<double>(value));
}

std::string CKtMasterObject::ReadPlainMember(COleDispatchDriver& object, const host::HostMember& row)
{
    switch (row.result) {
    case host::vt::I2:
        return FormatInt(host::Call<SHORT>(object, row));
    case host::vt::I4:
        return FormatInt(host::Call<LONG>(object, row));
    case host::vt::BOOL:
        return FormatBool(host::Call<host::AsBool>(object, row));
    case host::vt::R4:
        return FormatFloat(host::Call<float>(object, row));
    case host::vt::R8:
        return FormatDouble(host::Call<double>(object, row));
    case host::vt::BSTR:
        return host::Call<std::string>(object, row);
    default:
        // Reached by a row with another result type, such as an object. Listing one among the
        // plain members is a programming error.
        throw std::logic_error(std::string("host member ") + row.name + " is not a plain value");
    }
}

bool CKtMasterObject::IsDispatchValid(const COleDispatchDriver* driver)
{
    return driver != nullptr && driver->m_lpDispatch != nullptr;
}

bool CKtMasterObject::HasDispatch(const COleDispatchDriver& driver)
{
    return driver.m_lpDispatch != nullptr;
}

CKtMasterObject* CKtMasterObject::AddChild(std::unique_ptr<CKtMasterObject> child)
{
    child->SetRunState(m_run);
    m_children.push_back(std::move(child));
    // The pointer stays valid while the list grows, as the object itself does not move, and ends
    // with ClearChildren.
    return m_children.back().get();
}

void CKtMasterObject::CopyChildren(CKtObjectArray& children) const
{
    children.clear();
    children.reserve(m_children.size());
    for (const auto& child : m_children)
        children.push_back(child.get());
}

void CKtMasterObject::CreateObjectElement(const char* name, const std::string& id)
{
    // A second call changes nothing, so an object has at most one element of its own.
    if (!m_document || !m_parentElement || !m_ownElement.isNull())
        return;
    XML_DOMElement element = m_document->createElement(name);
    if (!id.empty()) {
        std::string cleaned;
        element.setAttribute("ID", CleanValue(id, cleaned));
    }
    m_parentElement->appendChild(element);
    m_ownElement = std::move(element);
}

void CKtMasterObject::AppendText(XML_DOMElement& element, const char* name, const std::string& value)
{
    std::string cleaned;
    element.appendTextElement(name, CleanValue(value, cleaned));
}

void CKtMasterObject::AddProperty(const char* name, const std::string& value)
{
    if (!m_document || m_ownElement.isNull())
        return;
    // The value chooses the form: "2.500000" gives a text element, an empty string an empty group.
    // An empty host text therefore also replaces the group that AddSubProperty writes to.
    if (!value.empty()) {
        AppendText(m_ownElement, name, value);
        return;
    }
    m_currentSubElement = XML_DOMElement();
    XML_DOMElement group = m_document->createElement(name);
    m_ownElement.appendChild(group);
    m_currentSubElement = std::move(group);
}

void CKtMasterObject::AddSubProperty(const char* name, const std::string& value)
{
    if (!m_document || m_currentSubElement.isNull())
        return;
    AppendText(m_currentSubElement, name, value);
}

void CKtMasterObject::AddPropertyTo(XML_DOMElement* element, const char* name, const std::string& value)
{
    // Accepts a null element, so callers can pass on the result of CreateChildElement untested.
    if (!m_document || !element || !name || !*name)
        return;
    AppendText(*element, name, value);
}

XML_DOMElement* CKtMasterObject::CreateChildElement(XML_DOMElement* element, const char* name)
{
    if (!m_document || !element)
        return nullptr;
    // The handle is stored so that the returned pointer outlives this call. Callers may keep such
    // pointers, so m_furtherElements must not move its entries when it grows.
    XML_DOMElement& child = m_furtherElements.emplace_back(m_document->createElement(name));
    element->appendChild(child);
    return &child;
}

void CKtMasterObject::AddObjectReferenceList(const VARIANT& objects)
{
    auto array = host::ReadObjectArray<IObject3D>(objects);
    if (!array.VisitsIndexes())
        return;
    AddProperty("ObjectReferenceIDs", {});
    for (IObject3D& object : array.items) {
        XML_DOMElement* reference = CreateChildElement(GetCurrentSubElement(), "ObjectReference");
        AddPropertyTo(reference, "ObjectReferenceID", FormatInt(object.GetID()));
    }
}

void CKtMasterObject::WriteSubObject(CKtMasterObject& subObject)
{
    // Application and run state are set first so that the sub-object has them while writing, and
    // its element must exist before its properties. CountObject is not called here.
    subObject.SetApplication(m_application);
    subObject.SetRunState(m_run);
    subObject.CreateElement();
    subObject.WriteProperties();
}
