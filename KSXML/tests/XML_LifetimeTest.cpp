// Lifetime of parser documents behind handles: copies, owner documents, cloned documents, the
// end of the parser library. The asan preset checks them for leaks and invalid accesses.
#include "KSXML/XML_XercesDOM.h"
#include "KSXML/tests/XML_TestSupport.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

using namespace xmltest;

namespace {

// Checks when parser documents are released by comparing the count of live documents before and
// after handles are copied, moved, reset or left to go out of scope. Most tests first call
// Utilities(), take the count as a baseline and expect differences from it, so documents held
// elsewhere do not disturb them. The inner blocks matter: handles end at the closing brace, and
// the count after it shows what the surviving handles still keep. The last tests end the parser
// library, release the utilities object or exit the process while handles still exist, and expect
// those handles to answer without a node.
std::size_t LiveDocuments()
{
    return XML_XercesDOMNode::LiveDocumentCount();
}

} // namespace

TEST(XmlLifetime, LastOfThreeDocumentHandlesReleasesTheDocument)
{
    Utilities();
    const std::size_t before = LiveDocuments();
    // Every order of destroying the three handles keeps the document until the last one.
    const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& order : orders) {
        std::optional<XML_DOMDocument> handles[3];
        handles[0].emplace(Create("Root"));
        handles[1].emplace(*handles[0]);
        // The second handle is copy-constructed, while this one starts empty and is then assigned,
        // so both ways of sharing a document are counted.
        handles[2].emplace();
        *handles[2] = *handles[1];
        handles[order[0]].reset();
        handles[order[1]].reset();
        // Two of the three handles are gone here. With the order {2, 0, 1}, handles 2 and 0 have
        // been reset and handle 1 alone must still reach the root.
        EXPECT_EQ(LiveDocuments(), before + 1);
        XML_DOMElement root = handles[order[2]]->getDocumentElement();
        EXPECT_EQ(NameOf(root), "Root");
        // The element handle root is still in scope, yet the count must fall back to the baseline:
        // only handles on the document itself keep it, not handles on its elements.
        handles[order[2]].reset();
        EXPECT_EQ(LiveDocuments(), before);
    }
}

TEST(XmlLifetime, OwnerDocumentKeepsTheDocumentAlive)
{
    Utilities();
    const std::size_t before = LiveDocuments();
    // Declared outside the block so that it outlives both the document handle and the child it is
    // obtained from.
    XML_DOMDocument owner;
    {
        XML_DOMDocument document = Create("Root");
        XML_DOMElement child = document.createElement("Child");
        document.getDocumentElement().appendChild(child);
        ASSERT_EQ(child.getOwnerDocument(owner), XML_DOM::NoError);
    }
    EXPECT_EQ(LiveDocuments(), before + 1);
    XML_DOMElement root = owner.getDocumentElement();
    EXPECT_EQ(NameOf(ChildAt(root, 0)), "Child");
    XML_DOMDocument ownerOfDocument;
    // A document node has no owner document, so asking for one is an error rather than a handle on
    // the document itself.
    EXPECT_EQ(owner.getOwnerDocument(ownerOfDocument), XML_DOM::InvalidArgument);
    // Assigning an empty handle gives up the last hold on the document, although root still refers
    // to an element of it.
    owner = XML_DOMDocument();
    EXPECT_EQ(LiveDocuments(), before);
}

TEST(XmlLifetime, DocumentsWrappedElsewhereHaveNoOwnerHere)
{
    Utilities();
    using namespace XML_Xerces;
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"Core");
    // Created directly through Xerces, so no document handle owns it and the test has to release
    // it itself.
    DOMDocument* raw = implementation->createDocument();
    DOMElement* element = raw->createElement(u"Outside");
    raw->appendChild(element);
    {
        XML_DOMNode handle(new XML_XercesDOMNode(element));
        XML_DOMDocument owner;
        EXPECT_EQ(handle.getOwnerDocument(owner), XML_DOM::InvalidArgument);
        // The refused call must leave the output handle empty, while the node handle itself stays
        // usable, as the name check shows.
        EXPECT_EQ(owner.GetStatus(), XML_DOMDocument::DOC_EMPTY);
        EXPECT_EQ(NameOf(handle), "Outside");
    }
    // Comes after the block so that the handle on the element is destroyed before the document
    // that holds the element.
    raw->release();
}

