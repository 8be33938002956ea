#pragma once

#include "StagedGame.h"

#include "QMCC.h"
#include "SLLevelHost.h"
#include "TLUnitHost.h"

// The program's strategic level answers the game parameters that the men
// and the cargo holds read; the staged game runs the tactical level alone.
class BattleStrategicParams : public SLLevelHost
{
public:
    ObjectAttributeRef getGameParams() const override
    {
        const TLUnitHost* host = TLUnitHost::get();
        return host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    }
};

// A battle handed over as the strategic level or the battle planner hands it
// over: started and its first frame drawn; false when that frame would end
// the loop.
inline bool startHandedOverBattle(StagedGame& game, const ObjectAttributeRef& handedOver)
{
    game.application->getInterModuleData() = handedOver;
    game.activate();
    return game.frame();
}

// The planner's sample battle for the island handed over as the battle
// planner hands it, with the sample campaign base's records beside it as a
// campaign adds them; the battle started and its first frame drawn.  The
// tree handed over, which the battle writes back into, or null when the
// battle could not start.
inline ObjectAttributeRef startSampleBaseBattle(StagedGame& game)
{
    const ObjectAttributeRef handedOver(QMCC::restoreObject(QM_DATA_DIR "/modules/tl/sampleBaseBattle.xml"));
    if (!handedOver)
        return handedOver;
    handedOver->addChild(QMCC::restoreObject(QM_DATA_DIR "/modules/tl/sampleBaseRecords.xml"));
    return startHandedOverBattle(game, handedOver) ? handedOver : ObjectAttributeRef();
}

// The sample fleet battle handed over with player 0 deploying or not, and
// its first frame drawn; false when the tree cannot be read or the battle
// could not start.
inline bool startSampleFleetBattle(StagedGame& game, bool deploying)
{
    const ObjectAttributeRef tree(QMCC::restoreObject(QM_DATA_DIR "/modules/tl/sampleFleetBattle.xml"));
    if (!tree)
        return false;
    game.level->setDeployModeFlag(0, deploying);
    return startHandedOverBattle(game, tree);
}
