#pragma once

class QuillmarApplication;
class TacticLevelModule;

// A battle handed to the tactical level from outside the game, in the form
// the battle planner hands one over: the battle-info tree of the file that
// QM_HANDED_OVER names becomes the modules' shared data, and the player that
// QM_DEPLOYING_PLAYER numbers (0 to 7) starts in deploy mode.  Without
// QM_HANDED_OVER nothing changes and the level builds its default battle.
// A file that holds no tree, or a player that is no number of 0 to 7, is
// logged as an error and left out: the game starts without it.
void handOverBattleFromVariables(QuillmarApplication& application, TacticLevelModule& level);