TEST(XmlLifetime, DeepCloneOfADocumentIsIndependent)
{
    Utilities();
    const std::size_t before = LiveDocuments();
    XML_DOMNode copy;
    {
        XML_DOMDocument document = Create("Root");
        document.getDocumentElement().appendTextElement("Value", "1");
        copy = document.cloneNode(true);
        // The clone counts as a document of its own, so original and copy together stand two above
        // the baseline. After the block only the copy remains.
        EXPECT_EQ(LiveDocuments(), before + 2);
    }
    EXPECT_EQ(LiveDocuments(), before + 1);
    EXPECT_EQ(copy.getNodeType(), XML_DOM::DOCUMENT_NODE);
    XML_DOMDocument asDocument;
    // The copy's document handle comes from its root element's owner.
    XML_DOMNode root = ChildAt(copy, 0);
    ASSERT_EQ(root.getOwnerDocument(asDocument), XML_DOM::NoError);
    KS::CKSString value;
    EXPECT_EQ(XML_DOMElement(ChildAt(root, 0)).getChildTextValue(value), XML_DOM::NoError);
    EXPECT_EQ(Text(value), "1");
    // asDocument still holds the cloned document, so dropping this handle must not change the
    // count; only clearing asDocument brings it back to the baseline.
    copy = XML_DOMNode();
    EXPECT_EQ(LiveDocuments(), before + 1);
    asDocument = XML_DOMDocument();
    EXPECT_EQ(LiveDocuments(), before);
}

TEST(XmlLifetime, NodesWithoutContentObject)
{
    XML_DOMDocument document = Parse("<R><!--note--><?target data?><E/></R>");
    XML_DOMElement root = document.getDocumentElement();
    XML_DOMNode comment = ChildAt(root, 0);
    XML_DOMNode instruction = ChildAt(root, 1);
    EXPECT_EQ(comment.getNodeType(), XML_DOM::COMMENT_NODE);
    EXPECT_EQ(instruction.getNodeType(), XML_DOM::PROCESSING_INSTRUCTION_NODE);
    EXPECT_EQ(comment.getContentImp(), nullptr);
    EXPECT_EQ(NameOf(instruction), "target");
    // Wrapping a comment as an element or as text is accepted. The mismatch shows only in the
    // status of each operation, and the code differs: setting an attribute gives InvalidArgument,
    // reading gives Empty, setting a text value gives Failure.
    XML_DOMElement asElement(comment);
    XML_DOMText asText(comment);
    KS::CKSString value;
    EXPECT_EQ(asElement.setAttribute("a", "b"), XML_DOM::InvalidArgument);
    EXPECT_EQ(asElement.getTagName(value), XML_DOM::Empty);
    EXPECT_EQ(asText.getValue(value), XML_DOM::Empty);
    EXPECT_EQ(asText.setValue("x"), XML_DOM::Failure);
    XML_DOMNode parent;
    EXPECT_EQ(comment.getParentNode(parent), XML_DOM::NoError);
    EXPECT_EQ(root.removeChild(comment), XML_DOM::NoError);
    // The root began with a comment, an instruction and E; without the comment, two children are
    // left.
    EXPECT_EQ(ChildCount(root), 2);
}

TEST(XmlLifetime, MovedHandlesLeaveNullHandles)
{
    XML_DOMDocument document = Create("Root");
    XML_DOMElement root = document.getDocumentElement();
    XML_DOMElement moved(std::move(root));
    // Reading root after the move is deliberate: a moved-from handle must be null and report
    // NoImplementation, not keep a stale node.
    EXPECT_NE(root.isNull(), 0);
    EXPECT_EQ(root.getErrorStatus(), XML_DOM::NoImplementation);
    EXPECT_EQ(moved.setAttribute("a", "1"), XML_DOM::NoError);
    root = std::move(moved);
    // The one attribute was set through moved, so finding it through root shows that the same
    // element came back.
    EXPECT_EQ(root.getNumAttributes(), 1);
    XML_DOMNodeList list;
    root.getChildNodes(list);
    XML_DOMNodeList other(std::move(list));
    EXPECT_EQ(list.length(), 0);
}

