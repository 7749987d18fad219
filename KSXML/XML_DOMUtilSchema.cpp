#include "KSXML/XML_DOMUtilSchema.h"

#include "KSXML/XML_XercesDOM.h"
#include "KSXML/XML_XercesGuard.h"
#include "KSXML/XML_XercesInput.h"
#include "KSXML/XML_XercesString.h"
#include "KSXML/XML_XercesWrite.h"
#include "platform/file/FileReplace.h"

#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

using namespace XML_Xerces;

namespace {

void ReportMessage(const std::string& message)
{
    std::cout << "Exception message is: \n" << message << "\n" << std::flush;
}

void ReportException(const XMLCh* message)
{
    ReportMessage(XML_Text::ToUtf8(message));
}

void ReportUnexpected()
{
    std::cout << "Unexpected Exception \n" << std::flush;
}

void SetIfAccepted(DOMConfiguration* configuration, const XMLCh* name, bool value)
{
    if (configuration->canSetParameter(name, value))
        configuration->setParameter(name, value);
}

// Reports what makes a document unreadable, as the exceptions of the parser are reported, and
// remembers it: a document that is not well formed must not be handed out. Errors of the
// validation itself leave the document usable and are passed over.
class FatalErrorReporter : public DOMErrorHandler {
public:
    bool handleError(const DOMError& error) override
    {
        if (error.getSeverity() != DOMError::DOM_SEVERITY_FATAL_ERROR)
            return true;
        m_failed = true;
        ReportException(error.getMessage());
        return false;
    }

    bool failed() const { return m_failed; }

private:
    bool m_failed = false;
};

DOMImplementationLS* LoadAndSave()
{
    return DOMImplementationRegistry::getDOMImplementation(u"LS");
}

} // namespace

XML_DOMUtilSchema::XML_DOMUtilSchema() = default;
XML_DOMUtilSchema::XML_DOMUtilSchema(const XML_DOMUtilSchema& other) = default;
XML_DOMUtilSchema& XML_DOMUtilSchema::operator=(const XML_DOMUtilSchema& other) = default;
XML_DOMUtilSchema::~XML_DOMUtilSchema() = default;

XML_DOMDocument XML_DOMUtilSchema::createDocument(const char* rootName)
{
    const bool missing = !rootName || !*rootName;
    if (getErrorStatus() != XML_DOM::NoError)
        init();
    if (getErrorStatus() != XML_DOM::NoError || missing)
        return XML_DOMDocument();
    return XML_XercesHandles::NewDocument(u"LS", rootName);
}

XML_DOMDocument XML_DOMUtilSchema::readDocument(const char* path)
{
    if (getErrorStatus() != XML_DOM::NoError)
        init();
    if (getErrorStatus() != XML_DOM::NoError || !path)
        return XML_DOMDocument();
    const XML_Input::OpenedFile file = XML_Input::OpenFile(path, true);
    if (!file.source) {
        ReportMessage(file.failure);
        return XML_DOMDocument();
    }
    try {
        // The same bounds as every parse of the library (see XML_XercesGuard.h): nothing
        // external is opened, and the document cannot grow without end.
        XML_Guard::ParseGuard guard(file.source->size());
        XML_Guard::GuardedLSParser parser(guard);
        DOMConfiguration* configuration = parser.getDomConfig();
        SetIfAccepted(configuration, XMLUni::fgDOMValidate, true);
        SetIfAccepted(configuration, XMLUni::fgDOMNamespaces, true);
        SetIfAccepted(configuration, XMLUni::fgDOMDatatypeNormalization, true);
        FatalErrorReporter reporter;
        configuration->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(&reporter));
        // The document outlives the parser: it is released with its last handle.
        configuration->setParameter(XMLUni::fgXercesUserAdoptsDOMDocument, true);
        // The file is read as the parse goes.
        Wrapper4InputSource input(file.source.get(), false);
        DOMDocument* parsed = parser.parse(&input);
        XML_DOMDocument document = parsed ? XML_XercesHandles::MakeDocument(parsed) : XML_DOMDocument();
        if (guard.refused()) {
            ReportMessage(guard.refusal().reason);
            return XML_DOMDocument();
        }
        if (reporter.failed())
            return XML_DOMDocument();
        if (file.source->grew()) {
            ReportMessage(std::string(path) + ": " + XML_Input::ChangedWhileRead);
            return XML_DOMDocument();
        }
        return document;
    } catch (const XMLException& e) {
        ReportException(e.getMessage());
    } catch (const DOMException& e) {
        ReportException(e.getMessage());
    } catch (const OutOfMemoryException& e) {
        ReportException(e.getMessage());
    } catch (...) {
        ReportUnexpected();
    }
    return XML_DOMDocument();
}

