/*
 * Writes the drawing objects of a plan, the labelings and their fonts as XML. MakeDrawingObject
 * asks an untyped item for its interfaces and returns the matching model object, whose
 * CreateElement and then WriteProperties produce the element and its contents. A polygon can take
 * a second path: WritePolygonProperty builds one on the spot and nests it in another object's
 * element. Fonts bypass CreateElement; WriteFontOf appends the font element straight to the
 * owner's element, so the owner must have made that element first.
 */
#include "KtHxmExport/model/Drawing.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/host/HostFont.h"
#include "KtHxmExport/model/StringTable.h"

void CKtMasterObject::WritePolygonProperty(const char* name, const IPolygon2D& polygon)
{
    // A proxy without an interface leaves no trace, not even the empty group.
    if (!HasDispatch(polygon))
        return;
    // The group has to be opened first, because GetCurrentSubElement supplies it as the polygon's
    // parent in the constructor call below.
    AddProperty(name, {});
    // The polygon lives on the stack for this call and does not join m_children, so the owner's
    // child list does not show it.
    CKtPolygon2D subObject(polygon, GetDocument(), GetCurrentSubElement());
    WriteSubObject(subObject);
}

CKtPolygon2D::CKtPolygon2D(const IPolygon2D& polygon, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_polygon(CopyHostObject(polygon))
{
}

void CKtPolygon2D::CollectChildren(CKtObjectArray& children)
{
    // No child is added here. The call still matters because it clears the caller's array, which
    // may hold entries of another object.
    CopyChildren(children);
}

void CKtPolygon2D::CreateElement()
{
    // An empty ID text means that no ID attribute is written; the line, shape and label elements
    // do the same.
    if (m_polygon)
        CreateObjectElement("IPolygon2D", {});
}

int CKtPolygon2D::WriteProperties()
{
    return WriteCaught(m_polygon != nullptr, [this] {
        IPolygon2D& polygon = *m_polygon;
        namespace m = host::members::IPolygon2D;
        WriteMembers(polygon, {m::BackColor, m::BackStyle, m::BorderColor, m::BorderStyle, m::BorderWidth, m::Closed,
                               m::DrawMode, m::FillColor, m::FillStyle});
        auto points = polygon.GetPoints();
        WritePointList("Points", points);
    });
}

void CKtPolygon2D::CountObject(CKtProjectStructure& structure)
{
    structure.CountPolygon2D();
}

std::string CKtPolygon2D::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_POLYGON2D);
}

CKtFont::CKtFont(XML_DOMDocument* document, XML_DOMElement* parentElement) : CKtMasterObject(document, parentElement)
{
}

int CKtFont::WriteFont(IFont* font, XML_DOMElement* parent)
{
    // Both tests come before the element is made, so a call without a font leaves no empty "IFont"
    // behind.
    if (font == nullptr || parent == nullptr)
        return 1;
    XML_DOMElement* element = CreateChildElement(parent, "IFont");
    if (element == nullptr)
        return 1;
    const host::CHostFontValues values = host::ReadFont(*font);
    // A value that the font did not give is skipped, so a missing element means unknown and not
    // false or 0.
    const auto write = [this, element](const char* name, const auto& value, auto format) {
        if (value)
            AddPropertyTo(element, name, format(*value));
    };
    write("Bold", values.bold, FormatBool);
    write("Charset", values.charset, FormatInt);
    write("Italic", values.italic, FormatBool);
    write("Name", values.name, [](const std::string& name) { return name; });
    if (values.size) {
        // The size is a 64-bit currency value in units of 1/10000: 8.25 points arrive as 82500 and
        // give SizeHi 0 and SizeLo 82500.
        const int64_t size = values.size->int64;
        AddPropertyTo(element, "SizeHi", FormatInt(static_cast<int32_t>(size >> 32)));
        // The low half is printed as a signed number. A half of 0x80000000 comes out as
        // -2147483648, so a reader must turn SizeLo back into unsigned 32 bits before joining it
        // with SizeHi.
        AddPropertyTo(element, "SizeLo", FormatInt(static_cast<int32_t>(static_cast<uint32_t>(size & 0xFFFFFFFF))));
    }
    write("StrikeThrough", values.strikeThrough, FormatBool);
    write("Underline", values.underline, FormatBool);
    write("Weight", values.weight, FormatInt);
    return 0;
}

void CKtFont::WriteFontOf(const VARIANT& value, XML_DOMDocument* document, XML_DOMElement* ownElement)
{
    // The smart pointer keeps the font alive until it has been written and releases its reference
    // on return.
    platform::com::ComPtr<IFont> font = host::FontOf(value);
    if (!font)
        return;
    CKtFont writer(document, ownElement);
    writer.WriteFont(font.Get(), ownElement);
}

// ---- CKtLine ------------------------------------------------------------------------------------

CKtLine::CKtLine(const ILine& line, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_line(CopyHostObject(line))
{
}

void CKtLine::CreateElement()
{
    if (m_line)
        CreateObjectElement("ILine", {});
}

int CKtLine::WriteProperties()
{
    return WriteCaught(m_line != nullptr, [this] {
        namespace m = host::members::ILine;
        WriteMembers(*m_line, {m::BorderColor, m::BorderStyle, m::BorderWitdh, m::DrawMode, m::X1, m::Y1, m::X2, m::Y2});
    });
}

void CKtLine::CountObject(CKtProjectStructure& structure)
{
    structure.CountLine();
}

std::string CKtLine::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_LINE);
}

