/*
 * Gives scripts control over the running battle: pause, speed, difficulty, players and mission
 * data. Most methods pass straight to mBattle and fall back to a neutral answer when there is
 * none. Pausing is the involved part, with two paths: alone, setPaused changes the state, cursor,
 * dialog and keys in one go, while in a network game it only sends a request and
 * updatePauseOverlay later fits the screen to the state reached. Both paths share
 * updateCursorForPause and the hook run on resuming, and each has its own flag for a cursor it
 * made visible.
 */
#include "TLScriptFunctions.h"

#include "GameConsole.h"
#include "Profile.h"
#include "ScriptError.h"
#include "KeyBinder.h"
#include "Log.h"
#include "MessageBox.h"
#include "OverlayAccess.h"
#include "QuillmarApplication.h"
#include "ScriptBinding.h"
#include "ScriptManager.h"
#include "TLBattleFlowHost.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiElement.h"

#include <OgreLogManager.h>
#include <OgreException.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>

#include <cstdlib>

namespace
{
// The cursor was made visible by a pause without its dialog (or, in network
// play, by a pause under a message box), so the resume hides it again.  Kept
// between battles.
bool gCursorShownByPause = false;
// Kept apart from the flag above so that each path hides only a cursor that it showed itself.
bool gCursorShownByNetPause = false;

// The bound itself is excluded, so 16 is the highest whole speed that passes.
constexpr float MAX_GAME_SPEED = 17.0f;
constexpr unsigned long TITLE_PULSE_MS = 500;

// Null while the cursor overlay does not exist; callers then leave the cursor alone.
Ogre::OverlayContainer* cursorElement()
{
    OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    return cursor != nullptr ? cursor->getCursorGui() : nullptr;
}

// Through the application, so the console shows it too.
void logMessage(const std::string& text)
{
    if (theQMApp != nullptr)
        theQMApp->logMessage(text);
    else if (Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr())
        logs->logMessage(text, Ogre::LML_CRITICAL);
}

// Without a key binder there is nothing to switch, and the call does nothing.
void setGameKeysEnabled(bool enabled)
{
    if (KeyBinder* binder = KeyBinder::getSingletonPtr())
        binder->setEnabled(enabled);
}
}

// Names not found here go on to bindBattleEndFunction, whose answer becomes this one's, so false
// means that neither group knows the name.
bool TLScriptFunctions::bindBattleFlowFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_set_paused")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setPaused);
    else if (name == "tl_is_paused")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::isPaused);
    else if (name == "tl_is_was_paused")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::isWasPaused);
    else if (name == "tl_set_was_paused")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setWasPaused);
    else if (name == "tl_is_modal_dialog_visible")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::isModalDialogVisible);
    else if (name == "tl_set_modal_dialog_visible")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setModalDialogVisible);
    else if (name == "tl_set_game_speed")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setGameSpeed);
    else if (name == "tl_get_game_speed")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getGameSpeed);
    else if (name == "tl_get_my_player")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getMyPlayer);
    else if (name == "tl_get_players_count")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getPlayersCount);
    else if (name == "tl_set_debug_mode")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setDebugMode);
    else if (name == "tl_get_debug_mode")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getDebugMode);
    else if (name == "tl_restart_game")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::restartGame);
    else if (name == "tl_network_get_base_player")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getNetworkBasePlayer);
    else if (name == "tl_get_dificult")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getDifficultyLevel);
    else if (name == "tl_set_difficulty")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setDifficulty);
    else if (name == "tl_set_retreating_disabled")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setRetreatingDisabled);
    else if (name == "tl_set_base_player")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setBasePlayer);
    else if (name == "tl_set_tech_developed")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setTechDeveloped);
    else if (name == "tl_get_mission_name")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getMissionName);
    else if (name == "set_tl_map_name")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setMapName);
    else if (name == "tl_reward_player")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::rewardPlayer);
    else if (name == "tl_set_planner_timer_is_off")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setPlannerTimerIsOff);
    else if (name == "instant_shutdown")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::instantShutdown);
    else if (name == "tl_network_simulator_update")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::networkSimulatorUpdate);
    else
        return bindBattleEndFunction(entry);
    return true;
}

