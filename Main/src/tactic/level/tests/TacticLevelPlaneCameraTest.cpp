#include "TLLoopbackBattle.h"

#include "TLAirUnit.h"
#include "TLCommandLayer.h"
#include "TLPlaneCameraController.h"
#include "TLPlaneUnitData.h"
#include "TLUIHost.h"
#include "TLUnitManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A network battle with one guest: the host player's fighter in the plane
// camera's seat table and an enemy ship.
class TacticLevelPlaneCameraTest : public LoopbackBattleTest
{
protected:
    void start(bool logging = false)
    {
        TacticLevelModule& level = startGame(1, logging);
        ASSERT_TRUE(runCyclesUntil(3));
        camera = TLPlaneCameraController::registered();
        ASSERT_NE(nullptr, camera) << "the level registers the plane camera";
        const auto player = static_cast<std::int32_t>(host->getLocalPlayerIndex());
        fighter = new TLAirUnit("fighter", makeObjectAttribute("fighter"), level.getUnitRoot());
        add(fighter, player, TLUnit::UF_IS_PLANE);
        fighter->PlaneData = new TLPlaneUnitData();
        fighter->PlaneData->owner = fighter;
        ship = add(new TLUnit("ship", makeObjectAttribute("ship"), level.getUnitRoot()), player + 1, TLUnit::UF_SHIP);
        camera->setUnit(player, fighter);
        guestSaw = std::make_unique<clienttest::RecordingListener>(guests.front().get());
        guests.front()->addListener(guestSaw.get());
    }
    void TearDown() override
    {
        if (guestSaw && !guests.empty())
            guests.front()->removeListener(guestSaw.get());
        LoopbackBattleTest::TearDown();
    }
    // Neither takes logic steps: a fighter without flight data would fall.
    template <class Unit>
    Unit* add(Unit* unit, std::int32_t player, std::uint32_t kind)
    {
        unit->PlayerID = player;
        unit->Flags = TLUnit::UF_SELECTABLE | kind;
        theTLUnitManager->add(TLUnitRef(unit));
        return unit;
    }
    // Runs cycles until one more aimed-unit command ran; false when none did.
    bool runUntilAimed()
    {
        const std::size_t before = cyclesOfKind(NMDT_SET_AIMED_UNIT).size();
        for (int i = 0; i < 6 && cyclesOfKind(NMDT_SET_AIMED_UNIT).size() == before; ++i)
            EXPECT_TRUE(runBothCycle());
        return cyclesOfKind(NMDT_SET_AIMED_UNIT).size() > before;
    }
    // A cycle in which the guest, as its frame loop would, first runs the
    // commands of the cycle the server has closed for it.
    bool runBothCycle()
    {
        return runCycle([&](std::size_t guest) {
            NetClient& machine = *guests[guest];
            if (clienttest::eventually([&] { return machine.isCycleReady(); }))
                machine.processMessages();
        });
    }
    std::vector<clienttest::RanCommand> aimedRuns(clienttest::RecordingListener& seen)
    {
        return seen.read<std::vector<clienttest::RanCommand>>([&] {
            std::vector<clienttest::RanCommand> runs;
            for (const clienttest::RanCommand& command : seen.ran)
                if (command.kind == NMDT_SET_AIMED_UNIT)
                    runs.push_back(command);
            return runs;
        });
    }

    TLPlaneCameraController* camera = nullptr;
    TLAirUnit* fighter = nullptr;
    TLUnit* ship = nullptr;
    std::unique_ptr<clienttest::RecordingListener> guestSaw;
};
}

TEST_F(TacticLevelPlaneCameraTest, theAimedUnitChangesOnEveryMachineInTheCommandsCycle)
{
    start();
    TLUnitHost& level = *TLUnitHost::get();
    const int player = static_cast<int>(host->getLocalPlayerIndex());
    ASSERT_TRUE(level.sendAimedUnitCommand(player, "ship"));
    EXPECT_EQ(nullptr, fighter->AimedUnit.get()) << "sent, not run";
    ASSERT_TRUE(runUntilAimed());
    EXPECT_EQ(ship, fighter->AimedUnit.get());

    ASSERT_TRUE(level.sendAimedUnitCommand(player, ""));
    ASSERT_TRUE(runUntilAimed());
    EXPECT_EQ(nullptr, fighter->AimedUnit.get()) << "the sight on nothing clears the record";

    // The guest ran both in the same cycles with the same bytes, so its
    // twin of the fighter aims alike.
    for (int i = 0; i < 5 && aimedRuns(*guestSaw).size() < aimedRuns(*witness).size(); ++i)
        ASSERT_TRUE(runBothCycle());
    EXPECT_EQ(2u, aimedRuns(*witness).size());
    EXPECT_EQ(aimedRuns(*witness), aimedRuns(*guestSaw));
}

TEST_F(TacticLevelPlaneCameraTest, theSeatTableAnswersForTheSynchronisationStringAndTheUnitsOwners)
{
    // The string sums the battle only while the network log is kept.
    start(true);
    EXPECT_EQ(1, camera->countUnits());
    const std::string text = env.module->buildSynchroString("");
    EXPECT_NE(std::string::npos, text.find(" PCCU=1")) << text;
    const int player = static_cast<int>(host->getLocalPlayerIndex());
    EXPECT_EQ(player, TLUnitPlayerSlots::planeSlotOf(*fighter));
    camera->setUnit(player, nullptr);
    camera->setUnit(6, fighter);
    EXPECT_EQ(6, TLUnitPlayerSlots::planeSlotOf(*fighter)) << "the local side's aircraft sits in seat 6";
}

TEST_F(TacticLevelPlaneCameraTest, theIconsReadTheLocalPlayersTargetAsTheAimedUnit)
{
    start();
    EXPECT_EQ(nullptr, TLUIHost::get().getAimedUnit());
    fighter->getPlaneData()->target = ship;
    EXPECT_EQ(ship, TLUIHost::get().getAimedUnit());
    camera->setUnit(static_cast<int>(host->getLocalPlayerIndex()), nullptr);
    EXPECT_EQ(nullptr, TLUIHost::get().getAimedUnit()) << "no aircraft flown";
}
