// One executed network cycle of a cooperative battle on the host's machine,
// with the network log on and off.  With the log on every command that runs
// is followed by the state it left and the cycle ends with a synchronisation
// string sent to every machine; that may cost at most 1.5 times the cycle
// without it.  The guest is a bare client on the loopback address that sends
// back the host's string of each cycle, as an equal machine would, so that
// the comparisons find nothing to report.  Run under a display (xvfb-run).
#include "HostInitializer.h"
#include "NetDataPacket.h"
#include "NetServer.h"
#include "NetServerTestSupport.h"
#include "TLCommandLayer.h"
#include "TLLoopbackGame.h"
#include "TLSampleBattle.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
// The battle both machines play, from one seed, so that the runs with and
// without the log time the same cycles of the same fight.
const char* const COOPERATIVE_MISSION = "sample_battle_coop.mis";
constexpr std::uint32_t SEED = 4711;
constexpr std::uint32_t FRAME_MS = 34;
// The cycles timed: the ships close in and the fight begins.
constexpr benchmark::IterationCount CYCLES = 1500;
// The cooperative battle starts paused until the host's resume has run.
constexpr std::int32_t WARM_UP_CYCLES = 20;

class CooperativeBattle
{
public:
    // Empty when the battle runs; otherwise why it does not.
    std::string start(bool logging)
    {
        if (!mBattle.available())
            return "needs a display (run under xvfb-run)";
        clienttest::keepClientLogInMemory();
        host = std::make_unique<NetClient>();
        mServer = std::make_unique<NetServer>(mTexts);
        HostInitializer starter;
        starter.setup(u"Network cycle bench", 0, NGT_COOPERATIVE, u"Host");
        if (!starter.restart() || !clienttest::eventually([&] { return host->getLocalPlayer() != nullptr; }))
            return "the host's session did not start";
        NetGameDescription description;
        mServer->getGameDescription(description);
        description.setMissionName(COOPERATIVE_MISSION);
        mServer->setGameDescription(description);
        mServer->setStartSeed(SEED);
        mGuest = std::make_unique<NetClient>();
        if (!joinOnLoopback(*mGuest, mServer->getPort(), u"Guest"))
            return "the guest could not join";
        if (!clienttest::eventually([&] { return host->getPlayerCount() == 2; }))
            return "the host did not hear the guest";
        mGuest->sendReady(mGuest->getLocalPlayer()->number, true);
        host->sendReady(host->getLocalPlayer()->number, true);
        if (!clienttest::eventually([&] { return host->isStarted() && mGuest->isStarted(); }))
            return "the game did not start";
        // The guest's client, made last, took the process's client over.
        theNetClient = host.get();
        TacticLevelModule& level = *mBattle.module;
        handOverToBattle(level, *host);
        level.enableNetworkDebugLog(logging);
        level.activate();
        mGuest->sendLoaded();
        if (!clienttest::eventually([&] { return host->isPlaying(); }))
            return "the guest's loading never reached the host";
        if (level.getUnitManager()->getUnits().empty())
            return std::string("the mission ") + COOPERATIVE_MISSION + " made no units";
        if (level.isNetworkLogging() != logging)
            return "the network log is not as asked";
        for (std::int32_t i = 0; i < WARM_UP_CYCLES; ++i)
            if (!runCycle(nullptr))
                return "the warm-up cycles did not run";
        if (reported())
            return "the machines' strings differed in the warm-up";
        return std::string();
    }
    ~CooperativeBattle()
    {
        if (mBattle.module != nullptr && mBattle.module->isActivated())
            mBattle.module->deactivate();
        mGuest.reset();
        // The module ends a session it finds open: the server goes first.
        mServer.reset();
        host.reset();
    }

    // One cycle: the host's frame that runs it (timed), then the guest's end
    // of the same cycle with its echo of the host's string.
    bool runCycle(benchmark::State* state)
    {
        if (!clienttest::eventually([&] { return host->isCycleReady(); }))
            return false;
        const std::int32_t cycle = host->getCurrentCycle();
        if (state != nullptr)
            state->ResumeTiming();
        mBattle.frame(FRAME_MS);
        if (state != nullptr)
            state->PauseTiming();
        if (host->getCurrentCycle() != cycle + 1 || mGuest->getCurrentCycle() != cycle)
            return false;
        TacticLevelModule& level = *mBattle.module;
        if (level.isNetworkLogging())
            echo(level.buildSynchroString("TacticLevelModule::frameStarted"));
        mGuest->endCycle();
        return true;
    }

    // Whether this machine found the guest's strings unlike its own since
    // the last call.  The lines are dropped, so that they do not pile up.
    bool reported()
    {
        const bool found = mLog.contains("synchro problems");
        mLog.clear();
        return found;
    }

    // The logic steps the battle has run; a paused battle runs none.
    std::int32_t steps() const { return mBattle.module->getOnFrameStartedCount(); }

    std::unique_ptr<NetClient> host;

private:
    void echo(const std::string& text)
    {
        NetDataChunk chunk;
        chunk.player = static_cast<std::uint8_t>(mGuest->getLocalPlayer()->number);
        TLCommandWriter(chunk).writeString(text);
        NetDataPacket packet(static_cast<std::uint32_t>(mGuest->getCurrentCycle()), NMDT_SYNCHRO_STRING, chunk);
        mGuest->send(packet);
    }

    SampleBattle mBattle;
    SampleMissionArchive mMissions;
    servertest::FakeTexts mTexts;
    // The network threads log too: ahead of the battle's sink, one that
    // takes lines from any thread.
    servertest::LogLines mLog;
    std::unique_ptr<NetServer> mServer;
    std::unique_ptr<NetClient> mGuest;
};

void networkCycle(benchmark::State& state)
{
    CooperativeBattle battle;
    const std::string problem = battle.start(state.range(0) != 0);
    if (!problem.empty())
    {
        state.SkipWithError(problem.c_str());
        return;
    }
    const std::int32_t stepsBefore = battle.steps();
    for (auto _ : state)
    {
        state.PauseTiming();
        if (!battle.runCycle(&state))
        {
            state.SkipWithError("a cycle did not run");
            break;
        }
        if (battle.reported())
        {
            state.SkipWithError("the machines' strings differed");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["steps"] = static_cast<double>(battle.steps() - stepsBefore);
    if (battle.steps() - stepsBefore < static_cast<std::int32_t>(state.iterations()))
        state.SkipWithError("the battle ran fewer steps than cycles");
}
}

BENCHMARK(networkCycle)
    ->ArgName("logging")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(CYCLES)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