// Answers -1 outside a network game. Inside one, a failure ends the calling script instead of
// giving a number that could be taken for a player.
int TLScriptFunctions::getNetworkBasePlayer() const
{
    if (mBattle == nullptr || !mBattle->hasNetClient())
        return -1;
    try
    {
        return mBattle->getNetworkBasePlayer();
    }
    catch (const Ogre::Exception& error)
    {
        // The engine's exception would also reach the code that ran the
        // script; the script alone ends.
        throw ScriptError(error.getDescription());
    }
}

// Three sources in this order: a network game is always 2, a missing profile gives 1, otherwise
// the profile's own value counts. Scripts therefore see the same level on all machines of a
// network game, whatever the profiles say.
int TLScriptFunctions::getDifficultyLevel() const
{
    if (mBattle != nullptr && mBattle->hasNetClient())
        return 2;
    Profile* profile = mBattle != nullptr ? mBattle->getCurrentProfile() : nullptr;
    if (profile == nullptr)
        return 1;
    return profile->getUserValue("Difficult", std::int32_t(0));
}

// Only 0 to 2 are stored; other levels are ignored without a message. In a network game the
// profile still changes, but getDifficultyLevel goes on answering 2.
void TLScriptFunctions::setDifficulty(int level)
{
    Profile* profile = mBattle != nullptr ? mBattle->getCurrentProfile() : nullptr;
    if (level < 0 || level > 2 || profile == nullptr)
        return;
    // The key must stay spelt as in getDifficultyLevel, or the stored level would not be found
    // again.
    profile->setUserValue("Difficult", std::int32_t(level));
    // The value was set before the save, so a failed save is only logged and the call does not
    // undo the change.
    if (!profile->save())
        logMessage("ERROR: The profile could not be saved after the difficulty changed");
}

void TLScriptFunctions::setRetreatingDisabled(bool disabled)
{
    if (mBattle != nullptr)
        mBattle->setRetreatingDisabled(disabled);
}

void TLScriptFunctions::setBasePlayer(int player, bool removeHeavyWeapons)
{
    if (mBattle != nullptr)
        mBattle->setBaseOwner(player, removeHeavyWeapons);
}

void TLScriptFunctions::setTechDeveloped(int player, const std::string& name)
{
    if (mBattle != nullptr)
        mBattle->addTechnology(player, name);
}

std::string TLScriptFunctions::getMissionName() const
{
    return mBattle != nullptr ? mBattle->getMissionName() : std::string();
}

void TLScriptFunctions::setMapName(const std::string& name)
{
    if (mBattle != nullptr)
        mBattle->setMapName(name);
}

void TLScriptFunctions::rewardPlayer(const char* name, const char* text)
{
    // A reward needs a name, so a null one is ignored; a null text becomes an empty one, because
    // building a string from a null pointer is undefined.
    if (name != nullptr && mBattle != nullptr)
        mBattle->addReward(name, text != nullptr ? text : "");
}

void TLScriptFunctions::setPlannerTimerIsOff()
{
    if (mBattle != nullptr)
        mBattle->setPlannerTimeOff();
}

void TLScriptFunctions::instantShutdown()
{
    // Has to come first: _Exit runs no destructors and no exit handlers, so a history not yet
    // written would be lost.
    if (theGameConsole != nullptr)
        theGameConsole->saveHistory();
    // At once: nothing of the battle or the application is released.
    std::_Exit(0);
}

bool TLScriptFunctions::isPaused() const
{
    return mBattle != nullptr && mBattle->isPaused();
}

