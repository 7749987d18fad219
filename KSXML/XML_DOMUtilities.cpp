#include "KSXML/XML_DOMUtilities.h"

#include "KSXML/XML_XercesDOM.h"
#include "KSXML/XML_XercesGuard.h"
#include "KSXML/XML_XercesInput.h"
#include "KSXML/XML_XercesString.h"
#include "KSXML/XML_XercesWrite.h"
#include "ksStandard/KSString.h"
#include "platform/file/FileReplace.h"
#include "platform/file/PathWalk.h"
#include "platform/win/MessageBox.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace XML_Xerces;

XML_DOMUtilities* XML_DOMUtilities::Utilities = nullptr;

namespace {

// Parser library holds of the utilities objects still in force. When the last ends, the
// documents of this library are released before the parser library goes. The parser library's
// start and end, the holds and the shared utilities object are changed under the mutex: threads
// that each work on their own documents start the library at once.
int g_parserHolds = 0;
std::recursive_mutex g_parserMutex;

std::string ProgramName()
{
    const char* name = program_invocation_short_name;
    return name && *name ? name : "KSXML";
}

void ReportUnwritable(const std::string& path, int error)
{
    std::cerr << path << ": could not write file (" << std::strerror(error) << ")" << std::endl;
}

// Writes the document as the file's new contents, as the serializer makes the bytes. The file
// is replaced as a whole (or, where a new file could not stand for it, written in place once the
// document is whole): a document that cannot be written leaves the file as it was.
XML_DOM::Error WriteFile(const char* path, const std::function<XML_DOM::Error(XML_DOMByteSink&)>& write)
{
    XML_Write::FileSink file(path);
    if (const int error = file.error()) {
        ReportUnwritable(path, error);
        return XML_DOM::Failure;
    }
    if (const XML_DOM::Error result = write(file))
        return result;
    if (const int error = file.commit()) {
        ReportUnwritable(path, error);
        return XML_DOM::Failure;
    }
    return XML_DOM::NoError;
}

// Whether the file at `path` exists and this user may not write it. The path is walked as its
// writer walks it (a link of another user's is not followed) and the file is asked about by its
// name in the folder found, never by the whole path again.
bool IsWriteProtected(const char* path)
{
    platform::file::HeldName held;
    platform::file::WalkOptions options;
    options.followLast = true;
    if (platform::file::WalkToName(path, held, options) != 0 || !held.exists)
        return false;
    return ::faccessat(held.folder.Get(), held.name.c_str(), W_OK, 0) != 0;
}

} // namespace

// Reports the parser's errors on the standard error stream and remembers that one was seen.
class XML_XercesDOMTreeErrorReporter : public ErrorHandler {
public:
    ~XML_XercesDOMTreeErrorReporter() override = default;
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException& e) override { report("Error at file ", e); }
    void fatalError(const SAXParseException& e) override { report("Fatal Error at file ", e); }
    void resetErrors() override {}

    bool sawErrors() const { return m_sawErrors; }

    // A document refused for passing a bound of the parse, reported as a fatal error.
    void refused(const char* systemId, const XML_Guard::Refusal& refusal)
    {
        report("Fatal Error at file ", systemId, refusal.line, refusal.column, refusal.reason);
    }

private:
    void report(const char* kind, const SAXParseException& e)
    {
        report(kind, XML_Text::ToUtf8(e.getSystemId()), e.getLineNumber(), e.getColumnNumber(),
               XML_Text::ToUtf8(e.getMessage()));
    }

    void report(const char* kind, const std::string& systemId, std::uint64_t line, std::uint64_t column,
                const std::string& message)
    {
        m_sawErrors = true;
        std::cerr << kind << '"' << systemId << '"' << ", line " << line << ", column " << column
                  << "\n   Message: " << message << std::endl;
    }

    bool m_sawErrors = false;
};

// The realisation of the utilities object over Xerces-C.
class XML_XercesDOMUtilities final : public XML_DOMUtilities {
public:
    void parseDocument(std::istream& in, XML_DOMDocument& out) override;
    void readDocument(const char* path, XML_DOMDocument& out) override;
    void createDocument(const char* rootName, XML_DOMDocument& out) override;
    XML_DOM::Error writeDocument(XML_DOMDocument& document, std::ostream& out, int, int) override;
    using XML_DOMUtilities::writeDocument;
};

