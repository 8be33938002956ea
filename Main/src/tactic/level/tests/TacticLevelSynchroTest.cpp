#include "TacticLevelModule.h"

#include "HostInitializer.h"
#include "NetClientTestSupport.h"
#include "NetDataPacket.h"
#include "NetJoinConnector.h"
#include "NetServer.h"
#include "NetServerTestSupport.h"
#include "ScriptManager.h"
#include "TLCommandLayer.h"
#include "TLFrameTestSupport.h"
#include "TLLevelTestSupport.h"
#include "TLLoopbackBattle.h"
#include "TLModuleServices.h"
#include "TLSynchroMismatchRun.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TacticLevelModuleNetworkInfo.h"

#include "OgreExt/Clock.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/InputReader.h"
#include "OgreExt/InputSystem.h"
#include "OgreExt/Math.h"

#include <OgreLogManager.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>

namespace
{
class TacticLevelSynchroTest : public LoopbackBattleTest
{
};
}

TEST_F(TacticLevelSynchroTest, anotherPlayersStringIsComparedWithThisMachinesStringsOfItsCycle)
{
    TacticLevelModule& module = startGame(1, true);
    struct Case
    {
        const char* sent;
        const char* problem;   // null: nothing reported
    };
    const Case cases[] = {
        {"Probe of the state 12345", nullptr},
        // The 16th character differs: the same event, another state.
        {"Probe of the stAte 12345", "synchro problems!!!!!"},
        {"Prove of the state 12345", "Fatal synchro problems!!!!!"},
        // Shorter than the head: compared whole.
        {"Probe", "Fatal synchro problems!!!!!"},
    };
    ASSERT_TRUE(runCyclesUntil(3));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sent);
        const std::int32_t cycle = host->getCurrentCycle();
        module.sendSynchroString("Probe of the state 12345", false);
        ASSERT_TRUE(runCycle([&](std::size_t guest) { guestSends(*guests[guest], NMDT_SYNCHRO_STRING, c.sent); }));
        module.addMessage(StringW(), TacticLevelModule::LINE_SYNCHRO_STRING, Ogre::ColourValue::Red);
        log.clear();
        // Both strings run two cycles after they were sent.
        ASSERT_TRUE(runCycle());
        ASSERT_TRUE(runCycle());
        EXPECT_EQ(cycle + 3, host->getCurrentCycle());
        if (c.problem == nullptr)
        {
            EXPECT_FALSE(log.contains("synchro problems!!!!! str = "));
            EXPECT_EQ(u"", lineText(TacticLevelModule::LINE_SYNCHRO_STRING));
            continue;
        }
        const std::string problem = c.problem;
        EXPECT_TRUE(log.contains("TacticLevelModule::onReceiveSynchroString: " + problem + " str = ", 3));
        EXPECT_TRUE(log.contains(c.sent, 3));
        EXPECT_TRUE(log.contains(problem + " MySynchroStrings: ", 3));
        // This machine's strings of the cycle follow: the probe and the frame's.
        EXPECT_TRUE(log.contains("Probe of the state 12345", 3));
        EXPECT_TRUE(log.contains("TacticLevelModule::frameStarted Rnd = ", 3));
        EXPECT_EQ(utf8ToUtf16(problem), lineText(TacticLevelModule::LINE_SYNCHRO_STRING));
        EXPECT_EQ(problem.find("Fatal") == 0, log.contains("Fatal"));
    }
}

