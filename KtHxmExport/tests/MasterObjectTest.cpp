// The model object base: element and property conventions, value formats, the control-byte map,
// ownership of children and element handles.
#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/model/MasterObject.h"
#include "KtHxmExport/tests/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace exporttest;

// A model object that exposes the element operations to the tests.
class Probe : public CKtMasterObject {
public:
    using CKtMasterObject::AddChild;
    using CKtMasterObject::AddProperty;
    using CKtMasterObject::AddPropertyTo;
    using CKtMasterObject::AddSubProperty;
    using CKtMasterObject::CreateChildElement;
    using CKtMasterObject::CreateObjectElement;
    using CKtMasterObject::CKtMasterObject;
    using CKtMasterObject::WriteSubObject;

    // Writes an "IPoint2D" with its coordinates when asked for its properties.
    std::string point;
    // Creates an element only when point is set, and passes an empty id so that it carries no ID
    // attribute. Probes whose point stays empty add nothing to the document through this call.
    void CreateElement() override
    {
        if (!point.empty())
            CreateObjectElement("IPoint2D", {});
    }
    // Runs after CreateElement within WriteSubObject, so x lands inside the new IPoint2D. Returns
    // 0, unlike the base method, which returns 4.
    int WriteProperties() override
    {
        AddProperty("x", point);
        return 0;
    }

    // Records its deletion.
    std::vector<std::string>* deleted = nullptr;
    std::string label;
    // This body runs before the base destructor. A grandchild's label can precede its parent's
    // only if the grandchild was deleted before the parent's own destruction began. The vector
    // behind deleted must outlive the probe.
    ~Probe() override
    {
        if (deleted)
            deleted->push_back(label);
    }
};

class MasterObjectTest : public ::testing::Test {
protected:
    // Must stay declared before root, which is initialised from it. Probes write through a pointer
    // to root, so their elements show up in Outline(root).
    XML_DOMDocument document = NewDocument();
    XML_DOMElement root = document.getDocumentElement();
};

TEST_F(MasterObjectTest, ElementCarriesTheIdOnlyWhenGiven)
{
    Probe withId(&document, &root);
    withId.CreateObjectElement("IWall", "-7");
    withId.CreateObjectElement("IWall", "8"); // a second call does nothing
    Probe withoutId(&document, &root);
    withoutId.CreateObjectElement("IProject", "");
    EXPECT_EQ(Outline(root), "KeltoDataExchange(IWall[ID=-7]() IProject())");
}

TEST_F(MasterObjectTest, EmptyValuesOpenGroupsThatHoldSubObjectsAndReferences)
{
    Probe object(&document, &root);
    object.CreateObjectElement("IWall", "3");
    object.AddSubProperty("Lost", "1"); // no group open yet
    object.AddProperty("Name", "Außenwand");
    // An empty value creates an element without text and makes it the current group. Vertices then
    // takes over that role, so First stays empty.
    object.AddProperty("First", "");
    object.AddProperty("Vertices", "");
    // The parent is the group open at this moment, so this has to follow the Vertices property;
    // earlier, the point would land in another element.
    Probe point(&document, object.GetCurrentSubElement());
    point.point = "1.500000";
    object.WriteSubObject(point);
    object.AddSubProperty("RoomReferenceID", "42");
    // Unlike an empty property, an empty sub-property opens no group. It gets an empty text node,
    // which Outline shows as "Empty=" rather than "Empty()".
    object.AddSubProperty("Empty", "");
    // A property with a value goes to the object's own element even while a group is open, so
    // Thickness becomes a sibling of Vertices.
    object.AddProperty("Thickness", "24.000000");
    XML_DOMElement* list = object.CreateChildElement(object.GetOwnElement(), "RoomReferenceIDs");
    object.AddPropertyTo(list, "RoomReferenceID", "5");
    // An empty name and a null parent are both ignored, so only the 5 reaches the list.
    object.AddPropertyTo(list, "", "6");
    object.AddPropertyTo(nullptr, "RoomReferenceID", "7");
    // Falling back to root lets a missing element fail the comparison instead of dereferencing
    // null.
    EXPECT_EQ(Outline(object.GetOwnElement() ? *object.GetOwnElement() : root),
              "IWall[ID=3](Name=Außenwand First() Vertices(IPoint2D(x=1.500000) RoomReferenceID=42 Empty=) "
              "Thickness=24.000000 RoomReferenceIDs(RoomReferenceID=5))");
}

