/*
 * Passes diagnostic text to the installed sink or, without one, to standard error when the
 * environment asks for it. One mutex guards the sink for OutputDebugString and SetDebugOutputSink.
 * DebugOutputCapture installs a sink of its own and puts the former one back at its end, so nested
 * captures must end in reverse order.
 */
#include "platform/win/DebugOutput.h"

#include "platform/win/CrashSignalsText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace platform::win {
namespace {

std::mutex& SinkLock()
{
    static std::mutex lock;
    return lock;
}

DebugOutputSink& CurrentSink()
{
    static DebugOutputSink sink;
    return sink;
}

bool WriteToStderr()
{
    static const bool enabled = [] {
        const char* value = std::getenv("KS_DEBUG_OUTPUT");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

// Settled when the library is loaded, so that a crash handler only reads it.
[[maybe_unused]] const bool g_stderrSettled = WriteToStderr();

} // namespace

void OutputDebugStringSignalSafe(const char* text)
{
    // A null text has length 0, so nothing is written for it.
    if (WriteToStderr())
        WriteAllSignalSafe(STDERR_FILENO, text, SignalSafeLength(text));
}

void OutputDebugString(std::string_view text)
{
    DebugOutputSink sink;
    {
        std::lock_guard guard(SinkLock());
        // The copy lets the sink run without the lock, so a sink that calls SetDebugOutputSink
        // does not deadlock here.
        sink = CurrentSink();
    }
    if (sink) {
        sink(text);
        return;
    }
    if (WriteToStderr()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

void OutputDebugString(const char* text)
{
    OutputDebugString(std::string_view(text != nullptr ? text : ""));
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink)
{
    std::lock_guard guard(SinkLock());
    // A moved-from function is left in an unspecified state, so the slot is assigned again under
    // the same lock.
    DebugOutputSink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

DebugOutputCapture::DebugOutputCapture()
{
    m_previous = SetDebugOutputSink([this](std::string_view text) {
        std::lock_guard guard(m_lock);
        m_text.append(text);
    });
}

DebugOutputCapture::~DebugOutputCapture()
{
    SetDebugOutputSink(std::move(m_previous));
}

std::string DebugOutputCapture::Text() const
{
    std::lock_guard guard(m_lock);
    return m_text;
}

void DebugOutputCapture::Clear()
{
    std::lock_guard guard(m_lock);
    m_text.clear();
}

} // namespace platform::win
