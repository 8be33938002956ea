// The ship camera's commands in a network battle: a reload and a change of
// seat take effect only when their command comes back, in the same cycle on
// every machine.

#include "TLLoopbackBattle.h"

#include "TLCannonUnit.h"
#include "TLCommandLayer.h"
#include "TLShipCameraController.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitManager.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
using ShipRuns = std::vector<std::pair<std::int32_t, Bytes>>;

class TacticLevelShipCameraCommandsTest : public LoopbackBattleTest
{
protected:
    // The battle with one guest at cycle 3, and the host player's cruiser
    // with two anti-aircraft guns, each with a barrel, and their cockpits.
    void start()
    {
        provideShipGunViews();
        startGame(1, false);
        ASSERT_TRUE(runCyclesUntil(3));
        me = static_cast<int>(host->getLocalPlayerIndex());
        cruiser = add(new TLUnit("cruiser", makeObjectAttribute("net_cruiser"), env.module->getUnitRoot()));
        cruiser->Flags |= TLUnit::UF_SHIP;
        const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
        for (const char* slot : {"AA", "AA2"})
        {
            auto* gun = add(new TLCannonUnit(std::string("cruiser_") + slot, makeObjectAttribute("sample_aa"),
                                             cruiser->getSceneNode()));
            gun->TemplateName = "sample_aa";
            gun->SlotName = slot;
            cruiser->addSubUnit(gun);
            auto* barrel = add(new TLCannonUnit(gun->getNameRef() + "_barrel", makeObjectAttribute("sample_aa"),
                                                gun->getSceneNode()));
            barrel->IsStvol = true;
            gun->addSubUnit(barrel);
            guns.push_back(gun);
            getChildObject(cockpits, std::string("Cockpit_") + slot, true)
                ->createChild(ATTR_STRING, "SubstitutedPort")
                ->fromString(slot);
        }
        ASSERT_TRUE(cruiser->getCockpitManager(true)->createCockpits(cockpits));
        camera = TLShipCameraController::registered();
        ASSERT_NE(nullptr, camera);
        guestSaw = std::make_unique<clienttest::RecordingListener>(guests.front().get());
        guests.front()->addListener(guestSaw.get());
    }
    void TearDown() override
    {
        if (guestSaw && !guests.empty())
            guests.front()->removeListener(guestSaw.get());
        LoopbackBattleTest::TearDown();
    }
    // The level as its units and cameras reach it.
    TLUnitHost& battleHost() { return *env.module; }
    template <class Unit>
    Unit* add(Unit* unit)
    {
        unit->PlayerID = me;
        unit->Flags = TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
        theTLUnitManager->add(TLUnitRef(unit));
        return unit;
    }
    static ShipRuns runsOf(clienttest::RecordingListener& seen, std::uint16_t kind)
    {
        return seen.read<ShipRuns>([&] {
            ShipRuns runs;
            for (const clienttest::RanCommand& command : seen.ran)
                if (command.kind == kind)
                    runs.emplace_back(command.cycle, command.bytes);
            return runs;
        });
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
    // Cycles until the host ran a command of `kind`, and until the guest
    // heard every one the host ran.
    void runUntilBothRan(std::uint16_t kind)
    {
        for (int i = 0; i < 6 && cyclesOfKind(kind).empty(); ++i)
            ASSERT_TRUE(runBothCycle());
        ASSERT_FALSE(cyclesOfKind(kind).empty());
        for (int i = 0; i < 5 && runsOf(*guestSaw, kind).size() < runsOf(*witness, kind).size(); ++i)
            ASSERT_TRUE(runBothCycle());
        EXPECT_EQ(runsOf(*witness, kind), runsOf(*guestSaw, kind)) << kind;
    }

    int me = 0;
    TLUnit* cruiser = nullptr;
    std::vector<TLCannonUnit*> guns;
    TLShipCameraController* camera = nullptr;
    std::unique_ptr<clienttest::RecordingListener> guestSaw;
};
}

TEST_F(TacticLevelShipCameraCommandsTest, aReloadResetsTheGunOnlyWhenItsCommandComesBackToEveryMachine)
{
    start();
    camera->setUnitOfPlayer(me, cruiser);
    ASSERT_TRUE(cruiser->getCockpitManager(true)->setCurrentCockpit(1));
    TLCannonUnit& barrel = *guns[1]->getGunBarrels().front();
    guns[1]->TimeFiringCurrent = 3.0f;
    barrel.TimeFiringCurrent = 3.0f;
    camera->sendReload();
    EXPECT_EQ(3.0f, guns[1]->TimeFiringCurrent) << "sent, not run";
    runUntilBothRan(NMDT_SHIP_CAMERA_CONTROLLER_RELOAD);
    EXPECT_EQ(0.0f, guns[1]->TimeFiringCurrent);
    EXPECT_EQ(0.0f, barrel.TimeFiringCurrent);
    EXPECT_EQ(1u, cyclesOfKind(NMDT_SHIP_CAMERA_CONTROLLER_RELOAD).size());
}

TEST_F(TacticLevelShipCameraCommandsTest, aSeatChangesOnlyWhenItsCommandComesBack)
{
    start();
    ASSERT_TRUE(battleHost().sendShipCameraSetUnit(me, "cruiser"));
    EXPECT_EQ(nullptr, camera->getUnitOfPlayer(me)) << "sent, not run";
    runUntilBothRan(NMDT_SHIP_CAMERA_CONTROLLER_SET_UNIT);
    EXPECT_EQ(cruiser, camera->getUnitOfPlayer(me));
    EXPECT_EQ(1, camera->countUnits());
    EXPECT_EQ(me, camera->getShipPlayerSlot(*cruiser));

    ASSERT_TRUE(battleHost().sendShipCameraSetUnit(me, ""));
    EXPECT_EQ(cruiser, camera->getUnitOfPlayer(me));
    for (int i = 0; i < 6 && camera->getUnitOfPlayer(me) != nullptr; ++i)
        ASSERT_TRUE(runCycle());
    EXPECT_EQ(nullptr, camera->getUnitOfPlayer(me));
}
