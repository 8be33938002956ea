#pragma once

// The staged game as the host of a cooperative game of the sample mission,
// its guest a client on the loopback address in the same process whose
// machine only runs the commands of every cycle the server closed and ends
// it, as its frame loop would.  Both clients record what ran in which cycle.

#include "HostInitializer.h"
#include "NetClientTestSupport.h"
#include "NetServer.h"
#include "NetServerTestSupport.h"
#include "StagedGame.h"
#include "TLLoopbackGame.h"
#include "LoadingScreen.h"
#include "TLModuleServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class StagedNetworkGame
{
public:
    explicit StagedNetworkGame(StagedGame& game) : mGame(game) {}
    ~StagedNetworkGame()
    {
        if (host && hostRan)
            host->removeListener(hostRan.get());
        if (guest && guestRan)
            guest->removeListener(guestRan.get());
        if (mGame.ready() && host)
            mGame.deactivate();
        guest.reset();
        host.reset();
        server.reset();
    }
    StagedNetworkGame(const StagedNetworkGame&) = delete;
    StagedNetworkGame& operator=(const StagedNetworkGame&) = delete;

    // Lobby, start and loading of the game named `title`, up to the battle's
    // first network cycle with the loading screen down.  Check for a fatal
    // failure after it.
    void start(const char16_t* title)
    {
        clienttest::keepClientLogInMemory();
        host = std::make_unique<NetClient>();
        server = std::make_unique<NetServer>(texts);
        HostInitializer starter;
        starter.setup(title, 0, NGT_COOPERATIVE, u"Host");
        ASSERT_TRUE(starter.restart());
        ASSERT_TRUE(clienttest::eventually([&] { return host->getLocalPlayer() != nullptr; }));
        NetGameDescription description;
        server->getGameDescription(description);
        description.setMissionName(MISSION);
        server->setGameDescription(description);
        guest = std::make_unique<NetClient>();
        ASSERT_TRUE(joinOnLoopback(*guest, server->getPort(), u"Guest"));
        // The guest's client, made last, took the process's client over.
        theNetClient = host.get();
        ASSERT_TRUE(clienttest::eventually([&] {
            NetGameDescription seen;
            NetGameDescription seenByHost;
            guest->getGameDescription(seen);
            host->getGameDescription(seenByHost);
            return seen.getMissionName() == MISSION && seenByHost.getMissionName() == MISSION;
        }));
        host->sendReady(host->getLocalPlayer()->number, true);
        guest->sendReady(guest->getLocalPlayer()->number, true);
        ASSERT_TRUE(clienttest::eventually([&] { return host->isStarted() && guest->isStarted(); }));
        handOverToBattle(*mGame.level, *host);
        mGame.activate();
        hostRan = std::make_unique<clienttest::RecordingListener>(host.get());
        guestRan = std::make_unique<clienttest::RecordingListener>(guest.get());
        host->addListener(hostRan.get());
        guest->addListener(guestRan.get());
        guest->sendLoaded();
        ASSERT_TRUE(clienttest::eventually([&] { return host->isPlaying(); }));
        // The battle's first end check, in the first steps the network
        // cycles run, takes the loading screen down.
        ASSERT_TRUE(runUntil([] { return !isSplashScreenVisible(); }));
    }

    // A frame of both machines: the guest's runs every cycle the server has
    // closed, the host's is drawn.
    bool frame()
    {
        while (guest->isCycleReady())
        {
            guest->processMessages();
            guest->endCycle();
        }
        return mGame.frame();
    }
    // Frames until `done` holds; false after 400 frames.
    bool runUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 400; ++i)
        {
            if (!frame())
                return false;
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool runCycles(std::int32_t count)
    {
        const std::int32_t until = host->getCurrentCycle() + count;
        return runUntil([&] { return host->getCurrentCycle() >= until; });
    }
    // The commands of the kinds a machine ran, with their cycles.
    static std::vector<clienttest::RanCommand> ranOfKinds(clienttest::RecordingListener& machine,
                                                         const std::vector<std::uint16_t>& kinds)
    {
        return machine.read<std::vector<clienttest::RanCommand>>([&] {
            std::vector<clienttest::RanCommand> found;
            for (const clienttest::RanCommand& command : machine.ran)
                for (const std::uint16_t kind : kinds)
                    if (command.kind == kind)
                        found.push_back(command);
            return found;
        });
    }

    static constexpr const char* MISSION = "sample_coop.mis";
    servertest::FakeTexts texts;
    std::unique_ptr<NetClient> host;
    std::unique_ptr<NetServer> server;
    std::unique_ptr<NetClient> guest;
    std::unique_ptr<clienttest::RecordingListener> hostRan;
    std::unique_ptr<clienttest::RecordingListener> guestRan;

private:
    StagedGame& mGame;
};
