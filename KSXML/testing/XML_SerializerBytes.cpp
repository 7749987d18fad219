/*
 * Runs the parser library's own serializer over a document in memory, and asks the preparation
 * whether it counts the document as plain. Both functions first unwrap the handle to its document
 * node, and answer with an empty string or false when there is none.
 */
#include "KSXML/testing/XML_SerializerBytes.h"

#include "KSXML/XML_XercesDOM.h"
#include "KSXML/XML_XercesWrite.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <memory>

using namespace xercesc;

namespace XML_Testing {
namespace {

DOMDocument* XercesDocument(XML_DOMDocument& document)
{
    DOMNode* node = XML_XercesDOMNode::XercesNodeOf(document);
    return node && node->getNodeType() == DOMNode::DOCUMENT_NODE ? static_cast<DOMDocument*>(node) : nullptr;
}

} // namespace

std::string SerializerBytes(XML_DOMDocument& document)
{
    DOMDocument* xerces = XercesDocument(document);
    if (!xerces)
        return {};
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    const std::unique_ptr<DOMLSSerializer, void (*)(DOMLSSerializer*)> serializer(
        implementation->createLSSerializer(), [](DOMLSSerializer* s) { s->release(); });
    const std::unique_ptr<DOMLSOutput, void (*)(DOMLSOutput*)> output(implementation->createLSOutput(),
                                                                      [](DOMLSOutput* o) { o->release(); });
    // No preparation or filter takes part here: the layout is the serializer's own, which makes
    // the bytes fit for comparison with those of the plain walk.
    serializer->getDomConfig()->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    output->setEncoding(XMLUni::fgUTF8EncodingString);
    MemBufFormatTarget target;
    output->setByteStream(&target);
    try {
        if (!serializer->write(xerces, output.get()))
            return {};
    } catch (...) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
}

bool IsPlain(XML_DOMDocument& document)
{
    DOMDocument* xerces = XercesDocument(document);
    if (!xerces)
        return false;
    // The preparation may change the document while it lives and restores it when destroyed, on
    // return.
    const XML_Write::Preparation preparation(xerces);
    return preparation.plain();
}

} // namespace XML_Testing