TEST_F(TacticLevelSynchroTest, everyHumanPlayerMustSendAsManyStringsAsThisMachine)
{
    TacticLevelModule& module = startGame(2, true);
    ASSERT_EQ(3u, host->getHumanPlayerCount());
    ASSERT_TRUE(runCyclesUntil(4));
    struct Case
    {
        int secondGuestSends;
        const char* report;   // null: the count is right
    };
    const Case cases[] = {{2, nullptr}, {1, "synchro problems!!!!! Received != aCount: 5  6"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.secondGuestSends);
        // Two strings of this machine for the cycle: the probe and the frame's.
        module.sendSynchroString(module.buildSynchroString("TacticLevelModule::frameStarted"), false);
        ASSERT_TRUE(runCycle([&](std::size_t guest) {
            const int strings = guest == 0 ? 2 : c.secondGuestSends;
            for (int i = 0; i < strings; ++i)
                guestSends(*guests[guest], NMDT_SYNCHRO_STRING, "guest string");
        }));
        ASSERT_TRUE(runCycle());
        module.addMessage(StringW(), TacticLevelModule::LINE_SYNCHRO_COUNT, Ogre::ColourValue::Red);
        log.clear();
        // The cycle in which every machine's strings run.
        ASSERT_TRUE(runCycle());
        if (c.report == nullptr)
        {
            EXPECT_FALSE(log.contains("Received != aCount"));
            EXPECT_EQ(u"", lineText(TacticLevelModule::LINE_SYNCHRO_COUNT));
        }
        else
        {
            EXPECT_TRUE(log.contains(c.report, 3));
            EXPECT_TRUE(log.contains("My synchro strings: ", 3));
            EXPECT_EQ(u"synchro problems!!!!!", lineText(TacticLevelModule::LINE_SYNCHRO_COUNT));
        }
        // The guests keep quiet meanwhile: the checks of the cycles before
        // are gone with their cycles and report nothing again.
        log.clear();
        ASSERT_TRUE(runCycle([&](std::size_t guest) {
            guestSends(*guests[guest], NMDT_SYNCHRO_STRING, "catching up");
        }));
        EXPECT_FALSE(log.contains(c.report != nullptr ? c.report : "Received != aCount: 5"));
        ASSERT_TRUE(runCycle());
    }
}

TEST_F(TacticLevelSynchroTest, theMachinesExpectedAreTheHumansTheBattleStartedWith)
{
    TacticLevelModule& module = startGame(1, true);
    ASSERT_TRUE(runCyclesUntil(3));
    // The battle began with three humans and a computer player; one of the
    // humans is no longer connected, and his silence must show.
    TacticLevelModuleNetworkInfo info;
    for (int i = 0; i < 4; ++i)
    {
        NetPlayerDescription description;
        description.isAI = i == 2;
        info._addPlayerDescription(i, description);
    }
    module.setNetworkInfo(info);
    log.clear();
    ASSERT_TRUE(runCycle());
    // This machine's own string came back; the guest sends none here.
    EXPECT_TRUE(log.contains("synchro problems!!!!! Received != aCount: 1  3", 3));
}

TEST_F(TacticLevelSynchroTest, miniStringsGoEveryTenthCycleAlsoWithoutTheLog)
{
    TacticLevelModule& module = startGame(1, false);
    ASSERT_TRUE(runCyclesUntil(32));
    // Sent after cycles 9, 19 and 29, run two cycles later; with the log off
    // no full string is sent at all.
    EXPECT_EQ((std::vector<std::int32_t>{11, 21, 31}), cyclesOfKind(NMDT_MINI_SYNCHRO_STR));
    EXPECT_TRUE(cyclesOfKind(NMDT_SYNCHRO_STRING).empty());

    // A mini string sent now runs in the cycle two later; it is kept while
    // it is 20 cycles old and forgotten at 21.
    const std::int32_t sentIn = host->getCurrentCycle();
    const std::string text = module.buildMiniSynchroString();
    module.sendMiniSynchroStr();
    EXPECT_TRUE(module.onMiniSynchroStr(text, sentIn + 2));
    EXPECT_FALSE(module.onMiniSynchroStr(text, sentIn + 1));
    ASSERT_TRUE(runCyclesUntil(sentIn + 22));
    module.sendMiniSynchroStr();
    EXPECT_TRUE(module.onMiniSynchroStr(text, sentIn + 2)) << "20 cycles old";
    ASSERT_TRUE(runCycle());
    module.sendMiniSynchroStr();
    EXPECT_FALSE(module.onMiniSynchroStr(text, sentIn + 2)) << "21 cycles old";
}

