#pragma once
// The input of a parse, held once: a file is read piece by piece as the parser asks for it, and
// text in memory is parsed where it lies (the parser library's memory source copies the whole
// text unless it is told not to).
#include "platform/file/RegularFile.h"

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>

namespace XML_Input {

// A regular file opened for one parse; its bytes are read as the parser asks for them. The
// source must outlive the parse.
class FileSource final : public xercesc::InputSource {
public:
    FileSource(platform::file::FilePtr file, std::uint64_t size, const XMLCh* systemId);
    ~FileSource() override = default;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // The file's size when it was opened: the parse reads that many bytes.
    std::uint64_t size() const { return m_size; }
    // Whether the file held more bytes than its size by the time the parse read its end: it
    // changed while it was read, and what was parsed is not the file.
    bool grew() const { return m_grew; }

    xercesc::BinInputStream* makeStream() const override;

    // For the stream: the file's end was read, and more bytes followed it.
    void noteGrowth() const { m_grew = true; }

private:
    platform::file::FilePtr m_file;
    std::uint64_t m_size;
    mutable bool m_grew = false;
};

// The report on a file that held more bytes at the end of its parse than when it was opened.
inline constexpr const char* ChangedWhileRead = "the file changed while it was read";

// A file opened for a parse, or the reason why it cannot be parsed.
struct OpenedFile {
    std::unique_ptr<FileSource> source; // null on failure
    std::string failure;                // what a report says on failure
};

// Opens the regular file that path names, below 4 GiB, without blocking; with uri, path may also
// be a "file:" URI of a local file (any other URI names nothing that is read). The one routine
// of the library that opens a file to parse it: every path reports its failures in the same words.
OpenedFile OpenFile(const char* path, bool uri);

// The number of bytes that buffer holds from its read position to its first NUL byte or its
// end, read once and the position set back; nothing when the buffer cannot be set back.
std::optional<std::uint64_t> TextLength(std::streambuf& buffer);

// The next length bytes of buffer, read as the parser asks for them: buffer must outlive the
// parse.
std::unique_ptr<xercesc::InputSource> StreamSource(std::streambuf& buffer, std::uint64_t length,
                                                   const XMLCh* systemId);

// The length bytes at text, parsed in place (not copied): text must outlive the parse.
std::unique_ptr<xercesc::InputSource> MemorySource(const char* text, std::size_t length, const XMLCh* systemId);

} // namespace XML_Input
