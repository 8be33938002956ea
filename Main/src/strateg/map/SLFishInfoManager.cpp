/*
 * Keeps one info panel and one icons panel per marker id and switches each kind for all markers at
 * once. Panels are made on first request; setShown() stores the switch and then applies it to that
 * kind's map, and the update methods later move the shown panels and, if asked, recompute them.
 * The panels read the switches back through the global pointer, so a switch has to be stored
 * before its panels are touched.
 */
#include "SLFishInfoManager.h"

#include "SLFishIcons.h"
#include "SLFishInfo.h"
#include "SLFormation.h"
#include "SLFormationFish.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"

#include <OgreExt/EventProcessor.h>
#include <OgreExt/InputReader.h>
#include <OgreExt/KeyCode.h>

// Null whenever no manager lives; the panels test it before use.
SLFishInfoManager* theSLFishInfoManager = nullptr;

namespace
{
bool isLeftControlHeldInDebug()
{
    // Outside debug mode the keyboard is not consulted at all.
    if (!SLLevelHost::get()->isDebugMode())
        return false;
    OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr();
    const OgreExt::InputReader* reader = processor != nullptr ? processor->getInputReader() : nullptr;
    return reader != nullptr && reader->isKeyDown(OgreExt::KC_LCONTROL);
}
}

SLFishInfoManager::SLFishInfoManager() : mOtherSide(&isLeftControlHeldInDebug)
{
    theSLFishInfoManager = this;
}

SLFishInfoManager::~SLFishInfoManager()
{
    clear();
    // Another manager may have taken the pointer since, and its entry must survive.
    if (theSLFishInfoManager == this)
        theSLFishInfoManager = nullptr;
}

SLFishInfo* SLFishInfoManager::getInfo(std::int32_t markerId)
{
    // For a new id the lookup inserts an empty pointer, which is filled at once.
    std::unique_ptr<SLFishInfo>& panel = mInfos[markerId];
    if (!panel)
        panel = std::make_unique<SLFishInfo>(markerId);
    return panel.get();
}

SLFishIcons* SLFishInfoManager::getIcons(std::int32_t markerId)
{
    std::unique_ptr<SLFishIcons>& panel = mIcons[markerId];
    if (!panel)
    {
        panel = std::make_unique<SLFishIcons>(markerId);
        // An info panel hides itself in its constructor; an icons panel does not, so that is done
        // here.
        if (!mIconsShown)
            panel->hide();
    }
    return panel.get();
}

void SLFishInfoManager::removePanels(std::int32_t markerId)
{
    mInfos.erase(markerId);
    mIcons.erase(markerId);
}

void SLFishInfoManager::clear()
{
    mInfoShown = false;
    mIconsShown = false;
    mInfos.clear();
    mIcons.clear();
}

// Applied also when the kind keeps its state: the panels of markers made
// since it was last set (a loaded game's formations) show with it.
void SLFishInfoManager::setShown(bool on, std::int32_t kind)
{
    if (kind == PK_INFO)
    {
        // Compared before the switch is overwritten, or a change could not be seen.
        const bool changed = on != mInfoShown;
        mInfoShown = on;
        applyShown(mInfos, on);
        // The icons stand higher above an info panel.
        if (changed && mIconsShown)
            for (const auto& entry : mIcons)
                if (entry.second->isShown())
                    entry.second->updateScreenPosition();
    }
    else if (kind == PK_ICONS)
    {
        mIconsShown = on;
        applyShown(mIcons, on);
    }
}

bool SLFishInfoManager::isOnSide(const SLFishPanel& panel, bool otherSide) const
{
    const SLFormation* formation = panel.getFormation();
    // A panel without a formation belongs to no side, so the switch reaches it either way.
    if (formation == nullptr)
        return true;
    const bool own = theSLMainAI != nullptr && formation->getPlayerId() == theSLMainAI->getMyPlayerId();
    // The local player's panel matches while otherSide is false, another player's while it is
    // true. Without a main AI every formation counts as another player's.
    return own != otherSide;
}

template <class Panel>
void SLFishInfoManager::applyShown(std::map<std::int32_t, std::unique_ptr<Panel>>& panels, bool on)
{
    // Asked once, so a key released midway cannot split one switch between the sides.
    const bool otherSide = mOtherSide && mOtherSide();
    for (const auto& entry : panels)
    {
        Panel& panel = *entry.second;
        // Flag and contents are set for both sides; only hiding, placing and showing depend on the
        // side.
        panel.setShownFlag(on);
        panel.refresh();
        if (!isOnSide(panel, otherSide))
            continue;
        if (!on)
        {
            panel.hide();
            continue;
        }
        const SLFormationFish* marker = panel.getMarker();
        if (marker == nullptr)
            continue;
        // Placed before it is shown, so it does not appear at its former place.
        panel.setWorldPosition(marker->getWorldPosition() + Ogre::Vector3(0.0f, SLFishPanel::HEIGHT_ABOVE_MAP, 0.0f));
        panel.show();
    }
}

template <class Panel>
void SLFishInfoManager::updatePanels(std::map<std::int32_t, std::unique_ptr<Panel>>& panels, bool refresh)
{
    for (const auto& entry : panels)
    {
        Panel& panel = *entry.second;
        if (!panel.isShown())
            continue;
        panel.updateScreenPosition();
        // Showing again refreshes, and brings up the panel of a formation
        // that had no units when its marker showed.
        if (refresh && panel.isShown())
            panel.show();
    }
}

void SLFishInfoManager::updateInfos(bool refresh)
{
    // While the switch is off the panels are neither moved nor recomputed; applyShown() places
    // them when it goes on again.
    if (mInfoShown)
        updatePanels(mInfos, refresh);
}

void SLFishInfoManager::updateIcons(bool refresh)
{
    if (mIconsShown)
        updatePanels(mIcons, refresh);
}

void SLFishInfoManager::updateAll(bool refresh)
{
    updateInfos(refresh);
    updateIcons(refresh);
}