// With the network log off, as in every ordinary network battle, another
// machine's mini string that matches none of this machine's for its cycle
// is an error, logged once, and a message on the players' screen; the
// battle goes on.
TEST_F(TacticLevelSynchroTest, miniStringsAreComparedInEveryNetworkBattleAndAPartingIsToldOnce)
{
    TacticLevelModule& module = startGame(1, false);
    ASSERT_TRUE(runCyclesUntil(3));
    const std::string parted = "TacticLevelModule::onMiniSynchroStr: the machines of the battle have parted ways";
    struct Case
    {
        const char* name;
        bool hostSends;    // this machine sends its own mini string in the same cycle
        bool sameText;     // the guest's text is this machine's
        bool reported;     // an error and the message follow
    };
    const Case cases[] = {
        {"the same state", true, true, false},
        {"a cycle in which this machine sent none", false, false, false},
        {"another state", true, false, true},
        {"another state again, after the first report", true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string mine = module.buildMiniSynchroString();
        const std::string sent = c.sameText ? mine : "MiniSynchroStr: rnd= 999999";
        if (c.hostSends)
            module.sendMiniSynchroStr();
        ASSERT_TRUE(runCycle([&](std::size_t guest) { guestSends(*guests[guest], NMDT_MINI_SYNCHRO_STR, sent); }));
        module.addMessage(StringW(), TacticLevelModule::LINE_SYNCHRO_STRING, Ogre::ColourValue::Red);
        log.clear();
        // Both strings run two cycles after they were sent.
        ASSERT_TRUE(runCycle());
        ASSERT_TRUE(runCycle());
        EXPECT_EQ(c.reported, log.contains(parted, 3));
        if (c.reported)
        {
            EXPECT_TRUE(log.contains("sent '" + sent + "', this machine '" + mine + "'", 3));
            EXPECT_EQ(u"IDS_SYNCHRO_LOST", lineText(TacticLevelModule::LINE_SYNCHRO_STRING));
        }
        else
        {
            EXPECT_EQ(u"", lineText(TacticLevelModule::LINE_SYNCHRO_STRING));
        }
    }
    // The battle goes on.
    EXPECT_TRUE(runCycle());
}

// A unit that differs on one machine only, without a number drawn there,
// parts the machines as surely as a draw: the mini string every tenth
// cycle carries the units' state, so the parting is told by the time the
// next of them runs.  Building it draws nothing.
TEST_F(TacticLevelSynchroTest, aUnitThatDiffersWithoutADrawIsToldByTheNextMiniString)
{
    TacticLevelModule& module = startGame(1, false);
    TLUnitManager& units = *module.getUnitManager();
    for (const char* name : {"Akagi", "Zuiho"})
    {
        TLUnitRef unit(new TLUnit(name, makeObjectAttribute(std::string(name) + "_t"), module.getUnitRoot()));
        unit->setPosition(Ogre::Vector3(1200.0f, 0.0f, name[0] == 'Z' ? 3.0f : -40.0f));
        unit->setHealth(80.0f);
        units.add(unit);
    }
    TLUnit& zuiho = *units.getUnit("Zuiho");
    const std::string parted = "TacticLevelModule::onMiniSynchroStr: the machines of the battle have parted ways";
    struct Case
    {
        const char* name;
        std::function<void(TLUnit&)> change;   // on the guest's machine only
        bool reported;
    };
    const Case cases[] = {
        {"the same units", [](TLUnit&) {}, false},
        {"a place within the string's rounding",
         [](TLUnit& unit) { unit.setPosition(unit.getPosition() + Ogre::Vector3(0.0001f, 0.0f, 0.0f)); }, false},
        {"a tenth of a unit of health less", [](TLUnit& unit) { unit.setHealth(unit.getHealth() - 0.1f); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // This machine runs a cycle that ends in 9 and sends its mini string
        // after it, while the guest is still in that cycle: the units draw
        // as they step, so the guest's string is this machine's of that
        // moment, with his unit.
        const std::int32_t sentIn = (host->getCurrentCycle() / 10 + 1) * 10 + 9;
        ASSERT_TRUE(runCyclesUntil(sentIn));
        ASSERT_TRUE(clienttest::eventually([&] { return host->isCycleReady(); }));
        ticks += 30;
        module.frameStarted(Ogre::FrameEvent{0.03f, 0.03f});
        ASSERT_EQ(sentIn + 1, host->getCurrentCycle());
        const Ogre::Vector3 place = zuiho.getPosition();
        const float health = zuiho.getHealth();
        c.change(zuiho);
        const std::uint16_t drawn = OgreExt::Math::GetRandomPos();
        const std::string guestText = module.buildMiniSynchroString();
        EXPECT_EQ(drawn, OgreExt::Math::GetRandomPos());
        zuiho.setPosition(place);
        zuiho.setHealth(health);
        log.clear();
        guestSends(*guests[0], NMDT_MINI_SYNCHRO_STR, guestText);
        // Both run two cycles after they were sent.
        ASSERT_TRUE(runCyclesUntil(sentIn + 3));
        EXPECT_EQ(c.reported, log.contains(parted, 3));
        if (c.reported)
            EXPECT_TRUE(log.contains("parted ways in cycle " + std::to_string(sentIn + 2), 3));
    }
}

// Machines that have parted differ in every cycle from then on: the first
// mismatch of the run is written in full, the rest as counts, at most one
// every hundred cycles and one when the run ends.  A mismatch after a cycle
// in which the strings agreed again is new, and written in full.
TEST_F(TacticLevelSynchroTest, aPartedBattleWritesItsFirstMismatchInFullAndCountsTheRest)
{
    TacticLevelModule& module = startGame(1, true);
    ASSERT_TRUE(runCyclesUntil(3));
    constexpr int PARTED_CYCLES = 250;
    log.clear();
    for (int i = 0; i < PARTED_CYCLES; ++i)
    {
        // Another head, and the same head with another state.
        ASSERT_TRUE(runCycle([&](std::size_t guest) {
            guestSends(*guests[guest], NMDT_SYNCHRO_STRING, "Another event of the guest's battle");
            guestSends(*guests[guest], NMDT_SYNCHRO_STRING,
                       module.buildSynchroString("TacticLevelModule::frameStarted") + " and more");
        }));
    }
    // The last strings run, then a cycle in which the guest sends none.
    ASSERT_TRUE(runCycle());
    ASSERT_TRUE(runCycle());
    ASSERT_TRUE(runCycle());
    EXPECT_EQ(1u, log.count("Fatal synchro problems!!!!! str = "));
    EXPECT_EQ(1u, log.count("synchro problems!!!!! str = "));
    std::size_t counted = 0;
    std::size_t countLines = 0;
    const std::string again = "synchro problems!!!!! again: ";
    for (const auto& [line, level] : log.lines())
    {
        const std::size_t at = line.find(again);
        if (at == std::string::npos)
            continue;
        ++countLines;
        counted += std::stoul(line.substr(at + again.size()));
    }
    EXPECT_EQ(2u * PARTED_CYCLES - 1, counted);
    EXPECT_LE(countLines, PARTED_CYCLES / TLSynchroMismatchRun::COUNT_CYCLES + 1);
    // The players' screen shows the latest all along.
    EXPECT_EQ(u"synchro problems!!!!!", lineText(TacticLevelModule::LINE_SYNCHRO_STRING));

    log.clear();
    ASSERT_TRUE(runCycle([&](std::size_t guest) {
        guestSends(*guests[guest], NMDT_SYNCHRO_STRING, "Another event of the guest's battle");
    }));
    ASSERT_TRUE(runCycle());
    ASSERT_TRUE(runCycle());
    EXPECT_EQ(1u, log.count("Fatal synchro problems!!!!! str = "));
}

TEST_F(TacticLevelSynchroTest, withTheLogOnEveryCommandLogsItsTextAndTheStateItLeft)
{
    TacticLevelModule& module = startGame(1, true);
    ASSERT_TRUE(runCyclesUntil(2));
    module.sendSetPause(true);
    log.clear();
    ASSERT_TRUE(runCyclesUntil(5));
    const auto lines = log.lines();
    std::size_t pause = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].first == "net: set pause: true")
            pause = i;
    // The client's thread may log between the two lines; what counts is that
    // nothing of the level comes between a command's text and its state.
    auto nextLevelLine = [&lines](std::size_t after) {
        for (std::size_t j = after + 1; j < lines.size(); ++j)
            if (lines[j].first.rfind("net: ", 0) == 0 || lines[j].first.rfind("TacticLevelModule::", 0) == 0)
                return j;
        return lines.size();
    };
    const std::size_t state = nextLevelLine(pause);
    ASSERT_LT(state, lines.size());
    EXPECT_EQ(2, lines[pause].second);
    EXPECT_EQ(0u, lines[state].first.find("TacticLevelModule::onDataReceived Rnd = ")) << lines[state].first;
    EXPECT_EQ(2, lines[state].second);
    // Every command that ran is followed by the state it left, the synchro
    // strings (which log no text of their own) included.
    std::size_t texts = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].first.rfind("net: ", 0) != 0)
            continue;
        ++texts;
        const std::size_t after = nextLevelLine(i);
        ASSERT_LT(after, lines.size());
        EXPECT_EQ(0u, lines[after].first.find("TacticLevelModule::onDataReceived Rnd = ")) << lines[i].first;
    }
    EXPECT_GE(log.count("TacticLevelModule::onDataReceived Rnd = ", 2), texts + 2) << "the strings of cycles 3 and 4";
}

