/*
 * Fills a row of icons over a formation's marker from the orders in its queue and the state of its
 * units. refresh() starts from an empty row, adds the order icons and then the problem icons, and
 * addIcon() gives each one the next slot. Slots are a pool that is built on demand: those below
 * mIconsInUse are on show, the rest are hidden spares kept for later rebuilds.
 */
#include "SLFishIcons.h"

#include "GuiElementUtil.h"
#include "Log.h"
#include "SLFishInfoManager.h"
#include "SLFormation.h"
#include "SLFormationAction.h"
#include "SLFormationFish.h"
#include "SLLevelHost.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>

#include <OgreOverlayContainer.h>

#include <exception>

namespace
{
bool isFormationAway(const SLFormation& formation)
{
    // An id of -1 means none, so a base or a battle alone is enough.
    return formation.getBaseId() != -1 || formation.getBattleId() != -1;
}

struct FishOrderIcon
{
    const char* action;
    const char* material;
    const char* textKey;
};

// In the order the icons stand; the arrival report of "GoToBase" follows it.
const FishOrderIcon FISH_ORDER_ICONS[] = {
    {"AttackFormation", "SL/FishIcons_FormAttack", "IDS_Icon_FormAttack"},
    {"AttackBase", "SL/FishIcons_BaseAttack", "IDS_Icon_BaseAttack"},
    {"FoundBase", "SL/FishIcons_BaseFoundation", "IDS_Icon_BaseFoundation"},
    {"GoToBase", "SL/FishIcons_GoToBase", "IDS_Icon_GoToBase"},
    {"JoinToFormation", "SL/FishIcons_JoinToForm", "IDS_Icon_JoinToForm"},
    {"EscortFormation", "SL/FishIcons_Escort", "IDS_Icon_Escort"},
    {"Patrol", "SL/FishIcons_Patrol", "IDS_Icon_Patrol"},
    {"GoToPoint", "SL/FishIcons_GoToPoint", "IDS_Icon_GoToPoint"},
};
}

SLFishIcons::SLFishIcons(std::int32_t markerId) : SLFishPanel(markerId, PREFIX, TEMPLATE)
{
}

bool SLFishIcons::isKindSwitchedOn() const
{
    // With no manager alive the panel counts as switched off.
    return theSLFishInfoManager != nullptr && theSLFishInfoManager->isIconsShown();
}

bool SLFishIcons::standsAside(const SLFormation& formation) const
{
    return isFormationAway(formation);
}

float SLFishIcons::extraLift() const
{
    // The lift is this panel's own height plus one unit of gap, so a height of 20 gives 21. It
    // depends on the info switch, which is why the manager repositions shown icons when that
    // switch changes.
    const bool infoShown = theSLFishInfoManager != nullptr && theSLFishInfoManager->isInfoShown();
    return infoShown && mElement != nullptr ? mElement->getHeight() + 1.0f : 0.0f;
}

void SLFishIcons::refresh()
{
    const SLFormation* formation = getFormation();
    if (!isShown() || formation == nullptr || isFormationAway(*formation))
        return;
    clearIcons();
    addOrderIcons(*formation);
    addProblemIcons(*formation);
}

void SLFishIcons::addOrderIcons(const SLFormation& formation)
{
    // Walks the table and not the queue, so two orders of the same action still give one icon.
    for (const FishOrderIcon& icon : FISH_ORDER_ICONS)
    {
        const SLFormationAction* action = formation.findAction(icon.action);
        if (action == nullptr)
            continue;
        addIcon(icon.material, icon.textKey);
        // Both sides are C strings; without the std::string, == would compare addresses.
        if (std::string(icon.action) == "GoToBase" && action->reportsArrival())
            addIcon("SL/FishIconsBase_HaveUnformed", "IDS_Icon_GoToBaseWithReport");
    }
}

void SLFishIcons::addProblemIcons(const SLFormation& formation)
{
    SLFormationFAH state;
    formation.getFAH(state);
    FormationCrewSummary crew;
    formation.getCrewSummary(crew);
    // Health and mood must lie below their limits, while fuel and ammunition also count when
    // equal: health 0.5 gives no icon, ammunition 0.1 does.
    if (state.healthFraction < 0.5f)
        addIcon("SL/FishIcons_NeedRepair", "IDS_Icon_NeedRepair");
    if (formation.getTask() == 8)
        addIcon("SL/FishIcons_Fueling", "IDS_Icon_Fueling");
    if (state.smallestFuelFraction <= 0.1f)
        addIcon("SL/FishIcons_NoFuel", "IDS_Icon_NoFuel");
    if (state.ammoFraction <= 0.1f)
        addIcon("SL/FishIcons_NoAmmo", "IDS_Icon_NoAmmo");
    if (crew.mood < 0.4f)
        addIcon("SL/FishIcons_LowMood", "IDS_Icon_LowMood");
}

void SLFishIcons::clearIcons()
{
    for (Ogre::OverlayElement* icon : mIcons)
        icon->hide();
    mIconsInUse = 0;
}

void SLFishIcons::addIcon(const std::string& material, const std::string& textKey)
{
    if (mElement == nullptr)
        return;
    const std::size_t index = mIconsInUse;
    // Slots fill in order, so the index is at most the pool's size and one new element is enough.
    if (index >= mIcons.size())
    {
        Ogre::OverlayElement* icon = nullptr;
        try
        {
            icon = OgreExt::GuiManager::getSingleton()
                       .createGuiElementFromTemplate(ICON_TEMPLATE, "", mName + "_" + std::to_string(index))
                       ->getOverlayElement();
        }
        catch (const std::exception& error)
        {
            logError("SLFishIcons::addIcon", "cannot make an icon of '" + mName + "': " + error.what());
            // Leaves before the counter moves, so the row gets no gap and the next icon tries this
            // slot again.
            return;
        }
        mIcons.push_back(icon);
        mElement->addChild(icon);
        // Place belongs to the slot and is set once: with icons 16 wide the step is 17, so index 2
        // stands at 34 and widens the panel to 51.
        const float step = icon->getWidth() + 1.0f;
        icon->setLeft(static_cast<float>(index) * step);
        mElement->setWidth(static_cast<float>(index + 1) * step);
    }
    ++mIconsInUse;
    Ogre::OverlayElement* icon = mIcons[index];
    setElementMaterial(*icon, material);
    icon->show();
    // Set on each use, because a reused slot may still carry another icon's tip.
    if (auto* tipped = dynamic_cast<OgreExt::GuiElement*>(icon))
        tipped->setToolTip(SLLevelHost::get()->getString(textKey));
}
