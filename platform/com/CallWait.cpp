#include "platform/com/CallWait.h"

namespace platform::com {
namespace {

struct CallWait {
    CallWaitHandler handler;
    std::chrono::steady_clock::time_point lastTurn;
    bool inTurn = false;
};

CallWait& ThisThread()
{
    thread_local CallWait wait;
    return wait;
}

} // namespace

CallWaitHandler SetCallWaitHandler(CallWaitHandler handler)
{
    CallWait& wait = ThisThread();
    CallWaitHandler previous = std::move(wait.handler);
    wait.handler = std::move(handler);
    wait.lastTurn = std::chrono::steady_clock::now();
    return previous;
}

void ServerWorking() noexcept
{
    CallWait& wait = ThisThread();
    if (!wait.handler || wait.inTurn)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - wait.lastTurn < kCallWaitInterval)
        return;
    wait.inTurn = true;
    struct EndTurn {
        CallWait& wait;
        ~EndTurn()
        {
            wait.inTurn = false;
            wait.lastTurn = std::chrono::steady_clock::now();
        }
    } endTurn{wait};
    // A copy: the handler may set another one while it runs.
    const CallWaitHandler handler = wait.handler;
    try {
        handler();
    } catch (...) {
        // A turn that failed is the caller's matter, not the server's: its work goes on, and
        // the next turn repaints.
    }
}

} // namespace platform::com