namespace {

// Parses the input within the guard's bounds (see XML_XercesGuard.h): the guard keeps a
// document from reading local files or the network, and from growing without end. file is the
// input when it is a file; systemId names the input in reports.
XML_DOMDocument ParseInput(const InputSource& source, std::uint64_t size, const char* systemId,
                           const XML_Input::FileSource* file)
{
    XML_Guard::ParseGuard guard(size);
    XML_XercesDOMTreeErrorReporter reporter;
    // Text of blanks alone between two tags is dropped as the document is built.
    XML_Guard::GuardedDOMParser parser(guard, true);
    parser.setDoNamespaces(false);
    parser.setCreateEntityReferenceNodes(false);
    parser.setIncludeIgnorableWhitespace(false);
    parser.setErrorHandler(&reporter);
    try {
        parser.parse(source);
    } catch (const XMLException& e) {
        std::cerr << "An error occured during parsing\n   Message: " << XML_Text::ToUtf8(e.getMessage())
                  << std::endl;
        return XML_DOMDocument();
    } catch (const DOMException& e) {
        std::cerr << "A DOM error occured during parsing\n   DOMException code: " << e.code << std::endl;
        return XML_DOMDocument();
    } catch (const OutOfMemoryException& e) {
        std::cerr << "An error occured during parsing\n   Message: " << XML_Text::ToUtf8(e.getMessage())
                  << std::endl;
        return XML_DOMDocument();
    } catch (...) {
        std::cerr << "An error occured during parsing\n " << std::endl;
        return XML_DOMDocument();
    }
    if (guard.refused()) {
        reporter.refused(systemId, guard.refusal());
        return XML_DOMDocument();
    }
    if (parser.getErrorCount() != 0 || reporter.sawErrors())
        return XML_DOMDocument();
    if (file && file->grew()) {
        std::cerr << systemId << ": " << XML_Input::ChangedWhileRead << std::endl;
        return XML_DOMDocument();
    }
    DOMDocument* document = parser.adoptDocument();
    if (!document)
        return XML_DOMDocument();
    return XML_XercesHandles::MakeDocument(document);
}

} // namespace

void XML_XercesDOMUtilities::parseDocument(std::istream& in, XML_DOMDocument& out)
{
    if (getErrorStatus() != XML_DOM::NoError)
        init();
    std::streambuf* buffer = in.rdbuf();
    if (getErrorStatus() != XML_DOM::NoError || !buffer) {
        out = XML_DOMDocument();
        return;
    }
    // The stream's buffer is parsed up to its first NUL byte (see XML_Input::ReadStream); a
    // buffer that fails or throws gives no document and a report.
    const XML_Input::StreamInput input = XML_Input::ReadStream(*buffer, in.good(), u"");
    if (!input.source) {
        std::cerr << "An error occured during parsing\n   Message: " << input.failure << std::endl;
        out = XML_DOMDocument();
        return;
    }
    out = ParseInput(*input.source, input.length, "", nullptr);
}

void XML_DOMUtilities::parseText(const char* text, std::size_t length, XML_DOMDocument& out, const char* systemId)
{
    if (getErrorStatus() != XML_DOM::NoError)
        init();
    if (getErrorStatus() != XML_DOM::NoError || !text) {
        out = XML_DOMDocument();
        return;
    }
    // The text ends at its first NUL character, and never beyond the characters given.
    if (const void* nul = std::memchr(text, '\0', length))
        length = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    const char* name = systemId ? systemId : "";
    const XML_XercesString id(name);
    // Parsed where it lies: the text is held once.
    const std::unique_ptr<InputSource> source = XML_Input::MemorySource(text, length, id.get());
    out = ParseInput(*source, length, name, nullptr);
}

void XML_XercesDOMUtilities::readDocument(const char* path, XML_DOMDocument& out)
{
    if (!path)
        return;
    const XML_Input::OpenedFile file = XML_Input::OpenFile(path, false);
    if (!file.source) {
        std::cerr << file.failure << std::endl;
        return;
    }
    // An empty file leaves out as it was.
    if (file.source->size() == 0)
        return;
    if (getErrorStatus() != XML_DOM::NoError)
        init();
    if (getErrorStatus() != XML_DOM::NoError) {
        out = XML_DOMDocument();
        return;
    }
    // A file is its bytes, all of them (the document this library wrote in UTF-16 reads back),
    // read as the parse goes.
    out = ParseInput(*file.source, file.source->size(), path, file.source.get());
}

