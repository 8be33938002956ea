#pragma once

#include "NetClient.h"
#include "NetDataPacket.h"
#include "NetMessages.h"
#include "NetServerTestSupport.h"
#include "NetWaitClock.h"
#include "Thread.h"

#include <OgreLogManager.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// Fakes and fixtures of the network client's tests: a clock whose time moves
// only when the test says, a listener that records every call, and the
// engine's logs captured in memory.
namespace clienttest
{
using servertest::countLinesWith;
using servertest::LogLines;

// Waits consume time the test has granted; without a grant they block until
// the thread is asked to stop or its `done` turns true.
class ManualClock : public NetWaitClock
{
public:
    void wait(Thread& thread, std::uint32_t milliseconds, const std::function<bool()>& done) override
    {
        std::unique_lock<std::mutex> lock(mLock);
        ++mWaits;
        mChanged.notify_all();
        // Polled, since neither a stop request nor `done` notifies us.
        while (mGranted < milliseconds)
        {
            if (thread.isStopRequested() || (done && done()))
                return;
            mChanged.wait_for(lock, std::chrono::milliseconds(1));
        }
        mGranted -= milliseconds;
        mElapsed += milliseconds;
    }
    void advance(std::uint32_t milliseconds)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mGranted += milliseconds;
        mChanged.notify_all();
    }
    // Time the waits have taken so far.
    std::uint64_t elapsed()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mElapsed;
    }
    // Waits (real time, bounded) until the granted time has been used up.
    bool waitUntilSpent()
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, std::chrono::milliseconds(nettest::WAIT_MS), [&] { return mGranted == 0; });
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::uint64_t mGranted = 0;
    std::uint64_t mElapsed = 0;
    std::uint64_t mWaits = 0;
};

// One command as a listener saw it run.
struct RanCommand
{
    std::int32_t cycle;
    std::size_t order;   // place among the cycle's commands
    std::uint16_t kind;
    Bytes bytes;
    bool operator==(const RanCommand& o) const
    {
        return std::tie(cycle, order, kind, bytes) == std::tie(o.cycle, o.order, o.kind, o.bytes);
    }
};

class RecordingListener : public NetClientListener, public nettest::Recorder
{
public:
    explicit RecordingListener(NetClient* client = nullptr) : mClient(client) {}

    void hostListChanged() override { record([&] { ++hostListChanges; }); }
    void playersChanged() override { record([&] { ++playerChanges; }); }
    void playerRemoved(const NetPlayerInfo& player) override { record([&] { removed.push_back(player.number); }); }
    void playerDescriptionChanged(const NetPlayerInfo& player) override
    {
        record([&] { descriptions.emplace_back(player.number, player.description.team); });
    }
    void connectResult(int success) override
    {
        NetClientError error;
        if (mClient)
            mClient->getError(error);
        record([&] {
            connectResults.push_back(success);
            connectErrors.push_back(error);
        });
    }
    void gameDescriptionChanged() override { record([&] { ++gameDescriptionChanges; }); }
    void sessionTerminated() override { record([&] { ++terminations; }); }
    void onDataReceived(std::uint16_t kind, const NetDataChunk& chunk) override
    {
        const std::int32_t cycle = mClient ? mClient->getCurrentCycle() : -1;
        record([&] {
            const std::size_t order = !ran.empty() && ran.back().cycle == cycle ? ran.back().order + 1 : 0;
            ran.push_back({cycle, order, kind, Bytes(chunk.data, chunk.data + chunk.size)});
        });
    }
    void chat(const NetPlayerInfo& sender, const StringW& text) override
    {
        record([&] { chats.emplace_back(sender.number, text); });
    }

    template <typename T> T read(const std::function<T()>& get)
    {
        std::lock_guard<std::mutex> lock(mLock);
        return get();
    }

    int hostListChanges = 0;
    int playerChanges = 0;
    std::vector<std::uint32_t> removed;
    std::vector<std::pair<std::uint32_t, std::int32_t>> descriptions;   // number, team
    std::vector<int> connectResults;
    std::vector<NetClientError> connectErrors;
    int gameDescriptionChanges = 0;
    int terminations = 0;
    std::vector<RanCommand> ran;
    std::vector<std::pair<std::uint32_t, StringW>> chats;

private:
    NetClient* mClient;
};

// The engine's log manager for one test, writing no files: the default log
// and the client log are kept in memory.
class EngineLogs : public Ogre::LogListener
{
public:
    EngineLogs()
    {
        mManager = std::make_unique<Ogre::LogManager>();
        mManager->createLog("test.log", true, false, true)->addListener(this);
        mManager->createLog(NetClient::LOG_NAME, false, false, true)->addListener(this);
    }
    ~EngineLogs() override { mManager.reset(); }

    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool, const Ogre::String& logName,
                       bool&) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        (logName == NetClient::LOG_NAME ? mClientLines : mMainLines).push_back(message);
    }
    std::vector<std::string> clientLines()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mClientLines;
    }
    std::vector<std::string> mainLines()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mMainLines;
    }
    bool hasClientLine(const std::string& line)
    {
        for (const std::string& each : clientLines())
        {
            if (each == line)
                return true;
        }
        return false;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mLock);
        mClientLines.clear();
        mMainLines.clear();
    }

private:
    std::unique_ptr<Ogre::LogManager> mManager;
    std::mutex mLock;
    std::vector<std::string> mClientLines;
    std::vector<std::string> mMainLines;
};

// A UDP port on the loopback address that either stays bound and never
// answers (silent) or was bound and released again (nothing listens).
class LoopbackPort
{
public:
    explicit LoopbackPort(bool keepBound)
    {
        mSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (mSocket >= 0 && ::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            mPort = ntohs(address.sin_port);
        if (!keepBound)
            release();
    }
    ~LoopbackPort() { release(); }
    std::uint16_t port() const { return mPort; }

private:
    void release()
    {
        if (mSocket >= 0)
            ::close(mSocket);
        mSocket = -1;
    }
    int mSocket = -1;
    std::uint16_t mPort = 0;
};

inline NetHostInfoRef hostAt(std::uint16_t port)
{
    auto host = std::make_shared<NetHostInfo>();
    host->hostAddress = NetAddress(nettest::loopback(port));
    return host;
}

// In a test whose engine owns the log manager already: the client finds its
// log made and writes no file beside the tests.
inline void keepClientLogInMemory()
{
    Ogre::LogManager& logs = Ogre::LogManager::getSingleton();
    try
    {
        logs.getLog(NetClient::LOG_NAME);
    }
    catch (const Ogre::Exception&)
    {
        logs.createLog(NetClient::LOG_NAME, false, false, true);
    }
}

// Polls a condition that network threads make true, with a deadline.
inline bool eventually(const std::function<bool()>& done, int milliseconds = nettest::WAIT_MS)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline NetDataPacket command(std::uint32_t cycle, std::uint16_t kind, std::uint8_t tag)
{
    NetDataChunk chunk;
    chunk.putData(chunk.data, &tag, 1);
    return NetDataPacket(cycle, kind, chunk);
}

// What the server sends when it closes a cycle that holds that many packets.
inline NetMsgEndServerCycle cycleEnd(std::uint32_t cycle, std::uint32_t packets)
{
    NetMsgEndServerCycle end;
    end.cycle = cycle;
    end.packets = packets;
    return end;
}
}
