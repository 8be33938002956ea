/*
 * Passes texts, settings and questions on to the object that owns each: the action panel, the
 * movement menu, the unit icons or the battle placer. The action panel is looked up by name in the
 * user interface at each call and not cached. A setting sent while its owner is absent is dropped,
 * not queued for later; the kamikaze switch alone is also kept in the module.
 */
#include "BattlePlacer.h"
#include "TLIconManager.h"
#include "TLModuleServices.h"
#include "TLMovementMenu.h"
#include "TLUIActionPanel.h"
#include "TLUserInterface.h"
#include "TacticLevelModule.h"

namespace
{
TLUIActionPanel* actionPanel(const TLUserInterface* interface)
{
    return interface != nullptr ? interface->getElementAs<TLUIActionPanel>(TLUIActionPanel::ELEMENT_NAME) : nullptr;
}
}

bool TacticLevelModule::hasLevelText(const std::string& key) const
{
    return hasText(key);
}

StringW TacticLevelModule::getLevelText(const std::string& key) const
{
    return getTacticLevelText(key);
}

StringW TacticLevelModule::getMissionText(const std::string& key) const
{
    return mMissionsText.getText(key);
}

void TacticLevelModule::setActionScript(const std::string& action, const std::string& script,
                                        const std::string& keys)
{
    if (TLUIActionPanel* panel = actionPanel(mUserInterface))
        panel->setActionScript(action, script, keys);
}

void TacticLevelModule::setActionHeightScript(const std::string& script)
{
    if (TLMovementMenu* menu = TLMovementMenu::get())
        menu->setHeightScript(script);
}

// The result tells whether a panel was there to write its scripts; on false the object has not
// been touched.
bool TacticLevelModule::saveActionScripts(const ObjectAttributeRef& object) const
{
    TLUIActionPanel* panel = actionPanel(mUserInterface);
    if (panel != nullptr)
        panel->saveActionScripts(object);
    return panel != nullptr;
}

void TacticLevelModule::loadActionScripts(const ObjectAttributeRef& object)
{
    if (TLUIActionPanel* panel = actionPanel(mUserInterface))
        panel->loadActionScripts(object);
}

// The action panel offers the kamikaze action only while the switch is on:
// it is built again for the selection it shows.
void TacticLevelModule::setKamikazeModeEnabled(bool enabled)
{
    // Stored before the panel is told, since the rebuilt panel has to see the new value.
    mKamikazeModeEnabled = enabled;
    if (TLUIActionPanel* panel = actionPanel(mUserInterface))
        panel->onSelectionChanged();
}

void TacticLevelModule::setUnitIconMode(int mode)
{
    if (mIconManager != nullptr)
        mIconManager->setMode(mode);
}

bool TacticLevelModule::isPlacerOpen() const
{
    return mBattlePlacer != nullptr && mBattlePlacer->mIsVisible;
}

// Without a placer the answer is false, the same as for a player with no units left to count.
bool TacticLevelModule::hasPlacerUnits(int player) const
{
    return mBattlePlacer != nullptr && mBattlePlacer->countPlayerUnits(player, true, true) != 0;
}
