// The interface scripts' panels (statistics, the landing party, the
// reinforcements' placer) and the battle screen's switches.

#include "TLScriptFunctions.h"

#include "Log.h"
#include "OverlayAccess.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLAreaMinimapRenderable.h"
#include "TLAreaAppearance.h"
#include "TLBattleFlowHost.h"
#include "TLBattleOnBase.h"
#include "TLGroupManager.h"
#include "TLScriptHost.h"
#include "TLUIHost.h"
#include "TLUIMinimap.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

namespace
{
const char* const LANDING_ZONE = "LandingZone";
const char* const NO_REINFORCEMENTS = "IDS_HAVENT_REINFORCEMENT";
constexpr int NO_REINFORCEMENTS_LINE = 31;
// The icon modes from hidden (0) to every icon hidden (4).
constexpr int ICON_MODE_COUNT = 5;

// Looked up afresh on each use, so no pointer to an area is kept between calls. Callers must be
// ready for null.
TLArea* landingZone()
{
    return theTLAreaManager != nullptr ? theTLAreaManager->getArea(LANDING_ZONE) : nullptr;
}

// Asks for the player numbers 0 to 7 and stops at the first one still deploying.
bool anyoneDeploys(const TLUnitHost& level)
{
    for (int player = 0; player < 8; ++player)
        if (level.isDeployMode(player))
            return true;
    return false;
}

// The landing party goes ashore only from a single-play battle whose base
// the local player attacks (a plain one or the planner's), once deployment
// is over.
bool mayLandParty(const TLUnitHost& level)
{
    // An owner of -1 means that there is no base to attack, and a base of the local player's own
    // is ruled out next. The absence of a net client is what makes the battle single-play here.
    const int base = level.getBaseOwner();
    return base != -1 && level.getMyPlayerNum() != base &&
           TLBattleOnBase::offersLandingWindow(level.getBattleMode(), TLUIHost::get().getBattleOnBase()) &&
           !level.hasNetClient() && !anyoneDeploys(level);
}

void showLandingZone()
{
    TLArea* zone = landingZone();
    if (zone == nullptr)
        return;
    // The same colour goes to the area in the world and to its outline on the minimap; the alpha
    // of 0.2 keeps it mostly see-through. Either part may be absent, so each is tested by itself.
    const Ogre::ColourValue faintRed(1.0f, 0.0f, 0.0f, 0.2f);
    if (zone->getAppearance() != nullptr)
        zone->getAppearance()->setColour(faintRed);
    if (zone->getMinimapOutline() != nullptr)
        zone->getMinimapOutline()->setColour(faintRed);
    // Switched on after the colour is set, and also when there was nothing to colour.
    zone->setVisible(true);
    zone->setMinimapVisible(true);
}
}

// Works like the other bind functions: true once the entry is registered, false with nothing done
// when the name belongs to another group.
bool TLScriptFunctions::bindPanelFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_show_statistics")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::showStatistics);
    else if (name == "tl_desant_toggle")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::toggleDesant);
    else if (name == "tl_desant_close")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::closeDesant);
    else if (name == "tl_toggle_reinforcement")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::toggleReinforcement);
    else
        return false;
    return true;
}

void TLScriptFunctions::showStatistics(const char* code)
{
    // A null code is passed on as an empty string. Without a battle the call does nothing, and the
    // code is not run from here either.
    if (mBattle != nullptr)
        mBattle->showStatisticsThen(code != nullptr ? code : "");
}

void TLScriptFunctions::toggleDesant()
{
    const TLUnitHost* level = TLUnitHost::get();
    // The conditions are tested before the window's state, so they apply to closing through this
    // toggle as well. closeDesant has no such conditions.
    if (level == nullptr || !mayLandParty(*level))
        return;
    if (isOverlayShown(TLBattleOnBase::OVERLAY))
    {
        closeDesant();
        return;
    }
    showOverlayByName(TLBattleOnBase::OVERLAY);
    showLandingZone();
    // The panel goes below whichever of the minimap and its tab shows.
    const TLUIMinimap* minimap = interfaceMinimap();
    // The state itself does not change: the minimap is shown again just as it is now, so that the
    // layout takes the newly opened panel into account. A missing minimap counts as not shown.
    showMinimap(minimap != nullptr && minimap->isShown());
}

