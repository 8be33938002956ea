// What a unit shows of its orders: the lines towards where it goes and what
// it attacks, the aim lines and reload bars of its guns, and the marker over
// a point it bombs.  Looks only: nothing the battle reads comes from here, so
// every machine of a network game may draw them differently.

#include "TLUnit.h"

#include "LineBatch.h"
#include "QMIndicatorManager.h"
#include "TLCannonUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "WidePolyline.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
// These names must match the ones TLUnitManager gives its markers, because getLineBatch finds a
// batch by exact name and returns null for others.
const char* const SHIP_LINES = "DirectUnitArrow";
const char* const OTHER_LINES = "DirectSubUnitTargetArrow";

constexpr float ORDER_LINE_WIDTH = 1.0f;
constexpr float GUN_LINE_WIDTH = 1.5f;
// The lines carry no texture; the value only completes the band.
constexpr float LINE_TEXTURE_SCALE = 10.0f;
// Growth runs from 0 to 1, so a line needs 15 drawn frames to reach full length: 14 steps give
// 0.98 and the next is capped at 1.
constexpr float LINE_GROWTH_PER_FRAME = 0.07f;
// A line starts this far beyond the unit's bounding radius.
constexpr float LINE_START_GAP = 1.0f;

const Ogre::ColourValue OWN_MOVE(0.0f, 1.0f, 0.0f, 0.5f);
const Ogre::ColourValue OTHER_MOVE(0.0f, 0.0f, 1.0f, 0.5f);
const Ogre::ColourValue OWN_ATTACK(1.0f, 0.0f, 0.0f, 0.5f);
const Ogre::ColourValue OTHER_ATTACK(1.0f, 0.3f, 0.3f, 0.5f);
const Ogre::ColourValue AIM_AT_POINT(0.7578125f, 1.0f, 0.5546875f, 1.0f);
const Ogre::ColourValue AIM_AT_AIRCRAFT(1.0f, 0.922f, 0.0390625f, 1.0f);
const Ogre::ColourValue AIM_AT_OTHER(1.0f, 0.78515625f, 0.55859375f, 1.0f);
const Ogre::ColourValue RELOAD_BACKGROUND(1.0f, 0.0f, 0.0f, 1.0f);
const Ogre::ColourValue RELOAD_PROGRESS(0.0f, 1.0f, 0.0f, 1.0f);

constexpr float RELOAD_BAR_LENGTH = 10.0f;
const Ogre::Vector3 RELOAD_BACKGROUND_LIFT(0.0f, 0.2f, 0.0f);
const Ogre::Vector3 RELOAD_PROGRESS_LIFT(0.0f, 0.3f, 0.0f);
// Where a gun without barrels fires from, ahead of its launch point.
const Ogre::Vector3 MUZZLE_AHEAD(15.0f, 0.0f, 0.0f);

const char* const BOMB_INDICATOR = "GUI/Indicator/Bomb";
constexpr float BOMB_INDICATOR_AMPLITUDE = 5.0f;
constexpr float BOMB_INDICATOR_TURN = 0.12f;

// Null without a manager or for an unknown name, so callers have to check before they use the
// batch.
LineBatch* lineBatch(const char* name)
{
    return theTLUnitManager != nullptr ? theTLUnitManager->getLineBatch(name) : nullptr;
}

// The batch is told before the line is destroyed, as it was handed a bare pointer in addLine.
// Without a batch the line is just freed.
template <typename Line>
void removeFrom(std::unique_ptr<Line>& line, LineBatch* batch)
{
    if (line && batch != nullptr)
        batch->removeLine(line.get());
    line.reset();
}

// Both ends start at the same point, so the line has no length until setEndPoints is called. The
// caller still has to add it to a batch.
std::unique_ptr<WideBatchLine> makeLine(float width, const Ogre::Vector3& at, const Ogre::ColourValue& colour)
{
    auto line = std::make_unique<WideBatchLine>(width, LINE_TEXTURE_SCALE, at, at, Ogre::Vector3::UNIT_Y);
    line->setColour(colour);
    return line;
}

