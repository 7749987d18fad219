#include "KSXML/XML_XercesInput.h"

#include "KSXML/XML_Limits.h"
#include "KSXML/XML_XercesString.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/BinMemInputStream.hpp>
#include <xercesc/util/RuntimeException.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <iterator>
#include <optional>

using namespace xercesc;

namespace XML_Input {

namespace {

// Reads a file's bytes up to the size it had when it was opened.
class FileStream final : public BinInputStream {
public:
    FileStream(std::FILE* file, const FileSource& source) : m_file(file), m_source(source) {}

    XMLFilePos curPos() const override { return m_position; }

    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override
    {
        const std::uint64_t left = m_source.size() - m_position;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(maxToRead, left));
        const std::size_t got = wanted == 0 ? 0 : std::fread(toFill, 1, wanted, m_file);
        m_position += got;
        if (m_position == m_source.size() && !m_checkedEnd) {
            m_checkedEnd = true;
            if (std::fgetc(m_file) != EOF)
                m_source.noteGrowth();
        }
        return got;
    }

    const XMLCh* getContentType() const override { return nullptr; }

private:
    std::FILE* m_file;
    const FileSource& m_source;
    std::uint64_t m_position = 0;
    bool m_checkedEnd = false;
};

// What a stream buffer threw, for a report.
std::string StreamFailure(const std::exception_ptr& thrown)
{
    std::string failure = "the stream could not be read";
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        failure += std::string(": ") + e.what();
    } catch (...) {
    }
    return failure;
}

// Reads the next bytes of a stream buffer, up to a length fixed beforehand. A buffer that throws
// ends the parse with a read error of the parser library, which the parse reports as its error;
// what the buffer said is reported before it. The first read is made while the parser library
// makes its reader, which loses memory when it throws there: a buffer that fails at once ends the
// input instead, and an empty input fails the parse all the same.
class BufferStream final : public BinInputStream {
public:
    BufferStream(std::streambuf& buffer, std::uint64_t length) : m_buffer(buffer), m_length(length) {}

    XMLFilePos curPos() const override { return m_position; }

    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override
    {
        const std::uint64_t wanted = std::min<std::uint64_t>(maxToRead, m_length - m_position);
        if (wanted == 0)
            return 0;
        if (m_failed)
            return 0;
        std::streamsize got = 0;
        try {
            got = m_buffer.sgetn(reinterpret_cast<char*>(toFill), static_cast<std::streamsize>(wanted));
        } catch (...) {
            std::cerr << StreamFailure(std::current_exception()) << std::endl;
            m_failed = true;
            if (m_position == 0)
                return 0;
            ThrowXML(RuntimeException, XMLExcepts::File_CouldNotReadFromFile);
        }
        if (got <= 0)
            return 0;
        m_position += static_cast<std::uint64_t>(got);
        return static_cast<XMLSize_t>(got);
    }

    const XMLCh* getContentType() const override { return nullptr; }

private:
    std::streambuf& m_buffer;
    std::uint64_t m_length;
    std::uint64_t m_position = 0;
    bool m_failed = false;
};

class BufferSource final : public InputSource {
public:
    BufferSource(std::streambuf& buffer, std::uint64_t length, const XMLCh* systemId)
        : m_buffer(buffer), m_length(length)
    {
        setSystemId(systemId);
    }

    BinInputStream* makeStream() const override { return new (getMemoryManager()) BufferStream(m_buffer, m_length); }

private:
    std::streambuf& m_buffer;
    std::uint64_t m_length;
};

// Text read into memory, held by its source for the parse.
class HeldTextSource final : public InputSource {
public:
    HeldTextSource(std::string text, const XMLCh* systemId) : m_text(std::move(text)) { setSystemId(systemId); }

    BinInputStream* makeStream() const override
    {
        return new (getMemoryManager()) BinMemInputStream(reinterpret_cast<const XMLByte*>(m_text.data()),
                                                          m_text.size(), BinMemInputStream::BufOpt_Reference,
                                                          getMemoryManager());
    }

private:
    std::string m_text;
};

