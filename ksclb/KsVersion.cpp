/*
 * Turns the four version numbers into text and copies it out in C style. The first request formats
 * a function-local static, whose initialisation C++ guards against concurrent callers; later
 * requests copy that same string.
 */
#include "ksclb/KsVersion.h"

#include "ksclb/KsVersionText.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace ksclb {

std::string FormatVersionText(unsigned major, unsigned minor, unsigned build, unsigned revision)
{
    char text[80] = {};
    if (minor < 50) {
        // The minor is padded to two digits and the build is not: 13, 0, 2 gives "13.002", and a
        // revision of 1 is appended as "13.0021".
        int n = std::snprintf(text, sizeof text, "%u.%.2u%u", major, minor, build);
        if (revision != 0 && n > 0 && static_cast<size_t>(n) < sizeof text)
            std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%u", revision);
    } else if (minor <= 55) {
        // Letter releases: a..z from 500, A.. from 526 on.
        const unsigned x = minor * 10 + build;
        // Minor 52 with build 6 gives 526, so 'A'; minor 50 with build 0 gives 500, so 'a'.
        const char letter = x >= 526 ? static_cast<char>('A' + (x - 526))
                                     : static_cast<char>('a' + (x - 500));
        std::snprintf(text, sizeof text, "%u.000 V%c", major, letter);
    } else {
        std::snprintf(text, sizeof text, "%u.%.2u%.2u%.2u", major, minor / 100, minor % 100, build);
    }
    return text;
}

} // namespace ksclb

namespace {

const std::string& VersionText()
{
#if defined(KS_VERSION_MAJOR) && defined(KS_VERSION_MINOR) && defined(KS_VERSION_PATCH) && \
    defined(KS_VERSION_BUILD)
    // The four 16-bit parts of a file version: major, minor, build, revision.
    static const std::string text = ksclb::FormatVersionText(
        KS_VERSION_MAJOR & 0xFFFFu, KS_VERSION_MINOR & 0xFFFFu, KS_VERSION_PATCH & 0xFFFFu,
        KS_VERSION_BUILD & 0xFFFFu);
#else
    static const std::string text = "2013";
#endif
    return text;
}

} // namespace

char* ks_get_velmar_version(char* buffer, unsigned size)
{
    // Keeps size - 1 below from wrapping at size 0.
    if (buffer == nullptr || size < 2)
        return nullptr;
    const std::string& text = VersionText();
    // Longer text is cut: with size 4, "2013" becomes "201".
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return buffer;
}
