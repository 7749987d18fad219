#include "platform/com/CallWait.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace platform::com;

namespace {

void AfterAnInterval()
{
    std::this_thread::sleep_for(kCallWaitInterval + std::chrono::milliseconds(5));
}

} // namespace

// The caller's loop gets a turn only when an interval has passed, never inside its own turn,
// never from a server working on another thread, and what its turn throws stays out of the
// server's work.
TEST(CallWait, TurnsComeAtIntervalsOnTheCallersThreadOnly)
{
    ServerWorking(); // no handler: nothing to do
    int turns = 0;
    {
        CallWaitScope scope([&] {
            ++turns;
            AfterAnInterval();
            ServerWorking(); // from inside the turn: no second turn
        });
        ServerWorking();
        EXPECT_EQ(turns, 0) << "no interval since the handler was set";
        AfterAnInterval();
        ServerWorking();
        ServerWorking();
        EXPECT_EQ(turns, 1);
        AfterAnInterval();
        std::thread([] { ServerWorking(); }).join();
        EXPECT_EQ(turns, 1) << "a server on another thread";
        ServerWorking();
        EXPECT_EQ(turns, 2);

        CallWaitScope inner([] { throw std::runtime_error("a turn that fails"); });
        AfterAnInterval();
        EXPECT_NO_THROW(ServerWorking());
    }
    AfterAnInterval();
    ServerWorking();
    EXPECT_EQ(turns, 2) << "the scope's end took the handler away";
}

// A scope gives back the handler that was set before it.
TEST(CallWait, ScopesNest)
{
    int outer = 0;
    int inner = 0;
    CallWaitScope first([&] { ++outer; });
    {
        CallWaitScope second([&] { ++inner; });
        AfterAnInterval();
        ServerWorking();
    }
    AfterAnInterval();
    ServerWorking();
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);
}
