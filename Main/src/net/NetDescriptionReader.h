#pragma once

#include "NetMessage.h"
#include "NetSessionProtocol.h"
#include "Thread.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// Reads players' descriptions for the server on a thread of its own.  A
// description's forces are inflated and parsed, tens of milliseconds each:
// read on the session layer's thread, a burst from all players together
// would hold back every other message of the lobby, the host's round trip
// among them.  Blocks are read in the order they came; the caller keeps a
// player's later blocks until his description has been read.
//
// NetServer's: it submits from any thread and starts and stops the reader
// from its controlling thread.  The callback runs on the reader's thread and
// may take locks that terminate() must not be called under.
class NetDescriptionReader : public Thread
{
public:
    // The message the block holds, or null when it holds none.
    // Takes the message over: the reader keeps no reference to it, so the
    // last release happens where `done` lets it go.
    using Done = std::function<void(NetPlayerId sender, NetMessageRef message)>;

    explicit NetDescriptionReader(Done done) : mDone(std::move(done)) {}
    ~NetDescriptionReader() override;

    // Queues the block; it waits for start() when the thread is not running.
    void submit(NetPlayerId sender, std::vector<std::uint8_t> block);
    // Forgets the blocks not read yet.
    void clear();

protected:
    std::int32_t run() override;
    void requestStop() override;

private:
    bool takeNext(NetPlayerId& sender, std::vector<std::uint8_t>& block);

    Done mDone;
    std::mutex mLock;   // the queue
    std::condition_variable mWake;
    std::deque<std::pair<NetPlayerId, std::vector<std::uint8_t>>> mWaiting;
};
