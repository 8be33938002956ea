/*
 * Drives an airfield through changes of the state it keeps for one aircraft, and checks what
 * happens to the aircraft, its gun and the record. The first test is a table: a row gets its own
 * airfield and aircraft, a starting state, an optional change to the scene, one setPlaneState call
 * and its checks. The second test asks for state 1 with different ring numbers and looks at who
 * stays among the active units. The script counter and the recorded sounds belong to the fixture,
 * so they carry over from row to row within a test.
 */
#include "AICommand.h"
#include "AIOrder.h"
#include "AIOrdersQueue.h"
#include "AirfieldParkingTestSupport.h"
#include "ScriptContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace
{
// A command that never finishes: it only fills its order's queue.
class WaitingCommand : public AICommand
{
public:
    int update() override { return 1; }
    const std::string& getName() const override
    {
        // Static because the caller gets a reference, which a plain local string would leave
        // dangling on return.
        static const std::string name = "TestWaitingCommand";
        return name;
    }
    bool save(const ObjectAttributeRef&) const override { return true; }
    bool load(const ObjectAttributeRef&) override { return true; }
};

// The deck's landing order as the airfield sees it: a name and commands.
class LandOrder : public AIOrder
{
public:
    // The number of commands is what the two landing-order rows vary: with two the record stays in
    // state 2, with one it goes on to state 3.
    explicit LandOrder(int commands)
    {
        for (int i = 0; i < commands; ++i)
            addCommand(new WaitingCommand());
    }
    const std::string& getName() const override
    {
        static const std::string name = "AIOLandCarrier";
        return name;
    }
};

// Plain pointers to objects kept elsewhere. The loop fills all four before prepare or check runs,
// so the rows use them without a null test.
struct Scene
{
    TLAirstripUnit* strip = nullptr;
    TLAirUnit* plane = nullptr;
    TLAirstripPlaneRecord* record = nullptr;
    TLUnit* gun = nullptr;
};

class TLAirstripUnitStatesTest : public AirfieldParkingFixture
{
protected:
    TLAirstripUnitStatesTest()
    {
        // gtest makes a new fixture for each test, so landed starts at 0 in every test, but not in
        // every row of a table.
        parking.script->doString("landed = 0 function onLanded() landed = landed + 1 end");
    }
    double landings() const { return parking.script->getGlobal("landed").getNumber(); }
    // Where the gear is heading, while gearNow tells where it stands. The climb-out row reads the
    // target because no update runs there to move the gear.
    static float gearTarget(const TLUnit& unit)
    {
        return unit.MovableComponents->getComponentSet("wheels")->mTargetState;
    }
    static float gearNow(const TLUnit& unit) { return unit.MovableComponents->getCurrentState("wheels"); }
};
} // namespace

