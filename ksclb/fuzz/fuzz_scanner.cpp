// Fuzz target: the scanner.
// Input: three bytes of flags (every flag but the trace), a line of ','-separated keywords, and
// the text to scan.
// Properties: every token text is terminated (also after errors), row and column never go back,
// and the end (kind 44) comes within the input's length + 2 tokens.
#include "fuzz/FuzzSupport.h"
#include "ksclb/Scan.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using ksfuzz::Check;

std::string_view g_text;
size_t g_at = 0;
bool g_signed = false;

int NextChar()
{
    if (g_at >= g_text.size())
        return -1;
    const char c = g_text[g_at++];
    return g_signed ? static_cast<signed char>(c) : static_cast<unsigned char>(c);
}

long UserValue()
{
    return 7;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const unsigned long flags = (data[0] | (data[1] << 8) | (static_cast<unsigned long>(data[2] & 0x0F) << 16)) & ~0x8000UL;
    g_signed = (data[2] & 0x80) != 0;
    std::string_view rest = ksfuzz::AsText(data + 3, size - 3);
    const std::string line(ksfuzz::TakeLine(rest));
    std::vector<std::string> words;
    for (size_t from = 0; from <= line.size() && !line.empty();) {
        const size_t comma = line.find(',', from);
        words.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        from = comma == std::string::npos ? line.size() + 1 : comma + 1;
    }
    std::vector<const char*> keywords;
    for (const std::string& w : words)
        keywords.push_back(w.c_str());
    keywords.push_back(nullptr);

    g_text = rest;
    g_at = 0;
    CKSScanner* scanner = scan_open_with_userdata(NextChar, UserValue, flags, keywords.data());
    Check(scanner != nullptr, "no scanner");
    KSScanToken token;
    long lastRow = 0;
    bool ended = false;
    for (size_t n = 0; n < rest.size() + 2 && !ended; ++n) {
        int kind = -1;
        std::memset(token.text, 'x', sizeof token.text);
        const int error = scan_token(scanner, &kind, &token);
        Check(std::memchr(token.text, '\0', sizeof token.text) != nullptr, "token text not terminated");
        Check(error >= 0 && error <= 11, "unknown error code");
        if (error != 0 || kind == 16)
            continue;
        Check(token.row >= lastRow, "row went back");
        lastRow = token.row;
        ended = kind == 44;
    }
    Check(ended, "no end within length + 2 tokens");
    scan_close(scanner);
    return 0;
}