namespace {

// Where a handle keeps its implementation object: in the handle itself, or elsewhere (the heap).
bool InRoom(const XML_DOMNode& handle)
{
    const auto* begin = reinterpret_cast<const char*>(&handle);
    const auto* imp = reinterpret_cast<const char*>(handle.getNodeImp());
    // Tests whether the object's address falls within the bytes of the handle. A heap object lies
    // outside them, and the storage check below expects false for a null handle as well.
    return imp >= begin && imp < begin + sizeof handle;
}

// What a handle stands for: type, name and the name of the parent ("-" for none).
std::string Describe(const XML_DOMNode& handle)
{
    XML_DOMNode parent;
    const bool hasParent = handle.getParentNode(parent) == XML_DOM::NoError;
    // For A under R this gives "1 A/R", where 1 is the DOM type of an element; a null handle gives
    // "0 /-".
    return std::to_string(handle.getNodeType()) + " " + NameOf(handle) + "/" + (hasParent ? NameOf(parent) : "-");
}

} // namespace

// Handles keep their wrapper inside themselves, or on the heap when made from a heap object (a
// clone of a node): copies and moves between every pair of kinds stand for the source's node,
// work with content made before (the element operations), leave a moved-from handle without
// node, and keep the document until the last handle on it goes.
TEST(XmlLifetime, HandlesCopyAndMoveBetweenTheirStorages)
{
    Utilities();
    const std::size_t before = LiveDocuments();
    // The enumerators index names and expected, so the three lists must keep the same order.
    enum Kind { Null, Item, Heap, Document };
    const Kind kinds[] = {Null, Item, Heap, Document};
    const char* const names[] = {"null", "item", "heap", "document"};
    // The heap kind is a shallow clone of the root, which has the name R but no parent, hence "1
    // R/-".
    const char* const expected[] = {"0 /-", "1 A/R", "1 R/-", "9 #document/-"};
    enum Operation { CopyMade, CopyAssigned, MoveMade, MoveAssigned };
    const Operation operations[] = {CopyMade, CopyAssigned, MoveMade, MoveAssigned};
    for (const Operation operation : operations) {
        for (const Kind from : kinds) {
            for (const Kind to : kinds) {
                const std::string what = std::to_string(operation) + " " + names[from] + " into " + names[to];
                {
                    // Each of the 64 combinations parses its own document, held in an optional so
                    // that it can be dropped before the handles made from it.
                    std::optional<XML_DOMDocument> document(Parse("<R><A/><B/></R>"));
                    const XML_DOMElement root = document->getDocumentElement();
                    // The return type is deduced, so every branch must return the same type; that
                    // is why the document is wrapped in an XML_DOMNode.
                    const auto make = [&](Kind kind) {
                        switch (kind) {
                        case Item:
                            return ChildAt(root, 0);
                        case Heap:
                            return root.cloneNode(false);
                        case Document:
                            return XML_DOMNode(*document);
                        default:
                            return XML_DOMNode();
                        }
                    };
                    XML_DOMNode source = make(from);
                    XML_DOMNode target = make(to);
                    ASSERT_EQ(InRoom(source), from == Item || from == Document) << what;
                    ASSERT_EQ(Describe(source), expected[from]) << what;
                    KS::CKSString tag;
                    XML_DOMElement(source).getTagName(tag); // content made before the copy or move
                    // Filled only when the operation constructs a handle; the assigning operations
                    // write into target instead, and result then refers to whichever of the two
                    // was used.
                    std::optional<XML_DOMNode> made;
                    switch (operation) {
                    case CopyMade:
                        made.emplace(source);
                        break;
                    case CopyAssigned:
                        target = source;
                        break;
                    case MoveMade:
                        made.emplace(std::move(source));
                        break;
                    case MoveAssigned:
                        target = std::move(source);
                        break;
                    }
                    XML_DOMNode& result = made ? *made : target;
                    if (from == Document)
                        document.reset(); // the handles made from it keep it
                    EXPECT_EQ(Describe(result), expected[from]) << what;
                    EXPECT_EQ(result.getErrorStatus(), from == Null ? XML_DOM::NoImplementation : XML_DOM::NoError)
                        << what;
                    const bool moved = operation == MoveMade || operation == MoveAssigned;
                    // A copy must leave the source as it was, while a move must make it answer
                    // like a null handle.
                    EXPECT_EQ(Describe(source), moved ? expected[Null] : expected[from]) << what;
                    // Only these kinds are elements. Neither A nor the cloned root has attributes
                    // at first, so exactly one is expected after the set.
                    if (from == Item || from == Heap) {
                        XML_DOMElement element(result);
                        EXPECT_EQ(element.setAttribute("k", "v"), XML_DOM::NoError) << what;
                        EXPECT_EQ(element.getNumAttributes(), 1) << what;
                    }
                    result = result; // a handle assigned from itself keeps its node
                    EXPECT_EQ(Describe(result), expected[from]) << what;
                }
                // Checked after the block, when every handle of this combination is gone, so a
                // hold gained or lost by a copy or move shows here.
                EXPECT_EQ(LiveDocuments(), before) << what;
            }
        }
    }
}