TEST_F(MasterObjectTest, WithoutDocumentNothingIsWritten)
{
    Probe object(nullptr, nullptr);
    object.CreateObjectElement("IWall", "1");
    object.AddProperty("Name", "x");
    object.AddProperty("Group", "");
    EXPECT_EQ(object.GetOwnElement(), nullptr);
    EXPECT_EQ(object.GetCurrentSubElement(), nullptr);
    // Even a valid parent yields no child here, because the object itself has no document.
    EXPECT_EQ(object.CreateChildElement(&root, "List"), nullptr);

    // The reverse case: a document but no parent to attach to. No own element results and the root
    // stays empty.
    Probe noParent(&document, nullptr);
    noParent.CreateObjectElement("IWall", "1");
    noParent.AddProperty("Name", "x");
    EXPECT_EQ(noParent.GetOwnElement(), nullptr);
    EXPECT_EQ(Outline(root), "KeltoDataExchange()");
}

TEST_F(MasterObjectTest, ValuesAndIdsLoseControlBytesButKeepTabsAndLineBreaks)
{
    Probe object(&document, &root);
    // The control byte in the id becomes a blank, giving "1 ", so the length of the text is kept.
    object.CreateObjectElement("IWall", std::string("1\x01", 2));
    // The literal is split after some escapes because a hex escape takes in every hex digit that
    // follows: "\x0b" directly before "e" would be read as one number. The byte 0x7f is kept, as
    // are tab, line feed and carriage return.
    object.AddProperty("Remark", "a\tb\nc\rd\x0b" "e\x0c" "f\x1f" "g\x7f" "ü");
    object.AddProperty("Group", "");
    object.AddSubProperty("Sub", "x\x02y");
    // U+FFFE and U+FFFF become one blank each; their neighbours U+FFFD and U+FEFF stay.
    object.AddProperty("Name", "h\uFFFEi\uFFFFj\uFFFDk\uFEFF");
    EXPECT_EQ(Outline(root), "KeltoDataExchange(IWall[ID=1 ](Remark=a\tb\nc\rd e f g\x7fü Group(Sub=x y) "
                             "Name=h i j\uFFFDk\uFEFF))");
}

TEST(MasterObjectFormat, ValuesAreWrittenInTheirFormats)
{
    EXPECT_EQ(CKtMasterObject::FormatDouble(1.5), "1.500000");
    // Rounding to six decimals leaves zero, but the sign survives.
    EXPECT_EQ(CKtMasterObject::FormatDouble(-0.0000004), "-0.000000");
    EXPECT_EQ(CKtMasterObject::FormatDouble(2.0000005), "2.000001");
    EXPECT_EQ(CKtMasterObject::FormatDouble(1e20), "100000000000000000000.000000");
    // The largest double has 309 digits before the point, then the point and six decimals: 309 + 1
    // + 6 = 316. Any shortening in the formatter would show here.
    EXPECT_EQ(CKtMasterObject::FormatDouble(std::numeric_limits<double>::max()).size(), 316u);
    EXPECT_EQ(CKtMasterObject::FormatFloat(0.1f), "0.100000");
    EXPECT_EQ(CKtMasterObject::FormatFloat(21.5f), "21.500000");
    EXPECT_EQ(CKtMasterObject::FormatInt(-7), "-7");
    EXPECT_EQ(CKtMasterObject::FormatInt(std::numeric_limits<int32_t>::min()), "-2147483648");
    EXPECT_EQ(CKtMasterObject::FormatBool(1), "1");
    EXPECT_EQ(CKtMasterObject::FormatBool(0), "0");
}

