// The player's aircraft through the battle's command table: who steers which
// unit (kind 15) and the pilot's commands (kind 18), as a peer sends them.

#include "TacticLevelModule.h"

#include "NetDataChunk.h"
#include "ObjectAttribute.h"
#include "TLCommandLayer.h"
#include "TLLevelTestSupport.h"
#include "TLPlaneUnitData.h"
#include "TLPlayerPlaneController.h"
#include "TLUnit.h"
#include "TLUnitControllerManager.h"
#include "TLUnitManager.h"
#include "UnitTestScene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace
{
// One living plane, "Zeke" of player 0, stands in the active level for each test. Commands go in
// through the sending calls or as chunks through onDataReceived, and the tests read the result
// back from the plane's data or from the module's player units.
class TacticLevelPlayerPlaneCommandsTest : public ActiveLevelTest
{
protected:
    void SetUp() override
    {
        ActiveLevelTest::SetUp();
        // A fatal failure in the base SetUp only returns from that call, so it is checked again
        // here before the module is used.
        if (module == nullptr || HasFatalFailure())
            return;
        pilot = dynamic_cast<TLPlayerPlaneController*>(theTLUnitControllerManager->getController("PlayerPlane").get());
        ASSERT_NE(nullptr, pilot);
        plane = TLUnitRef(new TLUnit("Zeke", makeObjectAttribute("records_Zeke"), module->getUnitRoot()));
        plane->PlayerID = 0;
        plane->Flags = TLUnit::UF_IS_PLANE | TLUnit::UF_UPDATEABLE;
        // The plane's data and its link back to the unit are in place before the manager gets the
        // unit. The link is a raw pointer.
        plane->PlaneData = new TLPlaneUnitData();
        plane->PlaneData->owner = plane.get();
        theTLUnitManager->add(plane);
    }
    // The unit goes with the battle's scene.
    void releaseUnits() override { plane = TLUnitRef(); }

    // A kind-18 chunk as a peer's machine writes it; `nameLength` may lie.
    static NetDataChunk command(std::int32_t type, float value, const std::string& name, std::uint16_t nameLength,
                                bool withKey)
    {
        NetDataChunk chunk;
        std::uint8_t* cursor = chunk.putValue(chunk.data, type);
        cursor = chunk.putValue(cursor, value);
        // The length is written apart from the name's real size, so 900 can stand before the four
        // bytes of "Zeke".
        cursor = chunk.putValue(cursor, nameLength);
        cursor = chunk.putData(cursor, name.data(), name.size());
        if (withKey)
            chunk.putValue(cursor, std::int32_t{1});
        return chunk;
    }

    TLPlayerPlaneController* pilot = nullptr;
    TLUnitRef plane;
};
}

TEST_F(TacticLevelPlayerPlaneCommandsTest, singlePlayRunsThePilotsCommandInsideItsSending)
{
    // No step and no received chunk come between the sending and the check, so the value must be
    // set by the time sendCommand returns.
    pilot->sendCommand(TLPlayerPlaneCommand::ELEVATOR, 0.5f, plane.get());
    EXPECT_FLOAT_EQ(0.5f, plane->getPlaneData()->elevators);
}

TEST_F(TacticLevelPlayerPlaneCommandsTest, aMalformedPilotCommandIsDroppedOnEveryMachine)
{
    RecordingLogSink log(3);
    struct Case
    {
        const char* what;
        NetDataChunk chunk;
        bool runs;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The last case is the measure: type 10 with 0.25 moves the elevators. The first four keep its
    // value and each breaks one other thing, so the elevators would show it if one ran.
    const Case cases[] = {
        {"a name past the chunk", command(10, 0.25f, "Zeke", 900, true), false},
        {"no key", command(10, 0.25f, "Zeke", 4, false), false},
        {"a type no sender gives", command(19, 0.25f, "Zeke", 4, true), false},
        {"a negative type", command(-3, 0.25f, "Zeke", 4, true), false},
        {"a throttle of no number", command(18, nan, "Zeke", 4, true), false},
        {"a sound one", command(10, 0.25f, "Zeke", 4, true), true},
    };
    for (const Case& c : cases)
    {
        // Both values are reset for each case, so nothing carries over. A NaN that got into the
        // throttle would fail the comparison with 0.5, as NaN equals nothing.
        plane->getPlaneData()->elevators = 0.0f;
        plane->getPlaneData()->rigidBody.throttle = 0.5f;
        log.lines.clear();
        module->onDataReceived(NMDT_PLAYER_PLANE_CONTROLLER_MSG, c.chunk);
        EXPECT_FLOAT_EQ(c.runs ? 0.25f : 0.0f, plane->getPlaneData()->elevators) << c.what;
        EXPECT_FLOAT_EQ(0.5f, plane->getPlaneData()->rigidBody.throttle) << c.what;
        // A dropped command leaves exactly one line in the log, a sound one none.
        EXPECT_EQ(c.runs ? 0 : 1, log.countContaining("nmdtPlayerPlaneControllerMsg (kind 18) of player 0")) << c.what;
    }
}

TEST_F(TacticLevelPlayerPlaneCommandsTest, aPlayersUnitIsSetByNameAndClearedForNoLiveUnit)
{
    module->sendSetPlayerUnit(2, plane.get());
    EXPECT_EQ(plane.get(), module->getPlayerUnit(2));
    module->sendSetPlayerUnit(2, nullptr);
    EXPECT_EQ(nullptr, module->getPlayerUnit(2));

    struct Case
    {
        std::string name;
        bool dead;
        TLUnit* expected;
    };
    const Case cases[] = {{"Zeke", false, plane.get()}, {"Gone", false, nullptr}, {"Zeke", true, nullptr},
                          {"", false, nullptr}};
    for (const Case& c : cases)
    {
        // The slot is filled first, so a null afterwards shows that the message cleared it.
        module->setPlayerUnit(3, plane.get());
        plane->IsDead = c.dead;
        NetDataChunk chunk;
        // The chunk's player field picks the slot, and the payload holds just the unit's name.
        chunk.player = 3;
        chunk.putString(chunk.data, c.name);
        module->onDataReceived(NMDT_SET_PLAYER_UNIT, chunk);
        EXPECT_EQ(c.expected, module->getPlayerUnit(3)) << c.name << c.dead;
    }
    plane->IsDead = false;
}