// The number of bytes that buffer holds from its read position to its first NUL byte or its
// end, read once and the position set back; nothing when the buffer cannot be set back.
std::optional<std::uint64_t> TextLength(std::streambuf& buffer)
{
    const std::streampos start = buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (start == std::streampos(std::streamoff(-1)))
        return std::nullopt;
    std::uint64_t length = 0;
    char chunk[65536];
    for (;;) {
        const std::streamsize got = buffer.sgetn(chunk, sizeof chunk);
        if (got <= 0)
            break;
        const auto count = static_cast<std::size_t>(got);
        if (const void* nul = std::memchr(chunk, '\0', count)) {
            length += static_cast<std::uint64_t>(static_cast<const char*>(nul) - chunk);
            break;
        }
        length += count;
    }
    if (buffer.pubseekpos(start, std::ios_base::in) != start)
        return std::nullopt;
    return length;
}

// The text of a buffer that cannot be set back: all of it up to its first NUL byte.
std::string WholeText(std::streambuf& buffer)
{
    std::string text{std::istreambuf_iterator<char>(&buffer), {}};
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    return text;
}

// The local file that path names: a file path, or a "file:" URI. Any other URI names nothing
// that is read: documents come from local files only, never over the network.
bool LocalPath(const std::string& path, std::string& file)
{
    const std::size_t colon = path.find(':');
    const bool uri = colon != std::string::npos && colon > 0 && path.compare(colon, 3, "://") == 0 &&
                     std::isalpha(static_cast<unsigned char>(path[0])) &&
                     path.find_first_not_of(
                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-") >= colon;
    if (!uri) {
        file = path;
        return true;
    }
    std::string scheme = path.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string rest = path.substr(colon + 3);
    if (rest.compare(0, 9, "localhost") == 0)
        rest.erase(0, 9);
    if (scheme != "file" || rest.empty() || rest[0] != '/')
        return false;
    file.clear();
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            file += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            file += rest[i];
        }
    }
    return true;
}

std::string Failure(const std::string& file, int error)
{
    if (error == EFBIG)
        return file + ": files of 4 GiB or more are not read";
    if (error == EISDIR || error == EINVAL)
        return file + ": not a file";
    return file + ": " + std::strerror(error);
}

} // namespace

FileSource::FileSource(platform::file::FilePtr file, std::uint64_t size, const XMLCh* systemId)
    : m_file(std::move(file)), m_size(size)
{
    setSystemId(systemId);
}

BinInputStream* FileSource::makeStream() const
{
    return new (getMemoryManager()) FileStream(m_file.get(), *this);
}

OpenedFile OpenFile(const char* path, bool uri)
{
    OpenedFile opened;
    std::string file = path;
    if (uri && !LocalPath(path, file)) {
        opened.failure = std::string(path) + ": only local files are read";
        return opened;
    }
    // Under the file's read lock for the whole parse, which the source holds: a file written in
    // place meanwhile is never read half-written.
    platform::file::RegularFile regular = platform::file::OpenRegularFile(file, XML_Guard::LargestReadableFile);
    if (!regular.stream) {
        opened.failure = Failure(file, regular.error);
        return opened;
    }
    const auto size = static_cast<std::uint64_t>(regular.size);
    if (size > XML_Guard::LargestReadableFile) {
        opened.failure = Failure(file, EFBIG);
        return opened;
    }
    const XML_XercesString systemId(path);
    opened.source = std::make_unique<FileSource>(std::move(regular.stream), size, systemId.get());
    return opened;
}

StreamInput ReadStream(std::streambuf& buffer, bool readable, const XMLCh* systemId)
{
    StreamInput input;
    try {
        std::optional<std::uint64_t> length = readable ? TextLength(buffer) : std::uint64_t{0};
        if (length) {
            input.length = *length;
            input.source = std::make_unique<BufferSource>(buffer, *length, systemId);
            return input;
        }
        std::string text = WholeText(buffer);
        input.length = text.size();
        input.source = std::make_unique<HeldTextSource>(std::move(text), systemId);
    } catch (...) {
        input.source.reset();
        input.failure = StreamFailure(std::current_exception());
    }
    return input;
}

std::unique_ptr<InputSource> MemorySource(const char* text, std::size_t length, const XMLCh* systemId)
{
    auto source = std::make_unique<MemBufInputSource>(reinterpret_cast<const XMLByte*>(text), length, systemId, false);
    source->setCopyBufToStream(false);
    return source;
}

} // namespace XML_Input