// The normal that turns a band's face to the camera; up without a camera.
Ogre::Vector3 facingCamera()
{
    const TLUnitHost* host = TLUnitHost::get();
    const Ogre::Camera* camera = host != nullptr ? host->getMainCamera() : nullptr;
    return camera != nullptr ? -camera->getDerivedDirection().normalisedCopy() : Ogre::Vector3::UNIT_Y;
}

// Gives 0 just after a shot and 1 when ready. Bomb throwers use the bomb timer: with a maximum of
// 8 and 2 left, 1 - 2/8 gives 0.75. Guns that launch no ammo, or have no reload time, show 0 only
// in the frame they fire. The last branch is reached only with a maximum other than zero, so its
// division holds.
float gunReloadFraction(const TLCannonUnit& gun)
{
    const float reloadMax = gun.mTimeToReloadBombMax;
    float fraction = 0.0f;
    if (reloadMax != 0.0f && (gun.mCanThrowBomb || gun.mCanThrowDeepBomb))
        fraction = 1.0f - float(gun.TimeToReloadBomb) / reloadMax;
    else if (!gun.canLaunchAmmo() || reloadMax == 0.0f)
        fraction = gun.mWasFireOnThisCadr ? 0.0f : 1.0f;
    else
        fraction = 1.0f - float(gun.TimeToReloadTorpedo) / reloadMax;
    return std::clamp(fraction, 0.0f, 1.0f);
}

Ogre::Vector3 gunMuzzle(TLCannonUnit& gun)
{
    const Ogre::Vector3& position = gun.getPosition();
    const Ogre::Quaternion& orientation = gun.getOrientation();
    const std::vector<TLCannonUnit*>& barrels = gun.getGunBarrels();
    if (barrels.empty())
        return position + orientation * gun.getLaunchPoint() + orientation * MUZZLE_AHEAD;
    // One or two barrels use the first, more use the middle one: index 1 of three, index 2 of
    // four. A null barrel falls through to the gun's own launch point.
    TLCannonUnit* middle = barrels.size() > 2 ? barrels[barrels.size() / 2] : barrels.front();
    if (middle != nullptr)
        return middle->getPosition() + middle->getOrientation() * middle->getLaunchPoint();
    return position + orientation * gun.getLaunchPoint();
}

// The gun's aim point and the colour of its line; false while it aims at
// nothing.
bool gunAim(const TLCannonUnit& gun, Ogre::Vector3& aim, Ogre::ColourValue& colour)
{
    // A point to attack takes precedence over a target unit, so a gun that has both draws its line
    // to the point.
    if (gun.getAttackPoint(aim))
    {
        colour = AIM_AT_POINT;
        return true;
    }
    const TLUnit* target = gun.Target.get();
    if (target == nullptr)
        return false;
    aim = target->getPosition();
    colour = (target->Flags & TLUnit::UF_IS_PLANE) != 0 ? AIM_AT_AIRCRAFT : AIM_AT_OTHER;
    return true;
}

// Asks for the same two things as gunAim, a target or an attack point, so a gun that passes here
// gets an aim there.
bool isAimingGun(const TLUnit* unit)
{
    Ogre::Vector3 point;
    return unit != nullptr && unit->isCannon() && (unit->Target.get() != nullptr || unit->getAttackPoint(point));
}
}

// Without a host the local player is taken to be number 0.
bool TLUnit::isSelectedLocally() const
{
    const TLUnitHost* host = TLUnitHost::get();
    return isSelected(host != nullptr ? host->getMyPlayerNum() : 0);
}

// Every unit asks for its lines to go in every frame: the batch is looked
// up only for a line that exists.
void TLUnit::removeMoveLine()
{
    // The choice by isShip() has to agree with the one in createTargetLines, or the line would be
    // taken out of a batch it was never added to.
    if (MoveLine)
        removeFrom(MoveLine, lineBatch(isShip() ? SHIP_LINES : OTHER_LINES));
}