// Alone, the steps depend on their order: the battle's state changes first, then particles, cursor
// and dialog follow it, and the keys and the hook come last. Calls made without a battle do
// nothing.
void TLScriptFunctions::setPaused(bool pause, bool withoutDlg)
{
    if (mBattle == nullptr)
        return;
    // In a network game the state changes only when the host's command runs,
    // on every machine in the same cycle.
    if (mBattle->hasNetClient())
    {
        // Nothing on the screen changes yet, and the wish for no dialog is not sent along.
        mBattle->sendSetPause(pause);
        return;
    }
    // Asking for the state already reached does nothing, even with another withoutDlg: after
    // setPaused(true, true), a call of setPaused(true, false) does not bring up the dialog.
    if (mBattle->isPaused() == pause || mBattle->isAnyDeployMode())
        return;
    // Must come before the dialog step, as updatePauseDialog asks the battle whether it is paused
    // rather than taking the new state as an argument.
    mBattle->sendSetPause(pause);
    mBattle->pauseParticles(pause);
    updateCursorForPause(pause, withoutDlg, gCursorShownByPause);
    bool overlayWasVisible = false;
    // False means that a dialog was wanted but its overlay is missing; the keys then stay as they
    // are and the hook does not run.
    if (!updatePauseDialog(withoutDlg, overlayWasVisible))
        return;
    setGameKeysEnabled(!pause);
    // The hook runs only when the dialog was up before the resume. A resume without the dialog
    // reports it as not visible, so it skips the hook.
    if (!pause && overlayWasVisible)
        runOnUnPaused();
}

bool TLScriptFunctions::bindInterfaceFunction(const TLScriptRegistration& entry)
{
    // The groups are tried from left to right and the first that takes the entry ends the search,
    // so a name is bound once even if a later group knew it too.
    if (bindMinimapFunction(entry) || bindMessageFunction(entry) || bindIndicatorFunction(entry) ||
        bindPanelFunction(entry) || bindSwitchFunction(entry))
        return true;
    if (std::string(entry.name) != "tl_disable_interface")
        return false;
    registerGlobalWithHelp(entry.name, entry.help, entry.args, &TLScriptFunctions::disableInterface);
    return true;
}

void TLScriptFunctions::disableInterface(bool disable)
{
    if (mBattle != nullptr)
        mBattle->setInterfaceDisabled(disable);
}

// Takes no state but reads it from the battle, so calling it again in the same state is harmless
// to the cursor flag and does not repeat the hook.
void TLScriptFunctions::updatePauseOverlay()
{
    if (mBattle == nullptr)
        return;
    const bool paused = mBattle->isPaused();
    mBattle->pauseParticles(paused);
    // A box over the battle needs the mouse, as the dialog-less pause does.
    updateCursorForPause(paused, msgBoxShown(), gCursorShownByNetPause);
    Ogre::Overlay* overlay = findOverlay(PAUSE_OVERLAY);
    if (overlay == nullptr)
    {
        logMessage(std::string("ERROR: Pause overlay '") + PAUSE_OVERLAY + "' is not found!");
        return;
    }
    // Read before the overlay is shown or hidden: after hide() it would be false every time, and
    // the hook would never run.
    const bool wasVisible = overlay->isVisible();
    if (paused)
    {
        if (auto* title = dynamic_cast<OgreExt::GuiElement*>(findOverlayElement(PAUSE_TITLE)))
            title->setLighting(true, TITLE_PULSE_MS);
        overlay->show();
        // Keys are switched off with the overlay up and on again when it goes, so the battle does
        // not react to them underneath.
        setGameKeysEnabled(false);
        return;
    }
    overlay->hide();
    setGameKeysEnabled(true);
    // Only the change from a visible pause to running counts as a resume. A further call while the
    // battle runs finds the overlay hidden and leaves the hook alone.
    if (wasVisible)
        runOnUnPaused();
}

void TLScriptFunctions::runOnUnPaused()
{
    runHook(mFuncOnUnPaused);
}

