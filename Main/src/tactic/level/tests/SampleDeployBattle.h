#pragma once

// The sample battle that both sides deploy by the battle placer, handed
// over to the staged game as the strategic level hands it over: its tree as
// the application's inter-module data and the local player deploying, every
// synchronised sequence restarted from a seed.  What its runs share: the
// forces counted on the map, the script's notes, the placer's screens.

#include "StagedGame.h"
#include "TLSceneChecks.h"

#include "BattlePlacer.h"
#include "QMCC.h"
#include "ScriptManager.h"
#include "TLAISupervisor.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include "OgreExt/Math.h"

#include <OgreOverlay.h>
#include <OgreOverlayManager.h>

#include <cstdint>
#include <string>
#include <vector>

namespace deploy_battle
{
inline const char* const BATTLE_TREE = QM_DATA_DIR "/modules/tl/sample_deploy_battleInfo.xml";
inline const char* const TRANSPORT = "Ships.SampleTransport.Prototype";
inline const char* const DESTROYER = "Ships.SampleDestroyer.Prototype";
inline const char* const CARRIER = "Unit_Carrier";

// The battle handed over from `seed` with player 0 deploying and activated,
// before any frame; false when the tree cannot be read.
inline bool activate(StagedGame& game, std::uint32_t seed)
{
    const ObjectAttributeRef tree(QMCC::restoreObject(BATTLE_TREE));
    if (!tree)
        return false;
    OgreExt::Math::buildRandTable(seed);
    QMCC::makeUniqueName(static_cast<int>(seed));
    TLPlaneUnitData::restartRackRotation();
    game.level->setDeployModeFlag(0, true);
    game.application->getInterModuleData() = tree;
    game.activate();
    return true;
}

inline bool isTopUnit(const TLUnit& unit)
{
    return unit.Parent == nullptr;
}

// The player's living ships and planes on the map, parked planes counted.
struct Forces
{
    std::vector<TLUnit*> ships;
    std::vector<TLUnit*> planes;
};

inline Forces forcesOf(int player)
{
    Forces forces;
    if (theTLUnitManager == nullptr)
        return forces;
    for (const auto& [name, unit] : theTLUnitManager->getUnits())
    {
        if (!isTopUnit(*unit) || unit->getPlayerId() != player || unit->isDead())
            continue;
        if ((unit->Flags & TLUnit::UF_IS_PLANE) != 0)
            forces.planes.push_back(unit.get());
        else if ((unit->Flags & TLUnit::UF_SHIP) != 0)
            forces.ships.push_back(unit.get());
    }
    return forces;
}

inline ScriptContext& script()
{
    return *ScriptManager::getSingleton().getCurrentContext();
}

inline bool overlayShown(const char* name)
{
    const Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName(name);
    return overlay != nullptr && overlay->isVisible();
}

// The battle's script notes: what it recorded of each call, as Lua's text
// of the value ("nil" for a call it never made).
inline std::string noted(const std::string& call)
{
    const LuaObject results = script().getGlobal("sample_deploy_results");
    if (!results.isTable())
        return "no notes";
    const LuaObject value = results.getField(call);
    if (value.isNil())
        return "nil";
    if (value.isBoolean())
        return value.getBoolean() ? "true" : "false";
    return value.isTable() ? "table" : value.getString();
}

// The errors the script's calls raised, one a line.
inline std::string scriptErrors()
{
    if (script().doString("sample_deploy_error_text = table.concat (sample_deploy_errors or {'no notes'}, '\\n')") != 0)
        return "the errors could not be read";
    return script().getGlobal("sample_deploy_error_text").getString();
}
} // namespace deploy_battle