void TLUnit::removeAttackLine()
{
    if (AttackLine)
        removeFrom(AttackLine, lineBatch(isShip() ? SHIP_LINES : OTHER_LINES));
}

// Lines of other players' units appear only while the host's debug control of units is on.
bool TLUnit::areOrderLinesShown() const
{
    const TLUnitHost* host = TLUnitHost::get();
    return isMine() || (host != nullptr && host->getDebugControlUnits());
}

// Works out a move point and an attack point, drops the lines that lost theirs, then creates and
// draws the rest. A zero vector means "no such order" throughout, so a real target exactly at the
// origin gets no line.
void TLUnit::updateTargetLines()
{
    if (!isShip() && (Flags & UF_IS_PLANE) == 0)
        return;
    Ogre::Vector3 move = getTargetPosition();
    Ogre::Vector3 attack = Ogre::Vector3::ZERO;
    // The attacked unit comes first. A plain Target counts only for ships that are not ground
    // units; planes get no attack line from it.
    if (const TLUnit* attacked = getAttackedUnit())
        attack = attacked->getPosition();
    else if (isShip() && !isGround() && Target != nullptr)
        attack = Target->getPosition();
    if (isLanding())
    {
        removeMoveLine();
        removeAttackLine();
        return;
    }
    // Clearing both points lets the steps below treat the unit as one without orders.
    if (FoolCannotMove)
        move = attack = Ogre::Vector3::ZERO;
    if (move == Ogre::Vector3::ZERO)
    {
        if (hasProtectedUnit())
        {
            // Asked without forgetting: drawing runs on one machine only,
            // and whom a unit protects is the battle's state on all.
            if (const TLUnit* guarded = findValidProtectedUnit())
                move = guarded->getPosition();
        }
        else if (MoveLine)
        {
            // An attack line that stays keeps its old points for this frame. With MoveLine gone,
            // the next call gets past this branch and draws it again.
            removeMoveLine();
            if (attack == Ogre::Vector3::ZERO)
                removeAttackLine();
            return;
        }
    }
    // The attack has ended but its line is still there. If there is no move either, nothing is
    // left to draw.
    if (AttackLine && attack == Ogre::Vector3::ZERO)
    {
        removeAttackLine();
        if (move == Ogre::Vector3::ZERO)
            return;
    }
    const bool shown = areOrderLinesShown();
    createTargetLines(move, attack, shown);
    // The move line is drawn first because its result tells drawAttackLine whether the shared
    // growth has already advanced in this frame.
    const bool moveDrawn = drawMoveLine(move, shown);
    drawAttackLine(attack, shown, moveDrawn);
}

// Makes only lines that are absent and have a point to go to. While the lines are hidden it makes
// none, and the draw methods then remove those that exist.
void TLUnit::createTargetLines(const Ogre::Vector3& move, const Ogre::Vector3& attack, bool shown)
{
    LineBatch* batch = lineBatch(isShip() ? SHIP_LINES : OTHER_LINES);
    if (batch == nullptr || !shown)
        return;
    const bool own = isMine();
    const Ogre::Vector3& position = getPosition();
    if (!MoveLine && move != Ogre::Vector3::ZERO)
    {
        // The second point only gives the polyline some length; drawMoveLine replaces both points
        // later in the same update.
        const std::vector<Ogre::Vector3> points{position, position + Ogre::Vector3::UNIT_X};
        MoveLine = std::make_unique<WidePolyline>(ORDER_LINE_WIDTH, LINE_TEXTURE_SCALE, points, Ogre::Vector3::UNIT_Y);
        MoveLine->setColour(own ? OWN_MOVE : OTHER_MOVE);
        batch->addLine(MoveLine.get(), true);
        // Both order lines share LineGrowth, so a new line of either kind makes the other grow
        // again from the start as well.
        LineGrowth = 0.0f;
    }
    if (!AttackLine && attack != Ogre::Vector3::ZERO)
    {
        AttackLine = makeLine(ORDER_LINE_WIDTH, position, own ? OWN_ATTACK : OTHER_ATTACK);
        batch->addLine(AttackLine.get(), true);
        LineGrowth = 0.0f;
    }
}

