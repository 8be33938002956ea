#pragma once

#include "HostInitializer.h"
#include "Log.h"
#include "NetClientTestSupport.h"
#include "NetDataPacket.h"
#include "NetServer.h"
#include "NetServerTestSupport.h"
#include "TLCommandLayer.h"
#include "TLLevelTestSupport.h"
#include "TLLoopbackGame.h"
#include "TLMessageLines.h"
#include "TLModuleServices.h"
#include "TacticLevelModule.h"
#include "TextConvert.h"

#include "OgreExt/Clock.h"

#include <OgreLog.h>
#include <OgreLogManager.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Every line with its level, from any thread, in order.
class LoopbackLogLines : public LogSink
{
public:
    LoopbackLogLines() : mPrevious(getLogSink()) { setLogSink(this); }
    ~LoopbackLogLines() override { setLogSink(mPrevious); }
    void write(const std::string& line, int level) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        mLines.emplace_back(line, level);
    }
    std::vector<std::pair<std::string, int>> lines()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mLines;
    }
    std::size_t count(const std::string& part, int level = 0)
    {
        std::size_t found = 0;
        for (const auto& [line, lineLevel] : lines())
            found += line.find(part) != std::string::npos && (level == 0 || level == lineLevel) ? 1 : 0;
        return found;
    }
    bool contains(const std::string& part, int level = 0) { return count(part, level) > 0; }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mLock);
        mLines.clear();
    }

private:
    std::mutex mLock;
    std::vector<std::pair<std::string, int>> mLines;
    LogSink* mPrevious;
};

// The lines of one engine log, kept in memory instead of its file.
class EngineLogLines : public Ogre::LogListener
{
public:
    explicit EngineLogLines(const std::string& name)
    {
        Ogre::LogManager& logs = Ogre::LogManager::getSingleton();
        try
        {
            mLog = logs.getLog(name);
        }
        catch (const Ogre::Exception&)
        {
            mLog = logs.createLog(name, false, false, true);
        }
        mLog->addListener(this);
    }
    ~EngineLogLines() override { mLog->removeListener(this); }
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool, const Ogre::String&, bool&) override
    {
        lines.push_back(message);
    }
    std::vector<std::string> lines;

private:
    Ogre::Log* mLog = nullptr;
};