// ---- CKtShape -----------------------------------------------------------------------------------

CKtShape::CKtShape(const IShape& shape, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_shape(CopyHostObject(shape))
{
}

void CKtShape::CreateElement()
{
    if (m_shape)
        CreateObjectElement("IShape", {});
}

int CKtShape::WriteProperties()
{
    return WriteCaught(m_shape != nullptr, [this] {
        namespace m = host::members::IShape;
        WriteMembers(*m_shape, {m::Angle, m::BackColor, m::BackStyle, m::BorderColor, m::BorderStyle, m::BorderWidth,
                                m::DrawMode, m::FillColor, m::FillStyle, m::Height, m::Left, m::Shape, m::Top,
                                m::Width});
    });
}

void CKtShape::CountObject(CKtProjectStructure& structure)
{
    structure.CountShape();
}

std::string CKtShape::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_SHAPE);
}

// ---- CKtLabel -----------------------------------------------------------------------------------

CKtLabel::CKtLabel(const ILabel& label, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_label(CopyHostObject(label))
{
}

void CKtLabel::CreateElement()
{
    if (m_label)
        CreateObjectElement("ILabel", {});
}

int CKtLabel::WriteProperties()
{
    return WriteCaught(m_label != nullptr, [this] {
        ILabel& label = *m_label;
        namespace m = host::members::ILabel;
        WriteMembers(label, {m::Alignment, m::Angle, m::Autosize, m::BackColor, m::BackStyle, m::BorderStyle,
                             m::Caption, m::ForeColor, m::Height, m::Left, m::Top, m::Witdh, m::WordWrap});
        // The font goes into the label's own element, next to the plain members, and not into the
        // current group.
        CKtFont::WriteFontOf(label.GetFont(), GetDocument(), GetOwnElement());
    });
}

void CKtLabel::CountObject(CKtProjectStructure& structure)
{
    structure.CountLabel();
}

std::string CKtLabel::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_LABEL);
}

// ---- CKtLabeling --------------------------------------------------------------------------------

CKtLabeling::CKtLabeling(const ILabeling& labeling, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_labeling(CopyHostObject(labeling))
{
}

void CKtLabeling::CreateElement()
{
    // Unlike the drawing objects above, a labeling carries its host ID as an attribute.
    if (m_labeling)
        CreateObjectElement("ILabeling", FormatInt(m_labeling->GetID()));
}

int CKtLabeling::WriteProperties()
{
    return WriteCaught(m_labeling != nullptr, [this] {
        ILabeling& labeling = *m_labeling;
        namespace m = host::members::ILabeling;
        WriteMembers(labeling, {m::Angle, m::Color, m::Text});
        WriteReferenceID("StoryReference", labeling.GetStory());
        CKtFont::WriteFontOf(labeling.GetFont(), GetDocument(), GetOwnElement());
        float x = 0.0f;
        float y = 0.0f;
        // Without a position from the host, PosX and PosY are left out; the zeros above are not
        // written in their place.
        if (labeling.GetPosition(x, y))
            WritePosition(x, y);
    });
}

void CKtLabeling::CountObject(CKtProjectStructure& structure)
{
    structure.CountLabeling();
}

std::string CKtLabeling::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_LABELING);
}

// ---- CKtInterfaceTest ---------------------------------------------------------------------------

bool CKtInterfaceTest::IsShape(const COleDispatchDriver& item) const
{
    return host::QueryAs<IShape>(item).IsValid();
}

bool CKtInterfaceTest::IsLine(const COleDispatchDriver& item) const
{
    return host::QueryAs<ILine>(item).IsValid();
}

bool CKtInterfaceTest::IsPolygon2D(const COleDispatchDriver& item) const
{
    return host::QueryAs<IPolygon2D>(item).IsValid();
}

bool CKtInterfaceTest::IsLabel(const COleDispatchDriver& item) const
{
    return host::QueryAs<ILabel>(item).IsValid();
}

std::unique_ptr<CKtMasterObject> CKtInterfaceTest::MakeDrawingObject(const COleDispatchDriver& item,
                                                                     XML_DOMDocument* document,
                                                                     XML_DOMElement* parentElement) const
{
    // The proxies below borrow this pointer: FALSE keeps them from releasing the item's reference
    // when the temporary ends.
    const LPDISPATCH dispatch = item.m_lpDispatch;
    // The first match wins. An item that answered both IShape and ILabel would become a CKtShape,
    // so reordering the tests can change the exported type.
    if (IsShape(item))
        return std::make_unique<CKtShape>(IShape(dispatch, FALSE), document, parentElement);
    if (IsLine(item))
        return std::make_unique<CKtLine>(ILine(dispatch, FALSE), document, parentElement);
    if (IsPolygon2D(item))
        return std::make_unique<CKtPolygon2D>(IPolygon2D(dispatch, FALSE), document, parentElement);
    if (IsLabel(item))
        return std::make_unique<CKtLabel>(ILabel(dispatch, FALSE), document, parentElement);
    // A caller has to test for null before AddChild, which uses the pointer at once.
    return nullptr;
}