// With a bounding radius of 20 and a target 100 away, the line starts 21 from the unit's centre.
// The remaining way is 79, so at a growth of 0.5 it ends 60.5 from the centre.
Ogre::Vector3 TLUnit::orderLineStart(const Ogre::Vector3& towards) const
{
    const Ogre::Vector3& position = getPosition();
    return position + (towards - position).normalisedCopy() * (BoundingRadius + LINE_START_GAP);
}

bool TLUnit::drawMoveLine(const Ogre::Vector3& move, bool shown)
{
    if (!MoveLine)
        return false;
    if (!shown)
    {
        LinesShown = false;
        removeMoveLine();
        return false;
    }
    const Ogre::Vector3 start = orderLineStart(move);
    const Ogre::Vector3 way = move - start;
    std::vector<Ogre::Vector3> points;
    // Ships at sea follow their route as far as it has grown. Other units, and ships for which
    // getRouteSection returns false, get a straight line.
    if (!(isShip() && !isGround() && getRouteSection(points, LineGrowth)))
        points = {start, start + way.normalisedCopy() * (way.length() * LineGrowth)};
    MoveLine->setNormal(facingCamera());
    MoveLine->setPoints(points);
    // Advanced after drawing, so a new line is drawn with no length in its first frame.
    LineGrowth = std::min(1.0f, LineGrowth + LINE_GROWTH_PER_FRAME);
    return true;
}

void TLUnit::drawAttackLine(const Ogre::Vector3& attack, bool shown, bool moveDrawn)
{
    if (!AttackLine)
        return;
    if (!shown)
    {
        LinesShown = false;
        removeAttackLine();
        return;
    }
    const Ogre::Vector3 start = orderLineStart(attack);
    const Ogre::Vector3 way = attack - start;
    AttackLine->setNormal(facingCamera());
    AttackLine->setEndPoints(start, start + way.normalisedCopy() * (way.length() * LineGrowth));
    // Advances only when the move line did not. Otherwise two lines would add 0.14 a frame and
    // grow twice as fast as one.
    if (!moveDrawn)
        LineGrowth = std::min(1.0f, LineGrowth + LINE_GROWTH_PER_FRAME);
}

// Matches GunLines with the guns that aim now: records of other guns go, new guns get an empty
// record, and each record is then drawn. A unit that is not selected loses all its gun lines.
void TLUnit::updateGunLines()
{
    if (!isSelectedLocally())
    {
        clearGunLines();
        return;
    }
    // Gun lines always use this batch, even on a ship, whose order lines go into the other one.
    // clearGunLines relies on that.
    LineBatch* batch = lineBatch(OTHER_LINES);
    if (batch == nullptr)
        return;
    std::vector<TLUnit*> aiming;
    for (TLUnit* sub : SubUnits)
        if (isAimingGun(sub))
            aiming.push_back(sub);
    // Compares addresses only and never follows record.gun, so a record may outlast its gun until
    // this pass drops it.
    const auto gone = [&](const GunLineRecord& record) {
        return std::find(aiming.begin(), aiming.end(), record.gun) == aiming.end();
    };
    // The lines leave the batch before the erase below destroys their records. The test reads only
    // the gun's address, so both passes pick the same records.
    for (GunLineRecord& record : GunLines)
        if (gone(record))
            removeGunLineRecord(record, batch);
    GunLines.erase(std::remove_if(GunLines.begin(), GunLines.end(), gone), GunLines.end());
    for (TLUnit* gun : aiming)
    {
        const auto has = [gun](const GunLineRecord& record) { return record.gun == gun; };
        if (std::none_of(GunLines.begin(), GunLines.end(), has))
            GunLines.push_back(GunLineRecord{gun, nullptr, nullptr, nullptr});
    }
    for (GunLineRecord& record : GunLines)
        drawGunLines(record, *batch);
}

