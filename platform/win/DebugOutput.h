#pragma once
// Debugger output: the channel that Windows programs write diagnostics to with OutputDebugString.
// On Linux nobody listens by default: the text is dropped unless KS_DEBUG_OUTPUT=1 is set in the
// environment (then it goes to standard error) or a sink is installed (tests capture it).
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace platform::win {

using DebugOutputSink = std::function<void(std::string_view text)>;

// Writes one text to the debugger output, as it stands (no line end is added).
void OutputDebugString(const char* text);
void OutputDebugString(std::string_view text);

// The form for crash handlers: the text goes to standard error when KS_DEBUG_OUTPUT=1 asks for
// it, written with write(2) and nothing else (async-signal-safe). A sink does not see it.
void OutputDebugStringSignalSafe(const char* text);

// Installs a sink for all later output and returns the one it replaces (empty = default).
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

// Collects every debugger output written while it lives; restores the previous sink after.
class DebugOutputCapture {
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    std::string Text() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::string m_text;
    DebugOutputSink m_previous;
};

} // namespace platform::win