TEST(MasterObjectBase, BaseOperations)
{
    CKtMasterObject object;
    CKtProjectStructure structure;
    object.CountObject(structure);
    // The base counts itself towards the progress only, leaving the total at 0.
    EXPECT_EQ(structure.GetProgressCount(), 1);
    EXPECT_EQ(structure.GetTotalCount(), 0);
    EXPECT_EQ(object.WriteProperties(), 4);
    EXPECT_EQ(object.GetTypeName(), "CKtMasterObject");
    EXPECT_EQ(object.GetDisplayName(), "");
    EXPECT_FALSE(CKtMasterObject::IsDispatchValid(nullptr));
    COleDispatchDriver empty;
    EXPECT_FALSE(CKtMasterObject::IsDispatchValid(&empty));
    EXPECT_FALSE(CKtMasterObject::HasDispatch(empty));
}

TEST_F(MasterObjectTest, ChildrenAreDeletedDepthFirstLastFirstAndElementsStay)
{
    // Declared before parent so that it is still alive when the last probe writes its label.
    std::vector<std::string> deleted;
    auto parent = std::make_unique<Probe>(&document, &root);
    parent->CreateObjectElement("IBuilding", "1");
    for (const char* label : {"a", "b"}) {
        auto child = std::make_unique<Probe>(&document, parent->GetOwnElement());
        child->label = label;
        child->deleted = &deleted;
        child->CreateObjectElement("IStory", label);
        auto grandchild = std::make_unique<Probe>(&document, child->GetOwnElement());
        grandchild->label = std::string(label) + "1";
        grandchild->deleted = &deleted;
        // The grandchild has to be handed over first, since child is null once it has been moved
        // into parent.
        child->AddChild(std::move(grandchild));
        parent->AddChild(std::move(child));
    }
    // Collects the direct children only: 2, not the 4 descendants. The array doesn't keep them
    // alive, as the labels below are recorded while it still exists, so its entries must not be
    // used after ClearChildren.
    CKtObjectArray walk;
    parent->CollectChildren(walk);
    ASSERT_EQ(walk.size(), 2u);

    parent->ClearChildren();
    // The last child goes first, and each child's own children go before it: b1, b, then a1, a.
    EXPECT_EQ(deleted, (std::vector<std::string>{"b1", "b", "a1", "a"}));
    EXPECT_EQ(parent->GetChildCount(), 0u);

    // Children that no walk cleared go with their parent.
    auto left = std::make_unique<Probe>(&document, parent->GetOwnElement());
    left->label = "left";
    left->deleted = &deleted;
    parent->AddChild(std::move(left));
    parent.reset();
    // The parent has no deleted vector set, so the last label is that of its child.
    EXPECT_EQ(deleted.back(), "left");
    // Deleting the objects leaves their elements in the document. The probe "left" never created
    // one, so it doesn't appear.
    EXPECT_EQ(Outline(root), "KeltoDataExchange(IBuilding[ID=1](IStory[ID=a]() IStory[ID=b]()))");
}

TEST(ProjectStructure, TotalCountsTheShownKindsAndProgressCountsAll)
{
    CKtProjectStructure structure;
    structure.CountBuilding();
    structure.CountBuilding();
    structure.CountStory();
    structure.CountPlatform();
    structure.CountTerrain();
    EXPECT_EQ(structure.GetTotalCount(), 5);
    structure.CountContur();
    structure.CountObjectConstructor();
    structure.CountPoint2D();
    structure.CountOther();
    structure.CountLabel();
    // The five calls above leave the total alone but still count as progress: 5 + 5 = 10.
    EXPECT_EQ(structure.GetTotalCount(), 5);
    EXPECT_EQ(structure.GetProgressCount(), 10);
    EXPECT_EQ(structure.GetBuildingCount(), 2);
    EXPECT_EQ(structure.GetPlatformCount(), 1);
}

} // namespace
