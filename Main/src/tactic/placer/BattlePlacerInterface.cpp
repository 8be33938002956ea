// What the player sees of the placer: its two overlays and sliding panels,
// the areas list, his deployment areas coloured while it is open, and the
// camera flight over both sides' zones that opens a battle.

#include "BattlePlacer.h"

#include "OverlayAccess.h"
#include "TLArea.h"
#include "TLAreaAppearance.h"
#include "TLAreaManager.h"
#include "TLAreaMinimapRenderable.h"
#include "TLUIMinimap.h"
#include "TLUnit.h"
#include "TLUnitHost.h"

#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreMath.h>
#include <OgreOverlayElement.h>
#include <OgreQuaternion.h>

#include <cmath>

namespace
{
const Ogre::ColourValue ATTACK_COLOUR(1.0f, 0.0f, 0.0f, 1.0f);
const Ogre::ColourValue DEFEND_COLOUR(0.0f, 1.0f, 0.0f, 1.0f);
// On the map a zone is a tint over the sea and the ships in it, as the
// landing zone is; on the minimap its outline is a line and stays solid.
const float ZONE_FILL_ALPHA = 0.2f;
const Ogre::Vector3 FLIGHT_RAISE(0.0f, 200.0f, 0.0f);

bool isAttackArea(const std::string& name) { return name.find("Attack") != std::string::npos; }

void showArea(TLArea& area, bool shown)
{
    if (shown)
    {
        const Ogre::ColourValue& colour = isAttackArea(area.getName()) ? ATTACK_COLOUR : DEFEND_COLOUR;
        Ogre::ColourValue fill = colour;
        fill.a = ZONE_FILL_ALPHA;
        area.getAppearance()->setColour(fill);
        area.getMinimapOutline()->setColour(colour);
    }
    area.setVisible(shown);
    area.setMinimapVisible(shown);
}

Ogre::Vector3 flat(Ogre::Vector3 point)
{
    point.y = 0.0f;
    return point;
}
}

std::vector<TLArea*> BattlePlacer::shownAreas() const
{
    TLUnitHost& units = mHost.getUnitHost();
    const int me = units.getMyPlayerNum();
    std::vector<TLArea*> areas;
    getPlayerAreas(areas, static_cast<std::uint8_t>(me));
    // Commanding every unit, the player deploys his rival's side too.
    if (units.getDebugControlUnits())
        getPlayerAreas(areas, me == 0 ? 1 : 0);
    return areas;
}

void BattlePlacer::showPlacer(bool visible, bool initial)
{
    mIsInitialDeploy = initial;
    const std::vector<TLArea*> areas = shownAreas();
    if (visible)
        openPlacer(areas, initial);
    else
        closePlacer(areas);
    mIsVisible = visible;
}

void BattlePlacer::openPlacer(const std::vector<TLArea*>& areas, bool initial)
{
    // Ships sunk since the last deployment would stand in the way of the
    // new one; the battle's first opening has none.
    if (!mIsFirstTime)
        hideWrecksInAreas(mHost.getUnitHost().getMyPlayerNum());
    const Ogre::OverlayElement* minimap = findOverlayElement(TLUIMinimap::PANEL);
    mIsMinimapVisible = minimap != nullptr && minimap->isVisible();
    mHost.showMinimap(true);
    showOverlayByName(OVERLAY);
    showOverlayByName(UNITS_OVERLAY);
    show(initial);
    for (TLArea* area : areas)
        showArea(*area, true);
    if (mAreasList != nullptr && mAreasList->getItemCount() > 0)
        mAreasList->setSelectIndex(0);
    mIsFirstTime = false;
    mHost.setPlacerShown(true);
}

void BattlePlacer::hideScreens(const std::vector<TLArea*>& areas)
{
    hideOverlayByName(OVERLAY);
    hideOverlayByName(UNITS_OVERLAY);
    mHost.showMinimap(mIsMinimapVisible);
    for (TLArea* area : areas)
        showArea(*area, false);
}

void BattlePlacer::hidePlacerScreens()
{
    if (!mIsVisible)
        return;
    hideScreens(shownAreas());
    mIsVisible = false;
    mHost.setPlacerShown(false);
}

void BattlePlacer::closePlacer(const std::vector<TLArea*>& areas)
{
    hideScreens(areas);
    // Each machine of a network game keeps the orientations its players
    // chose; only single play turns the computer's side.
    if (!mHost.getUnitHost().hasNetClient())
        turnRivalsToFace();
    releaseCompleteAINodes();
    mHost.setPlacerShown(false);
}

void BattlePlacer::turnRivalsToFace()
{
    std::vector<TLUnit*> mine;
    std::vector<TLUnit*> others;
    for (const auto& entry : mUnits)
        if (TLUnit* unit = entry.second->mUnit)
            (unit->isMine() ? mine : others).push_back(unit);
    if (mine.empty() || others.empty())
        return;
    const Ogre::Vector3 between = flat(getUnitsCentre(mine) - getUnitsCentre(others));
    // Both groups about one point give no direction to face.
    if (between.isZeroLength())
        return;
    // The turn that takes a bow along x onto the line to the player's group;
    // the angle's quadrant comes from both components, so a rival due north
    // or south of the player turns the right way too.
    const float angle = std::atan2(between.x, between.z) - Ogre::Math::HALF_PI;
    checkUnitOutOfZone(others.front()->getPlayerId(), others, angle, MODE_RELATIVE_TURN);
}

void BattlePlacer::show(bool initial)
{
    buildUnitTypesList();
    restoreSelectedTypes();
    if (initial)
        fillAreasList();
}

