// The minimap's script functions (showing it or its tab, and its zoom) and
// the other panels the interface script shows.

#include "TLScriptFunctions.h"

#include "OverlayAccess.h"
#include "ScriptManager.h"
#include "TLScriptHost.h"
#include "TLScriptRegistrations.h"
#include "TLUIMinimap.h"
#include "TLUIUnitBar.h"
#include "TLUnitHost.h"
#include "TLUserInterface.h"

#include <OgreOverlayElement.h>

namespace
{
const char* const MINIMAP_TAB = "TL/Main/Minimap/Hidden";
const char* const LANDING_PANEL = "TL/BattleBase/MainPanel";

// A missing element counts as ending at 0, so whatever is placed below it moves to the top.
float bottomOf(const Ogre::OverlayElement* element)
{
    return element != nullptr ? element->getTop() + element->getHeight() : 0.0f;
}
}

// Looked up anew on each call and null without a user interface, so the callers test the result
// before use.
TLUIMinimap* TLScriptFunctions::interfaceMinimap()
{
    return theTLUserInterface != nullptr
               ? theTLUserInterface->getElementAs<TLUIMinimap>(TLUIMinimap::ELEMENT_NAME)
               : nullptr;
}

bool TLScriptFunctions::bindMinimapFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_show_minimap")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::showMinimap);
    else if (name == "tl_set_minimap_scale")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setMinimapScale);
    else if (name == "tl_get_minimap_scale")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getMinimapScale);
    else if (name == "tl_show_more_unit_info")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::showMoreUnitInfo);
    else if (name == "tl_more_unit_info_is_visible")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::isMoreUnitInfoVisible);
    else
        return false;
    return true;
}

// The panel and its tab stand in for each other: one is shown while the other is hidden. The
// landing panel then moves to just below, the script's hook runs, and a deploying player's placer
// panels are switched the opposite way.
void TLScriptFunctions::showMinimap(bool show)
{
    Ogre::OverlayElement* panel = findOverlayElement(TLUIMinimap::PANEL);
    Ogre::OverlayElement* tab = findOverlayElement(MINIMAP_TAB);
    float top = 0.0f;
    if (show)
    {
        // The map is invalidated before its panel comes back into view.
        if (TLUIMinimap* minimap = interfaceMinimap())
            minimap->invalidate();
        if (tab != nullptr)
            tab->hide();
        // Room for the tab is added although it has just been hidden. With a panel at top 0 and
        // 200 high and a tab 30 high, the landing panel goes to 230; when the minimap is hidden it
        // goes to the tab's bottom edge alone.
        top = bottomOf(panel) + (tab != nullptr ? tab->getHeight() : 0.0f);
        if (panel != nullptr)
            panel->show();
    }
    else
    {
        if (panel != nullptr)
            panel->hide();
        top = bottomOf(tab);
        if (tab != nullptr)
            tab->show();
    }
    if (Ogre::OverlayElement* landing = findOverlayElement(LANDING_PANEL))
        landing->setTop(top);
    // Called after the panels have been switched and moved, so the script finds the new layout
    // already in place.
    callMinimapHook(show);
    // A deploying player's placer panels take the place the minimap leaves.
    if (mHost != nullptr && mHost->isLocalPlayerDeploying())
        mHost->showPlacerPanels(!show);
}

// The hook receives a table with one field, "show", holding the new state. No table is made when
// the hook is empty or there is no script manager.
void TLScriptFunctions::callMinimapHook(bool show)
{
    const std::string& hook = getScriptOnToggleMinimap();
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    if (hook.empty() || scripts == nullptr)
        return;
    const ScriptContextRef context = scripts->getCurrentContext();
    LuaObject argument = context->newTable();
    argument.setBoolean("show", show);
    context->callHook(hook, argument);
}

void TLScriptFunctions::setMinimapScale(float scale)
{
    if (TLUIMinimap* minimap = interfaceMinimap())
        minimap->setScale(scale);
}

// Gives 1, the neutral scale, when there is no minimap to ask.
float TLScriptFunctions::getMinimapScale() const
{
    const TLUIMinimap* minimap = interfaceMinimap();
    return minimap != nullptr ? minimap->getScale() : 1.0f;
}

// Without the panel nothing changes, not even the unit bar's own flag. That flag is also left
// alone when the bar of the local side is missing; its name is built from the side's number, such
// as "UnitBar1", with 0 used when no level runs.
void TLScriptFunctions::showMoreUnitInfo(bool show)
{
    Ogre::OverlayElement* panel = findOverlayElement(TLUIUnitBar::MORE_UNIT_INFO);
    if (panel == nullptr)
        return;
    if (show)
        panel->show();
    else
        panel->hide();
    const TLUnitHost* host = TLUnitHost::get();
    const int side = host != nullptr ? host->getMySidePlayerNum() : 0;
    if (theTLUserInterface != nullptr && theTLUserInterface->getElement("UnitBar" + std::to_string(side)).get() != nullptr)
        TLUIUnitBar::setMoreUnitInfoShown(show);
}

// Asks the panel itself and not the unit bar's flag, so the answer follows what the overlay shows.
// A missing panel counts as hidden.
bool TLScriptFunctions::isMoreUnitInfoVisible() const
{
    const Ogre::OverlayElement* panel = findOverlayElement(TLUIUnitBar::MORE_UNIT_INFO);
    return panel != nullptr && panel->isVisible();
}