TEST_F(TacticLevelSynchroTest, controlShiftLSwitchesTheLogOnEveryMachineInTheSameCycle)
{
    OgreExt::InputReader reader(env.window.engine.input.get());
    env.input = &reader;
    TacticLevelModule& module = startGame(1, false);
    auto key = [&](bool down, SDL_Scancode code) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        env.window.engine.input->handleEvent(event);
    };
    ASSERT_TRUE(runCyclesUntil(2));
    key(true, SDL_SCANCODE_LCTRL);
    key(true, SDL_SCANCODE_RSHIFT);
    key(true, SDL_SCANCODE_L);
    // Held for 19 steps, the last 0.01 s before the 0.55 s guard runs out:
    // the key acts once.
    for (int i = 0; i < 19; ++i)
        ASSERT_TRUE(runCycle());
    key(false, SDL_SCANCODE_L);
    ASSERT_TRUE(runCycle());
    EXPECT_EQ((std::vector<std::int32_t>{4}), cyclesOfKind(NMDT_ENABLE_NETWORK_DEBUG_LOG));
    EXPECT_TRUE(module.getNetworkLoggingSetting());
    bool shown = false;
    for (const TLMessage& line : module.getMessageLines().getLines())
        shown = shown || line.text == u"NetworkDebugLogEnable";
    EXPECT_TRUE(shown);
    EXPECT_TRUE(module.getNetworkKeyGuard() <= 0.0f);

    // Once the guard has run out, the next press switches the log off again.
    key(true, SDL_SCANCODE_L);
    ASSERT_TRUE(runCycle());
    key(false, SDL_SCANCODE_L);
    ASSERT_TRUE(runCycle());
    ASSERT_TRUE(runCycle());
    EXPECT_EQ(2u, cyclesOfKind(NMDT_ENABLE_NETWORK_DEBUG_LOG).size());
    EXPECT_FALSE(module.getNetworkLoggingSetting());

    // Control, shift, alt and S: the state dump, also guarded.
    EngineLogLines dumpLog(TacticLevelModule::getNetworkLogName(module.getMyPlayerNum()));
    for (int i = 0; i < 19; ++i)
        ASSERT_TRUE(runCycle());
    key(true, SDL_SCANCODE_LALT);
    key(true, SDL_SCANCODE_S);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(runCycle());
    EXPECT_EQ(1u, cyclesOfKind(NMDT_DUMP_NETWORK_STATE).size());
    EXPECT_EQ(1,
              std::count(dumpLog.lines.begin(), dumpLog.lines.end(),
                         "************************   BEGIN   **********************************************"));
    key(false, SDL_SCANCODE_S);
    key(false, SDL_SCANCODE_LALT);
    key(false, SDL_SCANCODE_RSHIFT);
    key(false, SDL_SCANCODE_LCTRL);
}

