#pragma once

#include "SLFish.h"

// The marker of a battle on the board, in the war colours; the battle sets
// its id once it has placed it.  Main thread only.
class SLBattleFish : public SLFish
{
public:
    static constexpr const char* MATERIAL = "x_War_Fish";

    SLBattleFish(std::int32_t id, const std::string& mesh);

    std::int32_t getBattleId() const { return mBattleId; }
    void setBattleId(std::int32_t battleId) { mBattleId = battleId; }

private:
    std::int32_t mBattleId = -1;
};