XML_DOM::Error XML_DOMUtilSchema::writeDocument(XML_DOMDocument& document, const char* path, int, int)
{
    const XML_XercesDocumentUse use(document);
    if (XML_DOM::Error error = XML_DOM::checkString(path, 0))
        return error;
    DOMNode* node = XML_XercesDOMNode::XercesNodeOf(document);
    if (!node || node->getNodeType() != DOMNode::DOCUMENT_NODE)
        return XML_DOM::InvalidArgument;
    if (!XML_Write::ReadsBack(static_cast<DOMDocument*>(node)))
        return XML_DOM::InvalidArgument;
    try {
        DOMImplementationLS* implementation = LoadAndSave();
        if (!implementation)
            return XML_DOM::InvalidArgument;
        // The file is replaced as a whole, as every file the suite writes: a link of another
        // user is not followed, and a folder, a named pipe or a device is not written. The
        // bytes go to it as the serializer makes them; only a document written whole replaces
        // the file.
        XML_Write::FileSink file(path);
        if (const int error = file.error()) {
            ReportMessage(std::string("unable to write data to file '") + path + "' (" + std::strerror(error) + ")");
            return XML_DOM::InvalidArgument;
        }
        XercesPtr<DOMLSSerializer> serializer(implementation->createLSSerializer());
        XercesPtr<DOMLSOutput> output(implementation->createLSOutput());
        const XML_Write::Preparation preparation(node);
        const XML_Write::DoctypeLine doctype(static_cast<DOMDocument*>(node));
        if (!doctype.failure().empty()) {
            ReportMessage(doctype.failure());
            return XML_DOM::InvalidArgument;
        }
        DOMConfiguration* configuration = serializer->getDomConfig();
        // The encoding the document was read in (as the serializer would take it), else the one
        // it declares, else UTF-8.
        const auto* parsed = static_cast<const DOMDocument*>(node);
        const XMLCh* encoding = parsed->getInputEncoding();
        XML_Write::SetEncoding(*output, *configuration, encoding && *encoding ? encoding : parsed->getXmlEncoding());
        SetIfAccepted(configuration, XMLUni::fgDOMWRTDiscardDefaultContent, true);
        preparation.layOut(*serializer);
        SetIfAccepted(configuration, XMLUni::fgDOMWRTCanonicalForm, true);
        XML_Write::SinkTarget target(file);
        output->setByteStream(&target);
        if (!serializer->write(node, output.get())) {
            ReportException(u"The serializer did not write the document.");
            return XML_DOM::InvalidArgument;
        }
        target.flush();
        if (target.failed() || file.commit() != 0) {
            ReportMessage(std::string("unable to write data to file '") + path + "' (" + std::strerror(file.error()) + ")");
            return XML_DOM::InvalidArgument;
        }
    } catch (const XMLException& e) {
        ReportException(e.getMessage());
        return XML_DOM::InvalidArgument;
    } catch (const DOMException& e) {
        ReportException(e.getMessage());
        return XML_DOM::InvalidArgument;
    } catch (...) {
        ReportUnexpected();
        return XML_DOM::InvalidArgument;
    }
    document.SetStatus(XML_DOMDocument::DOC_OK);
    return XML_DOM::NoError;
}