// Hides the window together with its zone, the counterpart of the two show calls in toggleDesant.
// It needs no battle conditions, so enableLandingWindow can use it at any time.
void TLScriptFunctions::closeDesant() { TLBattleOnBase::hideWindowAndZone(); }

void TLScriptFunctions::toggleReinforcement()
{
    TLUnitHost* level = TLUnitHost::get();
    // The placer is not toggled while the landing window is open, and only battle mode 0 has it.
    if (level == nullptr || mHost == nullptr || isOverlayShown(TLBattleOnBase::OVERLAY) || level->getBattleMode() != 0)
        return;
    const int player = level->getMyPlayerNum();
    // With units waiting, the request asks for the opposite of the placer's present state, so one
    // script function both opens and closes it. Without any, the player is told so by a message.
    if (mHost->hasPlacerUnits(player))
        mHost->requestDeployMode(player, !mHost->isPlacerOpen(), true, false);
    else
        level->showText(NO_REINFORCEMENTS, NO_REINFORCEMENTS_LINE);
}

// The directions and the ranges each have a show and a hide name, bound to separate members
// without an argument. Both members of a pair must keep the same signature, or the conditional
// expression that picks one would not compile.
bool TLScriptFunctions::bindSwitchFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_enable_landing_window")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::enableLandingWindow);
    else if (name == "tl_enable_kamikaze_mode")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::enableKamikazeMode);
    else if (name == "tl_set_only_direct_action")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setOnlyDirectAction);
    else if (name == "tl_light_group_icons")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::lightGroupIcons);
    else if (name == "tl_set_icons_type")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setIconsType);
    else if (name == "tl_show_directions" || name == "tl_hide_directions")
        registerGlobalWithHelp(name, entry.help, entry.args, name == "tl_show_directions" ? &F::showAllDirections
                                                                                          : &F::hideAllDirections);
    else if (name == "tl_show_ranges" || name == "tl_hide_ranges")
        registerGlobalWithHelp(name, entry.help, entry.args,
                               name == "tl_show_ranges" ? &F::showAllRanges : &F::hideAllRanges);
    else
        return false;
    return true;
}

void TLScriptFunctions::enableLandingWindow(bool enable)
{
    // The host is told first and the window closed afterwards. The closing does not depend on the
    // host, so it also happens without one.
    if (mHost != nullptr)
        mHost->setLandingWindowEnabled(enable);
    // Withdrawn, the window's button and key are gone: an open window would
    // have nothing left to close it.
    if (!enable)
        closeDesant();
}

void TLScriptFunctions::enableKamikazeMode(bool enable)
{
    if (mHost != nullptr)
        mHost->setKamikazeModeEnabled(enable);
}

void TLScriptFunctions::setOnlyDirectAction(bool only)
{
    if (mHost != nullptr)
        mHost->setDirectActionOnly(only);
}

void TLScriptFunctions::lightGroupIcons(bool lit)
{
    const TLUnitHost* level = TLUnitHost::get();
    if (level == nullptr || theTLUnitManager == nullptr)
        return;
    // Only the local player's groups are affected, and a player without a group manager is passed
    // over.
    if (TLGroupManager* groups = theTLUnitManager->getPlayerGroupManager(level->getMyPlayerNum()))
        groups->lightGroupIcons(lit);
}

void TLScriptFunctions::setIconsType(int type)
{
    // A wrong mode is refused and not clamped: -1 or 5 is logged under the script function's name,
    // and the icons keep the mode they had.
    if (type < 0 || type >= ICON_MODE_COUNT)
    {
        logError("tl_set_icons_type", "the icon mode must be 0 to 4, not " + std::to_string(type));
        return;
    }
    if (mHost != nullptr)
        mHost->setUnitIconMode(type);
}

void TLScriptFunctions::showDirections(bool show)
{
    // The switch is a field of the unit manager, so without a manager there is nowhere to keep it
    // and the call has no effect. The same goes for showRanges.
    if (theTLUnitManager != nullptr)
        theTLUnitManager->ShowDirections = show;
}

void TLScriptFunctions::showRanges(bool show)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->ShowRanges = show;
}
