// Fuzz target: text variables.
// Input: a first byte n (the number of variables, n % 8), then n records "name\x01value\x01external"
// each ended by "\x02", then the text. Names, values and external names may hold "%".
// Property: the tokens of the text, rebuilt as the literal text or "%name%", give the text again;
// ResolveText gives the tokens with the variables' values; converting to the external form and
// back changes nothing when no external name holds "%" and all are distinct and non-empty.
#include "fuzz/FuzzSupport.h"
#include "ksStandard/KSVariableContainer.h"

#include <set>
#include <string>
#include <string_view>

namespace {

using ksfuzz::Check;

std::string_view Take(std::string_view& rest, char end)
{
    const size_t at = rest.find(end);
    const std::string_view field = rest.substr(0, at);
    rest.remove_prefix(at == std::string_view::npos ? rest.size() : at + 1);
    return field;
}

KS::CKSString Text(std::string_view s)
{
    return KS::CKSString(std::string(s).c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (char& c : bytes)
        if (c == '\0')
            c = ' '; // texts end at a NUL byte; keep the input's length
    std::string_view rest(bytes);
    if (rest.empty())
        return 0;
    const int count = static_cast<unsigned char>(rest.front()) % 8;
    rest.remove_prefix(1);
    KS::CKSVariableContainer container;
    for (int i = 0; i < count && !rest.empty(); ++i) {
        std::string_view record = Take(rest, '\x02');
        const std::string_view name = Take(record, '\x01');
        const std::string_view value = Take(record, '\x01');
        container.AddVariable(KS::CKSVariable(Text(name), Text(value), Text(record)), false);
    }
    const KS::CKSString text = Text(rest);

    std::string rebuilt;
    std::string resolved;
    const auto tokens = container.GetVarStringTokenIterator(text);
    for (const KS::CKSVarStringToken* t = tokens->GetFirst(); t; t = tokens->GetNext()) {
        if (t->IsVar()) {
            Check(container.GetVariable(t->GetVar()->GetName()) == t->GetVar(), "a token's variable is in the container");
            rebuilt += "%" + std::string(t->GetVar()->GetName().c_str()) + "%";
            resolved += t->GetVar()->GetValue().c_str();
        } else {
            Check(!t->GetText().IsEmpty(), "no empty literal token");
            rebuilt += t->GetText().c_str();
            resolved += t->GetText().c_str();
        }
    }
    Check(rebuilt == text.c_str(), "the tokens rebuild the text", text.c_str());
    bool changed = false;
    Check(container.ResolveText(text, &changed) == resolved.c_str(), "ResolveText is the tokens with values",
          text.c_str());
    bool plain = true;
    std::set<std::string> externals;
    for (unsigned long i = 0; i < container.GetCount(); ++i) {
        const std::string external = container.GetVariable(i)->GetVarInfo().GetExternalName(false).c_str();
        const std::string name = container.GetVariable(i)->GetName().c_str();
        plain = plain && !external.empty() && external.find('%') == std::string::npos &&
                name.find('%') == std::string::npos && externals.insert(external).second;
    }
    if (plain && text.Find('%', 0) < 0) {
        const KS::CKSString external = container.ExternalTextFromText(text, nullptr);
        Check(container.TextFromExternalText(external, nullptr) == text, "external form round trip", text.c_str());
    }
    return 0;
}
