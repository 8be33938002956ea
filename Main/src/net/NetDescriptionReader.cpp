/*
 * Passes blocks from the submitting threads to one reader thread through a queue guarded by mLock.
 * run takes a block, builds its message and hands that to mDone; the lock is already released by
 * then, so a long parse does not hold up submit.
 */
#include "NetDescriptionReader.h"

#include "NetMessageFactory.h"

NetDescriptionReader::~NetDescriptionReader()
{
    // Called here because run uses the queue and the callback, which are gone before the base
    // destructor runs.
    terminate(0);
}

void NetDescriptionReader::submit(NetPlayerId sender, std::vector<std::uint8_t> block)
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        mWaiting.emplace_back(sender, std::move(block));
    }
    mWake.notify_one();
}

void NetDescriptionReader::clear()
{
    std::lock_guard<std::mutex> lock(mLock);
    mWaiting.clear();
}

std::int32_t NetDescriptionReader::run()
{
    NetPlayerId sender = 0;
    std::vector<std::uint8_t> block;
    while (takeNext(sender, block))
        mDone(sender, NetMessageFactory(block.data(), block.size()));
    return 0;
}

bool NetDescriptionReader::takeNext(NetPlayerId& sender, std::vector<std::uint8_t>& block)
{
    std::unique_lock<std::mutex> lock(mLock);
    mWake.wait(lock, [this] { return isStopRequested() || !mWaiting.empty(); });
    // Tested before the queue, so a stop leaves waiting blocks unread.
    if (isStopRequested())
        return false;
    sender = mWaiting.front().first;
    block = std::move(mWaiting.front().second);
    mWaiting.pop_front();
    return true;
}

void NetDescriptionReader::requestStop()
{
    // Under the queue's lock, so that the wake cannot fall between the
    // reader's look at the stop flag and its wait.
    std::lock_guard<std::mutex> lock(mLock);
    mWake.notify_all();
}
