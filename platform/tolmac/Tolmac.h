#pragma once
// The text translation service: tolm(text, domain) returns the text translated into the user's
// language within a text domain ("Shared" for ksStandard's messages). Without a catalogue it
// returns the text it was given.
// Callers never free the result. A text handed out stays valid until the process ends.
#ifdef __cplusplus
#include <map>
#include <string>
extern "C" {
#endif

// The translation of text in domain, or text itself; null text gives null.
const char* tolm(const char* text, const char* domain);
// The number of the user's language: the number of the installed catalogue, 0 when none is
// installed. 1 is English, 2 Russian; other languages have numbers of their own.
int tolmGetDefaultLanguage(void);

#ifdef __cplusplus
}

namespace platform::tolmac {

// Translations of one domain: source text -> translated text.
using DomainCatalogue = std::map<std::string, std::string>;
// Domains -> their translations.
using Catalogue = std::map<std::string, DomainCatalogue>;

// Installs a catalogue for tolm (replacing any earlier one) and the number of the language it
// translates to.
void InstallCatalogue(Catalogue catalogue, int language);
// Removes the catalogue: tolm returns its texts unchanged again.
void ClearCatalogue();

} // namespace platform::tolmac
#endif
