#include "KtHxmExport/ArchivePassword.h"

#include <cstddef>
#include <string_view>

namespace {

constexpr std::size_t kPasswordLength = 99;
constexpr std::size_t kKeyLength = 34;
constexpr std::size_t kKeyPosition = 58;
// Both the scrambled text and the password are made of the characters '!' to '~'.
constexpr int kFirstCharacter = 0x21;
constexpr int kCharacterCount = 94;

// The password, scrambled with a key that stands inside the text at kKeyPosition.
constexpr char kScrambled[] =
    "l[o}/9'F84J|-oV/_|!{gA5W77jg%cBYOr#\\0j%Wl|IM7ozl\"$[HmW=[eG{#Z5-u!y"
    "R*x(exp:h@@a\\Rd3$6DOu<WcTj#OdQE>hq(w0d\\1-oA,Q?&-dw>,pT%{hD%Uq~Rt?i[";
static_assert(sizeof kScrambled - 1 == kPasswordLength + kKeyLength);

// Read through a volatile pointer: the compiler must not work the password out while building
// and keep the result in the program in plain.
const char* volatile g_scrambled = kScrambled;

char Unscramble(char scrambled, char key)
{
    int difference = (static_cast<unsigned char>(scrambled) - static_cast<unsigned char>(key)) %
                     kCharacterCount;
    if (difference < 0)
        difference += kCharacterCount;
    return static_cast<char>(kFirstCharacter + difference);
}

} // namespace

std::string BuildArchivePassword()
{
    const std::string_view stored(g_scrambled, kPasswordLength + kKeyLength);
    const std::string_view key = stored.substr(kKeyPosition, kKeyLength);
    const std::string_view before = stored.substr(0, kKeyPosition);
    const std::string_view after = stored.substr(kKeyPosition + kKeyLength);

    std::string password;
    password.reserve(kPasswordLength);
    for (const std::string_view part : {before, after})
        for (const char scrambled : part)
            password += Unscramble(scrambled, key[password.size() % kKeyLength]);
    return password;
}