TEST_F(TLAirstripUnitStatesTest, eachStateTakesTheAircraftWithItsEffects)
{
    struct Case
    {
        const char* name;
        bool catapult;
        std::int32_t from;
        std::int32_t to;
        // The state the record ends in.
        std::int32_t after;
        // May be null, and the loop tests for that. The check below may not: calling an empty
        // std::function throws.
        std::function<void(Scene&)> prepare;
        std::function<void(const Scene&)> check;
    };
    const Case cases[] = {
        {"parked in the hangar", false, 2, 3, 3,
         [](Scene& s) {
             // Values the call has to undo, so that no check passes on what was already there: the
             // fuel goes from 0.25 to 1, sound 12 is stopped and its number becomes -1, and the
             // status goes from 2 to 0.
             s.plane->FuelPercent = 0.25f;
             s.plane->MoveSound = 12;
             s.plane->LandingStatus = 2;
         },
         [this](const Scene& s) {
             EXPECT_FALSE(s.plane->IsVisible);
             EXPECT_NE(0u, s.plane->Flags & TLUnit::UF_INACTIVE);
             EXPECT_NE(0u, s.gun->Flags & TLUnit::UF_INACTIVE);
             EXPECT_EQ(0u, s.plane->Flags & TLUnit::UF_SELECTABLE);
             EXPECT_FLOAT_EQ(1.0f, s.plane->FuelPercent);
             EXPECT_EQ(-1, s.plane->MoveSound);
             EXPECT_EQ(1, std::count(parking.stoppedSounds.begin(), parking.stoppedSounds.end(), 12));
             EXPECT_EQ(0, s.plane->LandingStatus);
             // The loop selected the aircraft for player 0 and made it active, so the call must
             // have taken back both.
             EXPECT_FALSE(s.plane->isSelected(0));
             EXPECT_FALSE(isActive(*s.plane));
         }},
        {"parked on its own catapult", true, 2, 3, 3, nullptr,
         [](const Scene& s) {
             EXPECT_TRUE(s.plane->IsVisible);
             EXPECT_NE(0u, s.plane->Flags & TLUnit::UF_INACTIVE);
         }},
        {"taking off", false, 3, 4, 4, nullptr,
         [this](const Scene& s) {
             // An assertion, because front() on an empty queue is undefined.
             ASSERT_EQ(1u, s.strip->TakeOffQueue.size());
             EXPECT_EQ(s.plane->Name, s.strip->TakeOffQueue.front());
             // The gear was built at 0 and no update has run, so a mere target would still read 0
             // here.
             EXPECT_FLOAT_EQ(1.0f, gearNow(*s.plane));
             ASSERT_FALSE(parking.placedSounds.empty());
             EXPECT_EQ("engine_F1M", parking.placedSounds.back().name);
             EXPECT_EQ(s.strip->getWorldPosition(), parking.placedSounds.back().position);
             EXPECT_GE(s.plane->MoveSound, 0);
         }},
        {"rolling out a computer's aircraft", false, 1, 2, 2, nullptr,
         [this](const Scene& s) {
             EXPECT_EQ(controllers->getController("Airstrip").get(), s.plane->getController());
             EXPECT_EQ(0u, s.plane->Flags & TLUnit::UF_SELECTABLE);
             EXPECT_EQ(s.strip->LandingPoint, s.record->PosOnStrip);
             EXPECT_FLOAT_EQ(1.0f, gearNow(*s.plane));
             EXPECT_FALSE(s.plane->isSelected(0));
             EXPECT_TRUE(isActive(*s.plane));
             // Also shows that no earlier row ran the landing function, which the count of 1 in
             // the next row relies on.
             EXPECT_EQ(0.0, landings());
         }},
        {"rolling out a player's aircraft", false, 1, 2, 2,
         [](Scene& s) { s.plane->Flags |= TLUnit::UF_PLAYER_FLOWN; },
         [this](const Scene& s) {
             EXPECT_EQ(controllers->getController("Airstrip").get(), s.plane->getController());
             EXPECT_FALSE(isActive(*s.plane));
             EXPECT_EQ(1.0, landings());
         }},
        {"climbing out after the take-off run", false, 4, 0, 0,
         [](Scene& s) {
             // The opposite of the expected end, so that the flag and gear checks on the aircraft
             // can pass only through the call.
             s.plane->setFlags(TLUnit::UF_INACTIVE);
             s.plane->Flags &= ~TLUnit::UF_SELECTABLE;
             s.plane->MovableComponents->setTargetState("wheels", 1.0f);
         },
         [](const Scene& s) {
             EXPECT_EQ(nullptr, s.plane->getController());
             EXPECT_NE(0u, s.plane->Flags & TLUnit::UF_SELECTABLE);
             EXPECT_EQ(0u, s.plane->Flags & TLUnit::UF_INACTIVE);
             EXPECT_EQ(0u, s.gun->Flags & TLUnit::UF_INACTIVE);
             EXPECT_EQ(s.strip->Name, s.plane->MyAirstripUnitName);
             EXPECT_EQ(150, s.plane->TimeToSetIntersectionUnit);
             EXPECT_FLOAT_EQ(0.0f, gearTarget(*s.plane));
             // Ahead along the strip, which lands towards -X.
             EXPECT_NEAR(s.plane->getPosition().x - 100.0f, s.plane->TargetPos.x, 1e-3f);
             EXPECT_NEAR(s.plane->getPosition().z, s.plane->TargetPos.z, 1e-3f);
         }},
        {"a landing order with two commands left", false, 2, 3, 2,
         [](Scene& s) { s.plane->getOrdersQueue()->addOrder(new LandOrder(2), false); },
         [](const Scene& s) {
             // The change to 3 does not take place while two commands are left, so the aircraft is
             // neither hidden nor made inactive.
             EXPECT_TRUE(s.plane->IsVisible);
             EXPECT_EQ(0u, s.plane->Flags & TLUnit::UF_INACTIVE);
         }},
        {"a landing order at its last command", false, 2, 3, 3,
         [](Scene& s) { s.plane->getOrdersQueue()->addOrder(new LandOrder(1), false); },
         [](const Scene& s) {
             EXPECT_FALSE(s.plane->IsVisible);
         }},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The objects of earlier rows stay in the fixture, so the row's index keeps the names
        // apart.
        const std::string suffix = std::to_string(index++);
        Scene s;
        s.strip = &airfield("Field" + suffix, Ogre::Vector3(0, 10, 0), c.catapult);
        s.strip->AirStripType = c.catapult ? TLAirstripUnit::AS_CATAPULT : TLAirstripUnit::AS_LAND;
        s.strip->ScriptOnLandingUser = "onLanded";
        s.plane = &typed("Plane" + suffix, "F1M", Ogre::Vector3(300, 50, 20));
        s.plane->Flags |= TLUnit::UF_SELECTABLE;
        s.plane->FuelPercent = 1.0f;
        addMovablePart(*s.plane, "Gear", "wheels", 0.0f);
        s.gun = &makeOwner<TLUnit>("Gun" + suffix, "flight_fighter", TLUnit::UF_UPDATEABLE);
        s.plane->addSubUnit(s.gun);
        manager->addActiveUnit(s.plane);
        manager->selectUnitFromNet(0, s.plane->Name);
        s.record = &hold(*s.strip, *s.plane, c.from);
        if (c.prepare)
            c.prepare(s);
        s.strip->setPlaneState(*s.record, c.to);
        // Compared with after and not with to, since the airfield may keep the old state: one row
        // asks for 3 and stays in 2.
        EXPECT_EQ(c.after, s.record->UnitState);
        c.check(s);
    }
}