inline std::string synchroTableBytes(const std::u16string& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// A battle on the host's client with one or two guests, each a real client
// on the loopback address.  The guests are driven by hand: the test decides
// what each sends in which cycle before it ends the cycle.
class LoopbackBattleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        clienttest::keepClientLogInMemory();
        gTacticLevelText.clear();
        env.level.env.provider.resources["TacticLevel.st"]
            = synchroTableBytes(u"; table\r\nIDS_GAME_SPEED\r\nSpeed\r\n");
        OgreExt::Clock::setSource([this] { return ticks; });
    }
    void TearDown() override
    {
        OgreExt::Clock::setSource(nullptr);
        networkLog.reset();
        if (env.module)
            env.module->deactivate();
        if (host && witness)
            host->removeListener(witness.get());
        guests.clear();
        host.reset();
        // The module ends a session it finds open: the server goes first.
        server.reset();
        env.module.reset();
        gTacticLevelText.clear();
    }

    // Host and guests connected, started and loaded; the battle activated on
    // the host's client with its battle number.
    TacticLevelModule& startGame(int guestCount, bool logging)
    {
        env.networkLogging = logging ? 1 : 0;
        host = std::make_unique<NetClient>();
        TacticLevelModule& module = env.make();
        server = std::make_unique<NetServer>(texts);
        HostInitializer starter;
        starter.setup(u"Synchro battle", 0, NGT_SIMULATOR, u"Host");
        EXPECT_TRUE(starter.restart());
        EXPECT_TRUE(clienttest::eventually([&] { return host->getLocalPlayer() != nullptr; }));
        for (int i = 0; i < guestCount; ++i)
            join(u"Guest" + utf8ToUtf16(std::to_string(i)));
        host->sendReady(host->getLocalPlayer()->number, true);
        for (auto& guest : guests)
            guest->sendReady(guest->getLocalPlayer()->number, true);
        EXPECT_TRUE(clienttest::eventually([&] {
            bool started = host->isStarted();
            for (auto& guest : guests)
                started = started && guest->isStarted();
            return started;
        }));
        // Each guest's client, made later, took the process's client over.
        theNetClient = host.get();
        module.setMyPlayer(static_cast<int>(host->getLocalPlayerIndex()));
        networkLog = std::make_unique<EngineLogLines>(TacticLevelModule::getNetworkLogName(module.getMyPlayerNum()));
        module.activate();
        witness = std::make_unique<clienttest::RecordingListener>(host.get());
        host->addListener(witness.get());
        for (auto& guest : guests)
            guest->sendLoaded();
        EXPECT_TRUE(clienttest::eventually([&] { return host->isPlaying(); }));
        return module;
    }
    // The ships' shared gun views, as the game ships them, for the battle's
    // resources; before startGame.
    void provideShipGunViews()
    {
        std::ifstream file(QM_DATA_DIR "/arch0000/units/aa_guns_cockpits.xml");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (const char* name : {"aa_guns_cockpits.xml", "res://aa_guns_cockpits.xml"})
            env.level.env.provider.resources[name] = text;
    }
    void join(const StringW& name)
    {
        auto guest = std::make_unique<NetClient>();
        ASSERT_TRUE(joinOnLoopback(*guest, server->getPort(), name));
        guests.push_back(std::move(guest));
    }
    // A guest's command as its own machine's sender would give it.
    void guestSends(NetClient& guest, std::uint16_t kind, const std::string& text)
    {
        NetDataChunk chunk;
        chunk.player = static_cast<std::uint8_t>(guest.getLocalPlayerIndex());
        TLCommandWriter(chunk).writeString(text);
        NetDataPacket packet(static_cast<std::uint32_t>(guest.getCurrentCycle()), kind, chunk);
        guest.send(packet);
    }
    // A guest's command with the payload its own sender wrote; the chunk's
    // player byte stays as the sender set it.
    void guestSendsChunk(NetClient& guest, std::uint16_t kind, const NetDataChunk& chunk)
    {
        NetDataPacket packet(static_cast<std::uint32_t>(guest.getCurrentCycle()), kind, chunk);
        guest.send(packet);
    }
    // Runs the battle's next cycle.  Each guest first gives what `beforeEnd`
    // sends in that cycle and then ends it, as its frame loop would.
    bool runCycle(const std::function<void(std::size_t guest)>& beforeEnd = {}, float frameSeconds = 0.03f)
    {
        const std::int32_t cycle = host->getCurrentCycle();
        for (std::size_t i = 0; i < guests.size(); ++i)
        {
            while (guests[i]->getCurrentCycle() <= cycle)
            {
                if (beforeEnd && guests[i]->getCurrentCycle() == cycle)
                    beforeEnd(i);
                guests[i]->endCycle();
            }
        }
        if (!clienttest::eventually([&] { return host->isCycleReady(); }))
            return false;
        ticks += static_cast<std::uint32_t>(frameSeconds * 1000.0f);
        env.module->frameStarted(Ogre::FrameEvent{frameSeconds, frameSeconds});
        return host->getCurrentCycle() == cycle + 1;
    }
    bool runCyclesUntil(std::int32_t cycle)
    {
        while (host->getCurrentCycle() < cycle)
        {
            if (!runCycle())
                return false;
        }
        return true;
    }
    StringW lineText(int lineId)
    {
        StringW text;
        for (const TLMessage& line : env.module->getMessageLines().getLines())
            if (line.lineId == lineId)
                text = line.text;
        return text;
    }
    std::vector<clienttest::RanCommand> ranCommands()
    {
        return witness->read<std::vector<clienttest::RanCommand>>([&] { return witness->ran; });
    }
    std::vector<std::int32_t> cyclesOfKind(std::uint16_t kind)
    {
        std::vector<std::int32_t> cycles;
        for (const auto& run : ranCommands())
            if (run.kind == kind)
                cycles.push_back(run.cycle);
        return cycles;
    }

    std::uint32_t ticks = 1000;
    LevelEnvironment env;
    servertest::FakeTexts texts;
    std::unique_ptr<NetServer> server;
    std::unique_ptr<NetClient> host;
    std::vector<std::unique_ptr<NetClient>> guests;
    // Hears the host's client beside the battle: what ran in which cycle.
    std::unique_ptr<clienttest::RecordingListener> witness;
    // This machine's network log since its battle was activated.
    std::unique_ptr<EngineLogLines> networkLog;
    // The network threads log too; ahead of the environment's sink.
    LoopbackLogLines log;
};