// The caller's flag remembers across calls whether this pause made the cursor visible. Both
// callers have checked mBattle before, which the overview test below relies on.
void TLScriptFunctions::updateCursorForPause(bool pause, bool showForPause, bool& shownByPause)
{
    Ogre::OverlayContainer* cursor = cursorElement();
    if (cursor == nullptr)
        return;
    if (pause)
    {
        // A cursor that was already visible is not claimed in the flag, so the resume leaves it
        // visible.
        if (!cursor->isVisible() && showForPause)
        {
            cursor->show();
            shownByPause = true;
        }
        return;
    }
    // Hiding comes before the overview test on purpose of order: in the overview, a cursor brought
    // up by the pause is hidden here and shown again below, and so ends visible with the flag
    // cleared.
    if (shownByPause)
    {
        cursor->hide();
        shownByPause = false;
    }
    // The overview steers with the mouse, so it needs the cursor back.
    if (!cursor->isVisible() && mBattle->getActiveCameraControllerName() == "CCGodView")
    {
        // This showing belongs to the camera and not to a pause, so the flag stays false and the
        // next resume does not hide it.
        cursor->show();
        shownByPause = false;
    }
}

// Returns whether the caller may go on to the keys and the hook, and reports through wasVisible
// how the dialog stood before. Without the dialog it hides any overlay and still reports false,
// and a missing overlay is no error.
bool TLScriptFunctions::updatePauseDialog(bool withoutDlg, bool& wasVisible)
{
    wasVisible = false;
    Ogre::Overlay* overlay = findOverlay(PAUSE_OVERLAY);
    if (withoutDlg)
    {
        if (overlay != nullptr)
            overlay->hide();
        return true;
    }
    if (overlay == nullptr)
    {
        logMessage(std::string("ERROR: Pause overlay '") + PAUSE_OVERLAY + "' is not found!");
        return false;
    }
    // Taken before the show or hide below, since setPaused needs the earlier state to decide about
    // the hook.
    wasVisible = overlay->isVisible();
    if (auto* title = dynamic_cast<OgreExt::GuiElement*>(findOverlayElement(PAUSE_TITLE)))
        title->setLighting(true, TITLE_PULSE_MS);
    if (mBattle->isPaused())
        overlay->show();
    else
        overlay->hide();
    return true;
}

void TLScriptFunctions::setGameSpeed(float speed)
{
    // Written so that NaN fails too.
    if (!(speed > 0.0f && speed < MAX_GAME_SPEED))
        return;
    if (mBattle != nullptr)
        mBattle->sendSetGameSpeed(speed);
    // Logged also when a network client's request was dropped: the player
    // asked for it.
    // The slowest speeds' divisors pass any integer: they show the largest.
    if (speed < 1.0f)
        logMessage("Game speed has changed to 1/" + std::to_string(ScriptBinding::toInteger<int>(1.0 / speed)));
    else
        logMessage("Game speed has changed to " + std::to_string(static_cast<int>(speed)));
}

float TLScriptFunctions::getGameSpeed() const
{
    // Without a battle the answer is normal speed, so a script that divides by it does not meet a
    // zero.
    return mBattle != nullptr ? mBattle->getGameSpeed() : 1.0f;
}

int TLScriptFunctions::getMyPlayer() const
{
    // 0 is also a real player's number, so the answer alone does not tell that there is no battle.
    return mBattle != nullptr ? mBattle->getMyPlayerNum() : 0;
}

int TLScriptFunctions::getPlayersCount() const
{
    // Here 0 does mean no battle to count in, and a script's loop over the players then does not
    // run.
    return mBattle != nullptr ? mBattle->getPlayerCount() : 0;
}

void TLScriptFunctions::setDebugMode(bool on)
{
    if (mBattle != nullptr)
        mBattle->setDebugControlUnits(on);
}

bool TLScriptFunctions::getDebugMode() const
{
    // False without a battle, the same answer as with the mode switched off.
    return mBattle != nullptr && mBattle->getDebugControlUnits();
}

void TLScriptFunctions::restartGame()
{
    // The in-game menu that would be closed first does not exist yet.
    if (mBattle != nullptr)
        mBattle->restartBattle();
}