void XML_XercesDOMUtilities::createDocument(const char* rootName, XML_DOMDocument& out)
{
    const bool missing = !rootName || !*rootName;
    if (getErrorStatus() != XML_DOM::NoError)
        init();
    if (getErrorStatus() != XML_DOM::NoError || missing) {
        out = XML_DOMDocument();
        return;
    }
    XML_DOMDocument document = XML_XercesHandles::NewDocument(u"Core", rootName);
    if (auto* parserDocument = static_cast<DOMDocument*>(XML_XercesDOMNode::XercesNodeOf(document)))
        parserDocument->setXmlVersion(u"1.0");
    out = std::move(document);
}

namespace {

// A byte sink that keeps the bytes.
class StringSink final : public XML_DOMByteSink {
public:
    bool write(const char* bytes, std::size_t count) override
    {
        m_bytes.append(bytes, count);
        return true;
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

} // namespace

XML_DOM::Error XML_XercesDOMUtilities::writeDocument(XML_DOMDocument& document, std::ostream& out, int, int)
{
    const XML_XercesDocumentUse use(document);
    // The document is made whole before the stream gets a byte of it: a document that cannot
    // be written leaves nothing in the caller's stream.
    StringSink text;
    if (const XML_DOM::Error result = writeDocument(document, text))
        return result;
    // A stream that failed before, or fails now, counts as well.
    if (!out || !out.write(text.bytes().data(), static_cast<std::streamsize>(text.bytes().size()))) {
        std::cerr << "The document could not be written to its output stream." << std::endl;
        return XML_DOM::Failure;
    }
    return XML_DOM::NoError;
}

XML_DOM::Error XML_DOMUtilities::writeDocument(XML_DOMDocument& document, XML_DOMByteSink& sink)
{
    const XML_XercesDocumentUse use(document);
    DOMNode* node = XML_XercesDOMNode::XercesNodeOf(document);
    if (!node || node->getNodeType() != DOMNode::DOCUMENT_NODE)
        return XML_DOM::InvalidArgument;
    auto* parserDocument = static_cast<DOMDocument*>(node);
    if (!XML_Write::ReadsBack(parserDocument))
        return XML_DOM::Failure;
    XML_Write::SinkTarget target(sink);
    const XML_Write::Preparation preparation(parserDocument);
    const XML_Write::DoctypeLine doctype(parserDocument);
    std::string failure = doctype.failure();
    if (failure.empty() && XML_Write::WritePlain(*parserDocument, preparation, target)) {
        target.flush();
    } else if (failure.empty()) try {
        DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
        XercesPtr<DOMLSSerializer> serializer(implementation->createLSSerializer());
        XercesPtr<DOMLSOutput> output(implementation->createLSOutput());
        DOMConfiguration* configuration = serializer->getDomConfig();
        preparation.layOut(*serializer);
        // The encoding that the document declares, else UTF-8.
        XML_Write::SetEncoding(*output, *configuration, parserDocument->getXmlEncoding());
        output->setByteStream(&target);
        if (!serializer->write(parserDocument, output.get()))
            failure = "the serializer did not write the document";
        target.flush();
    } catch (const XMLException& e) {
        failure = XML_Text::ToUtf8(e.getMessage());
    } catch (const DOMException& e) {
        failure = XML_Text::ToUtf8(e.getMessage());
    }
    if (!failure.empty()) {
        std::cerr << "An error occurred during creation of output transcoder. Msg is:" << std::endl
                  << failure << std::endl;
        return XML_DOM::Failure;
    }
    if (target.failed()) {
        std::cerr << "The document could not be written to its output stream." << std::endl;
        return XML_DOM::Failure;
    }
    return XML_DOM::NoError;
}

// --- XML_DOMUtilities ---

XML_DOMUtilities::XML_DOMUtilities() : m_status(XML_DOM::NotInitialized) {}

XML_DOMUtilities::XML_DOMUtilities(const XML_DOMUtilities& other) : m_status(XML_DOM::NotInitialized)
{
    takeStatus(other.m_status);
}

XML_DOMUtilities& XML_DOMUtilities::operator=(const XML_DOMUtilities& other)
{
    if (this != &other)
        takeStatus(other.m_status);
    return *this;
}

XML_DOMUtilities::~XML_DOMUtilities()
{
    endParser();
    m_status = XML_DOM::NotInitialized;
}

void XML_DOMUtilities::takeStatus(XML_DOM::Error status)
{
    // An object that says it holds the parser library holds it itself: its end then ends
    // exactly its own hold.
    if (status == XML_DOM::NoError) {
        init();
        return;
    }
    endParser();
    m_status = status;
}

XML_DOMUtilities* XML_DOMUtilities::getUtilities(int platform)
{
    const std::lock_guard lock(g_parserMutex);
    if (Utilities)
        return Utilities;
    if (platform != XML_DOM::XercesPlatform)
        return nullptr;
    Utilities = new XML_XercesDOMUtilities();
    Utilities->init();
    return Utilities;
}

void XML_DOMUtilities::releaseUtilities()
{
    const std::lock_guard lock(g_parserMutex);
    if (!Utilities)
        return;
    delete Utilities;
    Utilities = nullptr;
}

XML_DOM::Error XML_DOMUtilities::init()
{
    const std::lock_guard lock(g_parserMutex);
    if (m_status == XML_DOM::NoError)
        return m_status;
    endParser();
    ++g_parserHolds;
    try {
        XMLPlatformUtils::Initialize();
        m_status = XML_DOM::NoError;
    } catch (const XMLException&) {
        m_status = XML_DOM::InitFailed;
    }
    return m_status;
}

XML_DOM::Error XML_DOMUtilities::terminate()
{
    endParser();
    m_status = XML_DOM::NotInitialized;
    return XML_DOM::NoError;
}

void XML_DOMUtilities::endParser()
{
    const std::lock_guard lock(g_parserMutex);
    if (m_status == XML_DOM::NotInitialized)
        return;
    m_status = XML_DOM::NotInitialized;
    if (--g_parserHolds == 0)
        XML_XercesDOMNode::ReleaseAllDocuments();
    XMLPlatformUtils::Terminate();
}

XML_DOM::Error XML_DOMUtilities::writeDocument(XML_DOMDocument& document, const char* path, int, int)
{
    const XML_XercesDocumentUse use(document);
    if (XML_DOM::Error error = XML_DOM::checkString(path, 0))
        return error;
    if (IsWriteProtected(path)) {
        std::string text(path);
        text += " is write protected.\nCould not write file";
        platform::win::MessageBox(text, ProgramName(), platform::win::MB_ICONEXCLAMATION | platform::win::MB_OK);
        return XML_DOM::Failure;
    }
    // The bytes go to the file as they are made, not through a stream that holds them all.
    const XML_DOM::Error result = WriteFile(path, [&](XML_DOMByteSink& sink) { return writeDocument(document, sink); });
    if (result == XML_DOM::NoError)
        document.SetStatus(XML_DOMDocument::DOC_OK);
    return result;
}

// --- search functions ---

namespace {

// What a search makes of one child: not of the kind searched (out untouched), of the kind but
// not the one searched (assigned to out), or the one searched (assigned to out).
enum class Verdict { Skipped, Examined, Found };
using SearchTest = std::function<Verdict(const XML_DOMNode&)>;

// Tests the children of start in order until one is found. Without a find, examined is the last
// child that was of the kind (a handle without node when none was).
bool SearchChildren(const XML_DOMNode& start, const SearchTest& test, XML_DOMNode& examined)
{
    XML_DOMNodeList children;
    if (start.getChildNodes(children) != XML_DOM::NoError)
        return false;
    const long count = children.length();
    for (long i = 0; i < count; ++i) {
        XML_DOMNode child;
        if (children.item(i, child) != XML_DOM::NoError)
            continue;
        const Verdict verdict = test(child);
        if (verdict == Verdict::Found)
            return true;
        if (verdict == Verdict::Examined)
            examined = std::move(child);
    }
    return false;
}

// Whether node has children, or its child list cannot be taken.
bool HasChildren(const XML_DOMNode& node)
{
    XML_DOMNodeList children;
    return node.getChildNodes(children) != XML_DOM::NoError || children.length() > 0;
}

// The walk of the search functions: at depth 1 or less, test() decides on each child of start in
// order; deeper, a child that has children is searched one level less deep, and a child without
// children makes start's own children be searched at depth 1. That search of start's children
// gives the same answer every time: once it failed, a later childless child only repeats its
// last step (the last child of the kind is examined again, so that out holds it as before),
// which keeps a wide search without a find linear in the number of children.
bool SearchBelow(const XML_DOMNode& start, int depth, const SearchTest& test)
{
    XML_DOMNode examined;
    if (depth <= 1)
        return SearchChildren(start, test, examined);
    XML_DOMNodeList children;
    if (start.getChildNodes(children) != XML_DOM::NoError)
        return false;
    bool ownChildrenSearched = false;
    const long count = children.length();
    for (long i = 0; i < count; ++i) {
        XML_DOMNode child;
        if (children.item(i, child) != XML_DOM::NoError)
            continue;
        if (HasChildren(child)) {
            if (SearchBelow(child, depth - 1, test))
                return true;
            continue;
        }
        if (!ownChildrenSearched) {
            if (SearchChildren(start, test, examined))
                return true;
            ownChildrenSearched = true;
            continue;
        }
        if (!examined.isNull())
            test(examined);
    }
    return false;
}

// A text of blanks and line breaks with at least one line break: the layout between elements.
bool IsLayoutText(const char* text)
{
    bool lineBreak = false;
    for (const char* c = text; *c; ++c) {
        if (*c == '\r' || *c == '\n')
            lineBreak = true;
        else if (*c != ' ')
            return false;
    }
    return lineBreak;
}

} // namespace

bool XML_DOMUtilities::getElementNode(const XML_DOMNode& start, XML_DOMElement& out, const char* name, int depth)
{
    return SearchBelow(start, depth, [&](const XML_DOMNode& child) {
        if (child.getNodeType() != XML_DOM::ELEMENT_NODE)
            return Verdict::Skipped;
        out = child;
        KS::CKSString tag;
        out.getTagName(tag);
        return tag.Compare(name) == 0 ? Verdict::Found : Verdict::Examined;
    });
}

bool XML_DOMUtilities::getTextNode(const XML_DOMNode& start, XML_DOMText& out, int depth)
{
    return SearchBelow(start, depth, [&](const XML_DOMNode& child) {
        if (child.getNodeType() != XML_DOM::TEXT_NODE)
            return Verdict::Skipped;
        out = child;
        char value[256] = {};
        out.getValue(value, 255);
        return IsLayoutText(value) ? Verdict::Examined : Verdict::Found;
    });
}

bool XML_DOMUtilities::getCDATANode(const XML_DOMNode& start, XML_DOMCDATA& out, int depth)
{
    return SearchBelow(start, depth, [&](const XML_DOMNode& child) {
        if (child.getNodeType() != XML_DOM::CDATA_SECTION_NODE)
            return Verdict::Skipped;
        out = child;
        return Verdict::Found;
    });
}

bool XML_DOMUtilities::getElementAttribute(const XML_DOMNode& node, const char* name, char* buffer, long max)
{
    if (node.getNodeType() != XML_DOM::ELEMENT_NODE)
        return false;
    if (XML_DOMElement(node).getAttribute(name, buffer, max) != XML_DOM::NoError)
        return false;
    return buffer[0] != '\0';
}

bool XML_DOMUtilities::getElementAttribute(const XML_DOMNode& node, const char* name, KS::CKSString& value)
{
    if (node.getNodeType() != XML_DOM::ELEMENT_NODE)
        return false;
    if (XML_DOMElement(node).getAttribute(name, value) != XML_DOM::NoError)
        return false;
    return !value.IsEmpty();
}

// --- the library's application object ---

// Made when the library is loaded; when it is unloaded, it releases the utilities object, which
// releases the documents still open and then ends the parser library.
class CKSXMLApp {
public:
    CKSXMLApp() { InitInstance(); }
    ~CKSXMLApp() { ExitInstance(); }
    CKSXMLApp(const CKSXMLApp&) = delete;
    CKSXMLApp& operator=(const CKSXMLApp&) = delete;

    int InitInstance() { return 1; }
    int ExitInstance()
    {
        XML_DOMUtilities::releaseUtilities();
        return 0;
    }
};

namespace {
CKSXMLApp theApp;
}