void TLUnit::removeGunLineRecord(GunLineRecord& record, LineBatch* batch)
{
    removeFrom(record.aim, batch);
    removeFrom(record.reloadBackground, batch);
    removeFrom(record.reloadProgress, batch);
}

// Creates a record's three lines on first use and moves them on later calls. A sub-unit that is no
// TLCannonUnit keeps an empty record.
void TLUnit::drawGunLines(GunLineRecord& record, LineBatch& batch)
{
    auto* gun = dynamic_cast<TLCannonUnit*>(record.gun);
    if (gun == nullptr)
        return;
    const Ogre::Vector3& at = gun->getPosition();
    const auto make = [&](std::unique_ptr<WideBatchLine>& line, const Ogre::ColourValue& colour) {
        if (line)
            return;
        line = makeLine(GUN_LINE_WIDTH, at, colour);
        batch.addLine(line.get(), true);
    };
    make(record.aim, AIM_AT_OTHER);
    make(record.reloadBackground, RELOAD_BACKGROUND);
    make(record.reloadProgress, RELOAD_PROGRESS);
    const float fraction = gunReloadFraction(*gun);
    const Ogre::Vector3 muzzle = gunMuzzle(*gun);
    Ogre::Vector3 aim = Ogre::Vector3::ZERO;
    Ogre::ColourValue colour = AIM_AT_OTHER;
    // The result is not needed, as updateGunLines kept only guns for which isAimingGun found a
    // target or a point.
    gunAim(*gun, aim, colour);
    record.aim->setColour(colour);
    record.aim->setEndPoints(muzzle, aim);
    // The bar runs from the muzzle towards the aim point. At a fraction of 0.75 the green part
    // covers 7.5 of the 10 units of red.
    const Ogre::Vector3 bar = (aim - muzzle).normalisedCopy() * RELOAD_BAR_LENGTH;
    // Red is lifted by 0.2 and green by 0.3, which keeps the two bars and the aim line from lying
    // in one place.
    record.reloadBackground->setEndPoints(muzzle + RELOAD_BACKGROUND_LIFT, muzzle + bar + RELOAD_BACKGROUND_LIFT);
    record.reloadProgress->setEndPoints(muzzle + RELOAD_PROGRESS_LIFT, muzzle + bar * fraction + RELOAD_PROGRESS_LIFT);
}

void TLUnit::clearGunLines()
{
    // Units that are not selected come here on each update, so the batch is looked up only when
    // there are records.
    if (GunLines.empty())
        return;
    LineBatch* batch = lineBatch(OTHER_LINES);
    for (GunLineRecord& record : GunLines)
        removeGunLineRecord(record, batch);
    GunLines.clear();
}

// Removing the old marker first keeps a unit to one at a time. A zero PointAttack means no point,
// so the call then only removes.
void TLUnit::showAttackPointIndicator()
{
    removeAttackPointIndicator();
    if (PointAttack == Ogre::Vector3::ZERO)
        return;
    const TLUnitHost* host = TLUnitHost::get();
    if (QMIndicatorManager* indicators = host != nullptr ? host->getIndicatorManager() : nullptr)
        AttackIndicatorName = indicators->createIndicator(PointAttack, BOMB_INDICATOR, BOMB_INDICATOR_AMPLITUDE,
                                                          BOMB_INDICATOR_TURN, 0.0f, std::string());
}

void TLUnit::removeAttackPointIndicator()
{
    if (AttackIndicatorName.empty())
        return;
    const TLUnitHost* host = TLUnitHost::get();
    if (QMIndicatorManager* indicators = host != nullptr ? host->getIndicatorManager() : nullptr)
        indicators->removeIndicator(AttackIndicatorName);
    // The name is forgotten even when no indicator manager was there to ask, so later calls do
    // nothing.
    AttackIndicatorName.clear();
}

// The swap leaves IndicatorName empty, so the caller alone now holds the name and a second call
// returns an empty string.
std::string TLUnit::takeIndicatorName()
{
    std::string name;
    name.swap(IndicatorName);
    return name;
}
