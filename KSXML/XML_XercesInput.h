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

// The input of a parse from a stream buffer: its text from its read position to its first NUL
// byte or its end. A buffer that can be set back is read as the parse asks for it, its length
// counted first; one that cannot (a pipe) is read into memory here. A buffer that fails while it
// is read, by an exception of its own (a file stream opened on a folder throws one) or by
// anything else it throws, gives no source and says why: nothing it throws leaves the parse.
// What fails while the parse reads fails the parse with the parse's own report.
struct StreamInput {
    std::unique_ptr<xercesc::InputSource> source; // null on failure
    std::uint64_t length = 0;                     // the bytes of text
    std::string failure;                          // why there is no source
};

// The text of buffer as above; a stream that is not readable (it failed before) has none.
// buffer must outlive the parse.
StreamInput ReadStream(std::streambuf& buffer, bool readable, const XMLCh* systemId);

// The length bytes at text, parsed in place (not copied): text must outlive the parse.
std::unique_ptr<xercesc::InputSource> MemorySource(const char* text, std::size_t length, const XMLCh* systemId);

} // namespace XML_Input