// The end of the parser library releases every document first; the handles stay safe to use
// and to destroy, and answer as handles without node.
TEST(XmlLifetime, TerminateReleasesDocumentsFirst)
{
    XML_DOMUtilities& utilities = Utilities();
    XML_DOMDocument document = Create("Root");
    XML_DOMDocument copy = document;
    // Makes sure there is something to release, since otherwise the zero expected after terminate
    // would prove nothing.
    ASSERT_GE(LiveDocuments(), 1u);
    EXPECT_EQ(utilities.terminate(), XML_DOM::NoError);
    EXPECT_EQ(UtilitiesAccess::statusOf(&utilities), XML_DOM::NotInitialized);
    // An absolute zero rather than a baseline, because terminate releases all documents whatever
    // handles still refer to them.
    EXPECT_EQ(LiveDocuments(), 0u);
    EXPECT_EQ(document.getNodeType(), XML_DOM::NO_NODE);
    EXPECT_NE(document.getDocumentElement().isNull(), 0);
    std::ostringstream out;
    // A handle that lost its node is refused before any output, so the stream must stay empty.
    EXPECT_EQ(utilities.writeDocument(document, out, 0, 0), XML_DOM::InvalidArgument);
    EXPECT_TRUE(out.str().empty());
    // A second terminate ends nothing more; creating a document initialises again.
    EXPECT_EQ(utilities.terminate(), XML_DOM::NoError);
    XML_DOMDocument again = Create("Again");
    EXPECT_EQ(UtilitiesAccess::statusOf(&utilities), XML_DOM::NoError);
    EXPECT_EQ(NameOf(again.getDocumentElement()), "Again");
}

TEST(XmlLifetime, ReleasingTheUtilitiesAndStartingAgain)
{
    XML_DOMDocument document = Create("Root");
    UtilitiesAccess::releaseUtilities();
    EXPECT_EQ(UtilitiesAccess::current(), nullptr);
    // The old handle survives the utilities object but has lost its node; the Create below brings
    // up a new utilities object.
    EXPECT_EQ(document.getNodeType(), XML_DOM::NO_NODE);
    XML_DOMDocument again = Create("Root");
    EXPECT_EQ(again.getNodeType(), XML_DOM::DOCUMENT_NODE);
    EXPECT_EQ(UtilitiesAccess::current(), &Utilities());
}

TEST(XmlLifetimeDeathTest, HandlesAliveAtExitEndCleanly)
{
    // The statement runs in a child process. Its static handles are destroyed during std::exit, in
    // reverse order of construction, so a crash there would change the exit code from 0. The empty
    // pattern accepts any error output.
    EXPECT_EXIT(
        {
            static XML_DOMDocument kept = Create("Kept");
            static XML_DOMElement element = kept.getDocumentElement();
            static XML_DOMDocument owner;
            element.getOwnerDocument(owner);
            element.appendTextElement("Value", "1");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