// The ring in a row is the one before the call, which moves the record on by one. A computer's
// aircraft at ring 0 therefore goes to ring 1 and drops out of the active units, while a player's
// stays active even at the last ring.
TEST_F(TLAirstripUnitStatesTest, aComputerAircraftLeavesTheActiveUnitsAtTheLastThreeRingsAndAPlayerNever)
{
    struct Case
    {
        bool player;
        std::int32_t ring;
        bool active;
    };
    // Four rings: the airfield flies a computer aircraft alone from ring 1.
    const Case cases[] = {{false, 0, false}, {false, 2, false}, {true, 0, true}, {true, 3, true}};
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index);
        const std::string suffix = std::to_string(index++);
        TLAirstripUnit& strip = airfield("Rings" + suffix, Ogre::Vector3::ZERO);
        // The first update makes the rings, which must exist before a ring number means anything.
        strip.update();
        ASSERT_EQ(4u, strip.LandingRings.size());
        TLAirUnit& plane = typed("Guided" + suffix, "F1M", Ogre::Vector3(-600, 50, 0));
        if (c.player)
            plane.Flags |= TLUnit::UF_PLAYER_FLOWN;
        manager->addActiveUnit(&plane);
        // Ring 0 is entered from state 0, the later rings from state 1 itself: asking for state 1
        // again is what moves the aircraft on.
        TLAirstripPlaneRecord& record = hold(strip, plane, c.ring == 0 ? 0 : 1);
        record.CurrentLandingRing = c.ring;
        strip.setPlaneState(record, 1);
        // Holds for ring 3 too, the last index of four, where the number becomes 4, one past the
        // end.
        EXPECT_EQ(c.ring + 1, record.CurrentLandingRing);
        EXPECT_EQ(c.active, isActive(plane));
    }
}