void BattlePlacer::showPanels(bool open)
{
    mPanelsOpen = open;
    for (const char* name : {PLACER_PANEL, UNITS_PANEL})
        if (Ogre::OverlayElement* panel = findOverlayElement(name))
            panel->setLeft(open ? PANELS_OPEN_LEFT : PANELS_CLOSED_LEFT);
}

void BattlePlacer::fillAreasList()
{
    TLUnitHost& units = mHost.getUnitHost();
    const int me = units.getMyPlayerNum();
    if (!isPlayerNumber(me))
        return;
    std::vector<TLArea*> areas;
    getPlayerAreas(areas, static_cast<std::uint8_t>(me));
    if (mAreasList != nullptr)
        mAreasList->removeAll();
    for (std::size_t i = 0; i < areas.size(); ++i)
    {
        const std::string& name = areas[i]->getName();
        const StringW caption = units.getTacticalText(isAttackArea(name) ? "IDS_ATTACK_AREA" : "IDS_DEFEND_AREA") +
                                utf8ToUtf16(" " + std::to_string(i));
        mAreaNames[caption] = name;
        if (mAreasList != nullptr)
            mAreasList->addItem(caption);
    }
    if (!areas.empty())
        mActiveZoneNames[static_cast<std::size_t>(me)] = areas.front()->getName();
    for (int player = 0; player < PLAYERS; ++player)
    {
        if (player == me)
            continue;
        std::vector<TLArea*> theirs;
        getPlayerAreas(theirs, static_cast<std::uint8_t>(player));
        if (!theirs.empty())
            mActiveZoneNames[static_cast<std::size_t>(player)] = theirs.front()->getName();
    }
}

void BattlePlacer::enableInterface()
{
    if (theTLAreaManager == nullptr)
        return;
    TLUnitHost& units = mHost.getUnitHost();
    const int me = units.getMyPlayerNum();
    const std::string& mine = getActiveZoneName(me);
    std::string other = mine;
    for (int player = 0; player < PLAYERS; ++player)
        if (player != me && !mActiveZoneNames[static_cast<std::size_t>(player)].empty())
        {
            other = mActiveZoneNames[static_cast<std::size_t>(player)];
            break;
        }
    const TLArea* mineArea = mine.empty() ? nullptr : theTLAreaManager->getArea(mine);
    const TLArea* otherArea = other.empty() ? nullptr : theTLAreaManager->getArea(other);
    if (mineArea == nullptr || otherArea == nullptr)
        return;
    float mineSize = 0.0f;
    float otherSize = 0.0f;
    float unused = 0.0f;
    mineArea->getDimensions(mineSize, unused);
    otherArea->getDimensions(otherSize, unused);
    const std::vector<TLOverviewPathPoint> flight =
        computeOpeningFlight(flat(getAreaPosition(*mineArea)), mineSize, flat(getAreaPosition(*otherArea)), otherSize,
                             [&units](float x, float z) { return units.getTerrainHeight(x, z); });
    if (mHost.playOverviewPath(flight, FLIGHT_END_SCRIPT))
        mHost.setInterfaceDisabled(true);
}

std::vector<TLOverviewPathPoint> BattlePlacer::computeOpeningFlight(const Ogre::Vector3& mine, float mineSize,
                                                                   const Ogre::Vector3& other, float otherSize,
                                                                   const std::function<float(float, float)>& groundAt)
{
    const Ogre::Vector3 u = (mine - other).normalisedCopy();
    const Ogre::Quaternion q = Ogre::Vector3::UNIT_X.getRotationTo(u, Ogre::Vector3::UNIT_Y);
    // The way out of a zone, turned by k half turns from the rival's side.
    const auto away = [&q](float k) {
        return q * Ogre::Quaternion(Ogre::Radian(k * Ogre::Math::PI), Ogre::Vector3::UNIT_Y) * Ogre::Vector3::UNIT_X;
    };
    // Over land the keys keep their height above the ground.
    const auto overGround = [&groundAt](Ogre::Vector3 point) {
        const float ground = groundAt(point.x, point.z);
        if (ground >= 0.0f)
            point.y += ground;
        return point;
    };
    const Ogre::Vector3 c = overGround(mine + u * (mineSize + 800.0f));
    const Ogre::Vector3 e = overGround(mine + u * (mineSize + 1100.0f));
    const Ogre::Vector3 h = overGround(mine + away(-1.0f / 6.0f) * (mineSize + 200.0f));
    const Ogre::Vector3 l = overGround(other + away(8.0f / 9.0f) * (otherSize + 1500.0f));
    const Ogre::Vector3 m = overGround(other + away(1.0f) * (otherSize + 600.0f));
    const Ogre::Vector3 o = overGround(other + away(19.0f / 18.0f) * (otherSize + 100.0f));
    const Ogre::Vector3 t = overGround(other + away(35.0f / 18.0f) * (otherSize + 1000.0f));
    const Ogre::Vector3 E = FLIGHT_RAISE;
    return {
        {c + E, l - c, 400},
        {l + E, m - l, 250},
        {m + E, o - m, 150},
        {o + E, t - o, 250},
        {t + E, h - t, 250},
        {h + E, c - h, 150},
        {e + E + Ogre::Vector3(0.0f, 400.0f, 0.0f), c - e, 250},
        {c + E + Ogre::Vector3(0.0f, 200.0f, 0.0f), c - e - Ogre::Vector3(0.0f, 50.0f, 0.0f), 150},
    };
}
