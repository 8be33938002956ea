// The camera's script functions in a network battle: an interface script
// runs them on one machine only, so they must send nothing and leave the
// synchronised stream where it stands.

#include "TLLoopbackBattle.h"

#include "MoveRecordingUnit.h"
#include "ScriptManager.h"
#include "TLCameraControllerManager.h"
#include "TLGodViewCameraController.h"
#include "TLScriptFunctions.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include "OgreExt/Math.h"

#include <string>

namespace
{
using TacticLevelNetworkCameraScriptTest = LoopbackBattleTest;
}

TEST_F(TacticLevelNetworkCameraScriptTest, cameraFunctionsSendNothingAndLeaveTheSynchronisedStream)
{
    TacticLevelModule& module = startGame(1, false);
    ASSERT_TRUE(runCyclesUntil(3));
    ASSERT_NE(nullptr, module.getScriptFunctions());
    TLCameraControllerManager* cameras = module.getCameraControllerManager();
    ASSERT_NE(nullptr, cameras);
    auto* overview = dynamic_cast<TLGodViewCameraController*>(cameras->getController("CCGodView").get());
    ASSERT_NE(nullptr, overview);
    cameras->activate("CCGodView");
    // Ships to draw from and to follow.
    for (const char* name : {"NetShipA", "NetShipB", "NetShipC"})
    {
        auto* unit = new MoveRecordingUnit(name, makeObjectAttribute(std::string("net_") + name),
                                           module.getUnitRoot());
        const TLUnitRef ref(unit);
        unit->PlayerID = 0;
        unit->Flags = TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE | TLUnit::UF_SHIP;
        unit->IsShip = true;
        theTLUnitManager->add(ref);
        theTLUnitManager->addActiveUnit(unit);
    }
    const std::size_t commandsBefore = ranCommands().size();
    const std::uint16_t synchronised = OgreExt::Math::GetRandomPos();
    ScriptContext& context = *ScriptManager::getSingleton().getCurrentContext();
    const int failed = context.doString(
        "tl_activate_cc ('CCGodView') tl_set_camera_dir ({x = 1, y = -1}) "
        "tl_get_camera_pos ({setpoint = true, length = true}) "
        "tl_move_camera_to ({x = 100, z = 100, quick = true, rmini = true}) "
        "tl_link_camera_to_unit ('NetShipA') tl_link_camera_to_last_plane (0) tl_link_camera_to_last_plane (1) "
        "for i = 1, 10 do tl_link_camera_to_random_unit () end "
        "tl_toggle_camera_tracking () "
        "tl_set_qtvr_cam ('NetShipB', 1, 1, 4, 2, {ramax = 360, camax = 90}) "
        "tl_camera_cpp_add ({x = 0, y = 500}, {x = 1}, 3) tl_camera_cpp_add ({x = 500, y = 500}, {x = 1}, 3) "
        "tl_camera_cpp_set_func ('path_over = true') "
        "tl_get_active_cockpit ('NetShipC') "
        "tl_add_control_point ({x = 9000}) tl_set_script_one_point ('x = 1') tl_set_script_all_point ('y = 1') "
        "tl_set_script_on_act_controller ('')");
    ASSERT_EQ(0, failed) << context.getLastError();
    // Before the next cycle: the battle's own steps draw from the stream.
    EXPECT_EQ(synchronised, OgreExt::Math::GetRandomPos());
    EXPECT_TRUE(overview->hasPath());
    // Drawn among the ships: not the one asked for first, which it follows
    // by now only if a frame ran, so any of the three.
    ASSERT_NE(nullptr, overview->TargetForNextFrame.get());
    EXPECT_EQ(0u, overview->TargetForNextFrame->getName().rfind("NetShip", 0));
    for (int cycle = 0; cycle < 6; ++cycle)
        ASSERT_TRUE(runCycle());
    // The path played out on this machine alone.
    EXPECT_FALSE(overview->hasPath());
    EXPECT_TRUE(context.getGlobal("path_over").getBoolean());
    EXPECT_EQ(commandsBefore, ranCommands().size());
}
