// The ship's weapon ranges as the local player sees them on the minimap.

#include "TLCannonUnit.h"
#include "TLMinimapRangeCircle.h"
#include "TLShip.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
// A range this long or longer would draw across the whole map.
constexpr float LONGEST_CIRCLE = 20000.0f;
// How far apart two equal ranges are drawn, so that both stay seen.
constexpr float RANGE_SEPARATION = 100.0f;
const Ogre::ColourValue LONG_RANGE_COLOUR(1.0f, 0.0f, 0.0f);
const Ogre::ColourValue SHORT_RANGE_COLOUR(0.0f, 1.0f, 0.0f);
const Ogre::ColourValue ANTI_AIR_COLOUR(0.0f, 1.0f, 1.0f);

// Either flag of the unit manager is enough. Before the manager exists the display counts as off.
bool rangeDisplayOn()
{
    return theTLUnitManager != nullptr && (theTLUnitManager->ShowRanges || theTLUnitManager->ShowRangesMomentary);
}

bool selectedHere(const TLShip& ship)
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && ship.isSelected(host->getMyPlayerNum());
}
}

// The countdown lets a change of the guns (a light gun shot off) settle
// before the ranges are worked out again.
void TLShip::updateRangeCircles()
{
    const bool wanted = rangeDisplayOn() && selectedHere(*this);
    if (RangeCirclesShown)
    {
        if (wanted)
        {
            // Only a value of exactly 0 rebuilds the circles, and -1 then keeps them until the
            // countdown is set again. While the circles are hidden a countdown that has reached 0
            // stays there, so the rebuild waits for the first call that finds them shown.
            if (RangeCirclesCountdown == 0)
            {
                const WeaponRanges ranges = workOutRanges();
                showRangeCircle(RC_LONG, ranges.longRange, LONG_RANGE_COLOUR);
                showRangeCircle(RC_SHORT, ranges.shortRange, SHORT_RANGE_COLOUR);
                showRangeCircle(RC_ANTI_AIR, ranges.antiAir, ANTI_AIR_COLOUR);
                RangeCirclesCountdown = -1;
            }
            if (mRangeNode != nullptr)
                mRangeNode->setPosition(getPosition());
        }
        else
            setRangeCirclesVisible(false);
    }
    else if (wanted)
        setRangeCirclesVisible(true);
    // A countdown of 3 is lowered to 0 over three calls, and the fourth call rebuilds the circles
    // if they are shown.
    if (RangeCirclesCountdown > 0)
        --RangeCirclesCountdown;
}

// Hiding only takes the node off the scene. The circles stay attached to it and come back without
// being made again.
void TLShip::setRangeCirclesVisible(bool on)
{
    RangeCirclesShown = on;
    if (mRangeNode == nullptr)
        return;
    Ogre::SceneNode* root = mRangeNode->getCreator()->getRootSceneNode();
    Ogre::SceneNode* parent = mRangeNode->getParentSceneNode();
    if (on && parent == nullptr)
    {
        // The node hangs from the scene root, not from the ship, and is not moved while hidden.
        // Its position is therefore stale here and has to be set before it is shown.
        mRangeNode->setPosition(getPosition());
        root->addChild(mRangeNode);
    }
    else if (!on && parent != nullptr)
        parent->removeChild(mRangeNode);
}

TLShip::WeaponRanges TLShip::workOutRanges() const
{
    WeaponRanges ranges;
    for (TLUnit* sub : SubUnits)
    {
        auto* gun = dynamic_cast<TLCannonUnit*>(sub);
        // Only cannons mounted directly on this ship count; a gun whose parent is another unit is
        // passed over.
        if (gun == nullptr || sub->Parent != this || !sub->isCannon())
            continue;
        const float range = gun->getFireRange();
        const TLUnitTemplateInfo* info = gun->getTemplateParams();
        const bool thrower = info != nullptr && info->BombThrowSpeed > 0.0f;
        if (thrower || gun->canLaunchAmmo())
        {
            ranges.longRange = std::max(ranges.longRange, range);
            // A gun that can throw deep bombs may lengthen the long range but never shortens the
            // short one. A gun without template data counts for both.
            if (info == nullptr || !info->CanThrowDeepBomb)
                ranges.shortRange = std::min(ranges.shortRange, range);
        }
        if (isLightGun(*gun) && gun->canEngageAircraft())
            ranges.antiAir = std::max(ranges.antiAir, range);
    }
    if (SubUnits.empty())
        ranges.longRange = RANGE_SEPARATION;
    else
    {
        // The long range moves out and the anti-air range moves in, so the two shifts do not meet.
        // With all three at 5000, the long range becomes 5100, the short one stays and the
        // anti-air one becomes 4900.
        if (ranges.longRange == ranges.shortRange || ranges.longRange == ranges.antiAir)
            ranges.longRange += RANGE_SEPARATION;
        if (ranges.shortRange == ranges.antiAir)
            ranges.antiAir -= RANGE_SEPARATION;
    }
    return ranges;
}

void TLShip::showRangeCircle(RangeCircle which, float radius, const Ogre::ColourValue& colour)
{
    std::unique_ptr<TLMinimapRangeCircle>& circle = mRangeCircles[which];
    // A radius of zero or less means the ship has no such range, so its circle is destroyed and
    // not left at the old size.
    if (radius <= 0.0f)
    {
        circle.reset();
        return;
    }
    if (!circle)
    {
        // The colour is used only here, when the circle is made; later calls change just the
        // radius.
        if (radius < LONGEST_CIRCLE && mRangeNode != nullptr)
        {
            circle = std::make_unique<TLMinimapRangeCircle>(radius, colour);
            circle->attachTo(mRangeNode);
        }
        return;
    }
    circle->setRadius(radius);
}

void TLShip::destroyRangeCircles()
{
    for (std::unique_ptr<TLMinimapRangeCircle>& circle : mRangeCircles)
        circle.reset();
}