TEST_F(TacticLevelSynchroTest, stepsOfTheLoggedBattleLieInsideTheirScope)
{
    TacticLevelModule& module = startGame(1, true);
    EngineLogLines engineLog(Ogre::LogManager::getSingleton().getDefaultLog()->getName());
    ASSERT_TRUE(runCyclesUntil(3));
    std::size_t entered = 0;
    std::size_t left = 0;
    for (const std::string& line : engineLog.lines)
    {
        if (line.find("entering TacticLevelModule::onFrameStarted") != std::string::npos)
        {
            EXPECT_EQ(left, entered++);
        }
        if (line.find("leaving TacticLevelModule::onFrameStarted") != std::string::npos)
        {
            EXPECT_EQ(entered, ++left);
        }
    }
    EXPECT_EQ(3u, entered);
    EXPECT_EQ(3u, left);
    EXPECT_EQ(3, module.getOnFrameStartedCount());
}

TEST_F(TacticLevelSynchroTest, activationLeavesItsCheckpointsInTheNetworkLogInOrder)
{
    startGame(1, false);
    const char* const order[] = {"activate createCamera",
                                 "activate createAreaManager",
                                 "activate _S(BattlePlacer).init ()",
                                 "activate mUnitManager",
                                 "activate TLCameraControllerManager",
                                 "activate mUnitControllerManager",
                                 "activate mSelectionManager",
                                 "activate pCursorGui",
                                 "activate updateBackground",
                                 "activate InitScript",
                                 "activate theQMApp->isMainMenuActivated ()",
                                 "activate mCCM->activate",
                                 "initFromNetworkInfo",
                                 "activate before loading mission",
                                 "activate after loading mission",
                                 "activate if (!theQMApp->isInEditorMode () && !theQMApp->getInterModuleData().isNull())",
                                 "activate end of if (!theQMApp->isInEditorMode () && !theQMApp->getInterModuleData().isNull())",
                                 "activate before end",
                                 "activate before end 2",
                                 "activate end"};
    ASSERT_EQ(std::size(order), networkLog->lines.size());
    for (std::size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(0u, networkLog->lines[i].find(std::string(order[i]) + "  random pointer: ")) << networkLog->lines[i];
    EXPECT_EQ("activate end  random pointer: " + std::to_string(OgreExt::Math::GetRandomPos()),
              networkLog->lines.back());
}

TEST_F(TacticLevelSynchroTest, stateDumpAndUnitLinesAsThePeersCompareThem)
{
    TacticLevelModule& module = startGame(1, true);
    EngineLogLines& networkLog = *this->networkLog;
    networkLog.lines.clear();
    TLUnitManager& units = *module.getUnitManager();
    for (const char* name : {"Zuiho", "Akagi"})
    {
        TLUnitRef unit(new TLUnit(name, makeObjectAttribute(std::string(name) + "_t"), module.getUnitRoot()));
        unit->setPosition(Ogre::Vector3(1.5f, 2, name[0] == 'Z' ? 3.0f : 0.25f));
        unit->setHealth(80.0f);
        units.add(unit);
    }
    const std::string position = std::to_string(OgreExt::Math::GetRandomPos());
    module.dumpNetworkState();
    const std::vector<std::string> expected = {
        "************************   BEGIN   **********************************************",
        "Random pointer: " + position,
        "Unit count: 2",
        "Units names and params: ",
        "Akagi  tmpl=Akagi_t  pos= 1.5 2 0.25  or= 0 0 0 1  heal= 80",
        "Zuiho  tmpl=Zuiho_t  pos= 1.5 2 3  or= 0 0 0 1  heal= 80",
        "*********************  END  ***************************************************",
    };
    EXPECT_EQ(expected, networkLog.lines);

    networkLog.lines.clear();
    module.logRandomPosition("checkpoint");
    EXPECT_EQ(std::vector<std::string>{"checkpoint  random pointer: " + position}, networkLog.lines);

    // A null unit's line has no blank after the text; a unit's has.
    const std::int32_t cycle = host->getCurrentCycle();
    module.logUnitNetInfo(nullptr, "x");
    module.logUnitNetInfo(units.getUnit("Akagi").get(), "y");
    ASSERT_TRUE(runCyclesUntil(cycle + 3));
    std::vector<std::string> sent;
    for (const auto& run : ranCommands())
    {
        if (run.kind != NMDT_SYNCHRO_STRING || run.cycle != cycle + 2)
            continue;
        NetDataChunk chunk;
        chunk.putData(chunk.data, run.bytes.data(), run.bytes.size());
        sent.push_back(TLCommandReader(chunk).readString());
    }
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ("xUnit = NULL Rand=" + position, sent[0]);
    EXPECT_EQ("y Unit = Akagi Template = Akagi_t pos: 1.5 2 0.25 or: 1 0 0 0 heal: 80 rnd: " + position +
                  " Rand=" + position,
              sent[1]);
    EXPECT_EQ(0u, sent[2].find("TacticLevelModule::frameStarted Rnd = "));
}

TEST_F(TacticLevelSynchroTest, keyGuardsRunDownByStepsAndWaitForTheMainMenuAndDialogs)
{
    TacticLevelModule& module = startGame(1, false);
    ASSERT_TRUE(runCyclesUntil(2));
    // The main menu's battle holds both guards up.
    env.shell->mainMenu = true;
    module.onFrameStarted(Ogre::FrameEvent{0.03f, 0.03f});
    EXPECT_FLOAT_EQ(1.0f, module.getGeneralKeyGuard());
    EXPECT_FLOAT_EQ(1.0f, module.getNetworkKeyGuard());
    env.shell->mainMenu = false;
    module.onFrameStarted(Ogre::FrameEvent{0.03f, 0.03f});
    EXPECT_FLOAT_EQ(0.97f, module.getGeneralKeyGuard());
    EXPECT_FLOAT_EQ(0.97f, module.getNetworkKeyGuard());
    // A dialog holds only the general guard.
    Ogre::Overlay* dialog = env.window.overlay("SynchroTestDialog");
    OgreExt::GuiSystem::getSingleton().showModal(dialog);
    module.onFrameStarted(Ogre::FrameEvent{0.03f, 0.03f});
    OgreExt::GuiSystem::getSingleton().hide(dialog);
    EXPECT_FLOAT_EQ(1.0f, module.getGeneralKeyGuard());
    EXPECT_FLOAT_EQ(0.94f, module.getNetworkKeyGuard());
}

TEST_F(TacticLevelSynchroTest, singlePlayWritesNoCheckpointsAndSendsNoStrings)
{
    env.networkLogging = 1;
    TacticLevelModule& module = env.make();
    EngineLogLines networkLog(TacticLevelModule::getNetworkLogName(0));
    module.logRandomPosition("checkpoint");
    module.sendSynchroString("text", true);
    module.sendMiniSynchroStr();
    EXPECT_TRUE(networkLog.lines.empty());
    EXPECT_EQ("prefix", module.buildSynchroString("prefix"));
    EXPECT_FALSE(module.onMiniSynchroStr("MiniSynchroStr: rnd= " + std::to_string(OgreExt::Math::GetRandomPos()), 2));
    // The switch alone runs at once.
    module.sendEnableNetworkDebugLog(false);
    EXPECT_FALSE(module.getNetworkLoggingSetting());
}

// Mission scripts change the battle from their timeouts and GUI timers: a
// machine whose frames take longer must not see them fire in an earlier
// cycle than its peers.
TEST_F(TacticLevelSynchroTest, scriptTimeoutsAndGuiTimersFollowTheStepsInANetworkGame)
{
    TacticLevelModule& module = startGame(1, false);
    RecordingDriver::Log timers;
    module.setFrameDriver(std::make_unique<RecordingDriver>(timers));
    ScriptManager& scripts = *ScriptManager::getSingletonPtr();
    ASSERT_TRUE(runCyclesUntil(2));
    module.applyPause(false);
    const float before = scripts.getClock();
    for (const float frameSeconds : {0.034f, 0.5f, 0.05f, 0.2f})
    {
        SCOPED_TRACE(frameSeconds);
        timers.timerUpdates.clear();
        const float start = scripts.getClock();
        ASSERT_TRUE(runCycle({}, frameSeconds));
        EXPECT_FLOAT_EQ(start + TacticLevelModule::LOGIC_STEP_SECONDS, scripts.getClock());
        EXPECT_EQ(std::vector<float>{TacticLevelModule::LOGIC_STEP_SECONDS}, timers.timerUpdates);
    }
    EXPECT_FLOAT_EQ(before + 4 * TacticLevelModule::LOGIC_STEP_SECONDS, scripts.getClock());
}
