// A gun's thrown rounds: the launcher's visible next round, the launch
// point and its effect, and the aim of each round the gun releases.  Every
// draw of a throw comes from the synchronised stream in a fixed order per
// kind of round, so that every machine throws the same shell.

#include "ConfigValues.h"
#include "Geometry.h"
#include "Log.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "TLCannonUnit.h"
#include "TLMissileUnit.h"
#include "TLRepeatedLog.h"
#include "TLTorpedoUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "TreeValues.h"

#include <OgreSceneNode.h>
#include <OgreStringConverter.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace
{
// The launch point of a gun without ports; not zero, so that it is cached.
const Ogre::Vector3 NO_PORT_LAUNCH_POINT(0.01f, 0.0f, 0.0f);
// A speed the flight time is taken from when the round's own is unusable.
constexpr float FALLBACK_THROW_SPEED = 800.0f;
// Half of g: the drop of a round over its flight time.
constexpr float HALF_GRAVITY = 4.905f;
// A moving ship is led by its speed over this many steps.
constexpr float LEAD_STEPS = 33.0f * 1.5f;
// Thrown rounds never see the fall controller's early drag and miss.
constexpr std::int32_t THROWN_LIFETIME = 10000;

// Holds the configured speed factor between throws. An empty value means it has not been read yet,
// and forgetSpeedMultiplierOption returns it to that state.
std::optional<float>& speedMultiplierOption()
{
    static std::optional<float> value;
    return value;
}

// Reads the setting on first use and answers from the kept value afterwards, so a change in the
// configuration has no effect until the option is forgotten. Without a host the default of 0.5 is
// kept in the same way.
float cannonBombSpeedMultiplier()
{
    std::optional<float>& value = speedMultiplierOption();
    if (!value)
    {
        const TLUnitHost* host = TLUnitHost::get();
        const AttributeRef stored =
            host != nullptr ? host->getConfigValue("TLevel.CannonBombSpeedMultiplierKoef") : AttributeRef();
        value = static_cast<float>(getFloatValue(stored, 0.5));
    }
    return *value;
}

// What a tube's torpedo runs when its ammunition entry leaves it open.
constexpr float TUBE_TORPEDO_SPEED = 50.0f;
constexpr float TUBE_TORPEDO_RANGE = 2.0f;

bool isTorpedoRound(const TLUnit& round) { return (round.Flags & TLUnit::UF_TORPEDO) != 0; }
bool isDepthCharge(const TLUnit& round) { return (round.Flags & TLUnit::UF_DEPTH_CHARGE) != 0; }

// The crew's quality: 2 for the best, 0 for none.
float crewQuality(const TLUnit& unit) { return unit.ProfessionalismPercent * unit.Mood; }

std::string vectorText(const Ogre::Vector3& v) { return Ogre::StringConverter::toString(v); }
}

void TLCannonUnit::forgetSpeedMultiplierOption() { speedMultiplierOption().reset(); }

// The sources are tried in order of precision: the target itself, an ordered attack point, the
// place the parent is moving to, and last the gun's own position, so there is a point to aim at
// even without orders.
Ogre::Vector3 TLCannonUnit::getAimPoint() const
{
    if (Target != nullptr)
        return Target->getPosition();
    Ogre::Vector3 attack;
    if (getAttackPoint(attack))
        return attack;
    if (Parent != nullptr)
        return Parent->getMovePosition();
    return getPosition();
}

// The loaded round is held by name and looked up on each call instead of through a kept pointer.
// The result can be null, and callers have to test it.
TLUnit* TLCannonUnit::getDropUnit() const
{
    if (mDropUnitName.empty() || theTLUnitManager == nullptr)
        return nullptr;
    return theTLUnitManager->getUnit(mDropUnitName).get();
}

void TLCannonUnit::createDropUnit()
{
    const TLUnitTemplateInfo* info = getTemplateParams();
    if (info == nullptr || !info->WithVisibleDropUnit)
        return;
    // Both conditions are needed: the name shows that a round was already asked for, and the
    // attempt flag stops a failed request from being repeated on each call. dropEmptyStoreRound
    // resets both to allow a new request.
    if (mDropUnitName.empty() && !mAttemptLoadDrop)
        requestDropUnit();
    TLUnit* drop = getDropUnit();
    if (drop == nullptr || drop->getSceneNode() == nullptr)
        return;
    placeDropUnit(*drop);
    revealDropUnit(*drop);
}

void TLCannonUnit::placeDropUnit(TLUnit& drop)
{
    Ogre::SceneNode* node = getSceneNode();
    // The launch point is in the gun's own space, so it is turned by the gun's world orientation
    // before the gun's world position is added.
    drop.getSceneNode()->setPosition(node->_getDerivedPosition() + node->_getDerivedOrientation() * getLaunchPoint());
    drop.getSceneNode()->setOrientation(getLaunchOrientation());
}

// Keeps the loaded round on a gun whose carrier moves, and shows it to the same players as the
// carrier. It asks for no new round and does not advance the countdown to its appearance.
void TLCannonUnit::carryDropUnit()
{
    TLUnit* drop = getDropUnit();
    if (drop == nullptr || drop->getSceneNode() == nullptr)
        return;
    // The carrier may have moved in this step, after the gun's node last
    // took its place from it.
    getSceneNode()->_update(true, true);
    placeDropUnit(*drop);
    const TLUnit* top = getTopParent();
    if (top == nullptr)
        return;
    // The round is a unit of its own with its own visibility, so the top parent's state is copied
    // for each player; otherwise a round could be seen on a hidden carrier, or be missing from a
    // visible one.
    for (std::int32_t player = 0; player < static_cast<std::int32_t>(VISIBILITY_ENTRIES); ++player)
        drop->setVisibleForPlayer(player, top->isVisibleForPlayer(player));
}

TLCannonUnit::~TLCannonUnit()
{
    giveLoadedRoundBack();
}

void TLCannonUnit::onLeftBattle()
{
    // Now, while the name is still its own round's: the gun itself may live
    // on past a load that gives the name to a round of the loaded battle.
    giveLoadedRoundBack();
    if (theTLUnitManager != nullptr && !mDropUnitName.empty())
        theTLUnitManager->remove(mDropUnitName);
}

void TLCannonUnit::giveLoadedRoundBack() const
{
    TLUnitHost* host = TLUnitHost::get();
    const TLUnit* drop = getDropUnit();
    if (drop != nullptr && drop->GlobalVisible && host != nullptr && host->isBaseBattle())
        host->takeBaseAmmo(mTypeAmmo, -1);
}

// A true result also guarantees that the host exists. requestStoredRound and revealDropUnit rely
// on this and use the host without testing it, so the null test must stay here.
bool TLCannonUnit::firesFromBaseStore() const
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || !host->isBaseBattle() || Parent == nullptr)
        return false;
    const TLUnit* top = getTopParent();
    return top != nullptr && top->isGround();
}

bool TLCannonUnit::requestStoredRound()
{
    TLUnitHost* host = TLUnitHost::get();
    std::vector<std::int32_t> stocked;
    // Collects the indices of the ammunition types in stock, not the types themselves, because
    // mCurrentAmmo has to remain an index into mAmmos.
    for (std::size_t i = 0; i < mAmmos.size(); ++i)
        if (host->getBaseAmmoAmount(mAmmos[i]) > 0)
            stocked.push_back(static_cast<std::int32_t>(i));
    if (stocked.empty())
        return false;
    const auto count = static_cast<float>(stocked.size());
    // Cutting off the fraction gives each stocked type a nearly equal chance: with three types the
    // draw lies between 0.001 and 2.999 and yields 0, 1 or 2. The min on the next line keeps the
    // index inside the list whatever the draw returns.
    const auto pick = static_cast<std::size_t>(OgreExt::Math::RangeRandom(0.001f, count - 0.001f));
    mCurrentAmmo = stocked[std::min(pick, stocked.size() - 1)];
    mTypeAmmo = mAmmos[mCurrentAmmo];
    host->createUnit(mTypeAmmo, mDropUnitName, getLaunchPoint(), std::string());
    host->takeBaseAmmo(mTypeAmmo, 1);
    if (TLUnit* drop = getDropUnit())
        prepareDropUnit(*drop);
    return true;
}

void TLCannonUnit::requestDropUnit()
{
    // The attempt is marked before anything can fail, so a gun with no usable ammunition does not
    // try again on every call of createDropUnit.
    mAttemptLoadDrop = true;
    // The name must be set before the unit is created, since the round is made under it and
    // getDropUnit finds it by nothing else.
    mDropUnitName = "DropUnit_" + QMCC::makeUniqueName(QMCC::NEXT_NAME);
    if (firesFromBaseStore())
    {
        requestStoredRound();
        return;
    }
    mCurrentAmmo = chooseStoredAmmo();
    // chooseStoredAmmo may return the current index unchanged, even a negative one or one past the
    // list, so this test has to come before mAmmos is indexed.
    if (mCurrentAmmo < 0 || static_cast<std::size_t>(mCurrentAmmo) >= mAmmos.size())
    {
        TLRepeatedLog::warning("TLCannonUnit::createDropUnit", TemplateName,
                               "Cannot create missile because mAmmos.size () <= mCurrentAmmo");
        return;
    }
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return;
    host->createUnit(mAmmos[mCurrentAmmo], mDropUnitName, getLaunchPoint(), std::string());
    mTypeAmmo = mAmmos[mCurrentAmmo];
    if (TLUnit* drop = getDropUnit())
        prepareDropUnit(*drop);
}

// Looks for the first type the top unit's strategic record has in stock, beginning with the
// current one so that a gun keeps its type while it lasts. If there is no record, or nothing in it
// matches, the current index is returned as it is.
std::int32_t TLCannonUnit::chooseStoredAmmo() const
{
    const TLUnit* root = Parent != nullptr ? getTopParent() : this;
    const ObjectAttributeRef& record = root->StrategicRecord;
    const ObjectAttributeRef stock = record ? getChildObject(record, "AmmoTemplate", false) : ObjectAttributeRef();
    const auto count = static_cast<std::int32_t>(mAmmos.size());
    if (!stock || count == 0 || mCurrentAmmo < 0)
        return mCurrentAmmo;
    for (std::int32_t step = 0; step < count; ++step)
    {
        // The search wraps round the list: with three types and a current index of 2 it tries 2, 0
        // and 1. The remainder also brings an index beyond the list back into range.
        const std::int32_t index = (mCurrentAmmo + step) % count;
        if (stock->getChild(mAmmos[index]))
            return index;
    }
    return mCurrentAmmo;
}

void TLCannonUnit::prepareDropUnit(TLUnit& drop)
{
    // The loaded round is only shown: it neither acts nor can be picked.
    if (theTLUnitManager != nullptr)
        theTLUnitManager->removeActiveUnit(&drop);
    drop.resetFlags(UF_SELECTABLE);
    drop.setFlags(UF_INACTIVE);
    drop.loadClassParams();
    drop.detachAllComponentEffects();
    // Missiles need their aim prepared while they are still on the launcher; other kinds of round
    // skip this.
    if (auto* missile = dynamic_cast<TLMissileUnit*>(&drop))
        missile->prepareAim();
}

// Runs on each call of createDropUnit and counts the hidden time down by one. A count of 3 keeps
// the round hidden for two calls and shows it on the third, 0 shows it at once, and a negative
// count never reaches zero, so the round stays hidden.
void TLCannonUnit::revealDropUnit(TLUnit& drop)
{
    // A round already visible leaves here, so the countdown and the store step below are not run
    // for it again.
    if (drop.GlobalVisible)
        return;
    if (mDropUnitUnvisible > 0)
        --mDropUnitUnvisible;
    if (mDropUnitUnvisible != 0)
        return;
    drop.setVisible(true);
    if (!firesFromBaseStore())
        return;
    TLUnitHost* host = TLUnitHost::get();
    if (host->getBaseAmmoAmount(mTypeAmmo) > 0)
        host->takeBaseAmmo(mTypeAmmo, 1);
    else
        dropEmptyStoreRound(drop);
}

// Hides the round and marks it for removal, then clears the name and the attempt flag together.
// createDropUnit tests both, so leaving either one set would keep the gun from ever asking for
// another round.
void TLCannonUnit::dropEmptyStoreRound(TLUnit& drop)
{
    drop.setVisible(false);
    drop.setFlags(UF_REMOVE);
    mAttemptLoadDrop = false;
    mDropUnitName.clear();
    mTypeAmmo.clear();
}

// Finds the point once and keeps it, with zero meaning not found yet. The first port of the first
// barrel is preferred, then the gun's own first port. mLaunchOrientation is filled in the same
// pass and is valid only after this call.
Ogre::Vector3 TLCannonUnit::getLaunchPoint()
{
    if (mLaunchPoint != Ogre::Vector3::ZERO)
        return mLaunchPoint;
    const TLCannonUnit* source = this;
    const std::vector<TLCannonUnit*>& barrels = getGunBarrels();
    if (!barrels.empty() && !barrels.front()->mEPortPositions.empty())
        source = barrels.front();
    if (source->mEPortPositions.empty())
    {
        mLaunchPoint = NO_PORT_LAUNCH_POINT;
        mLaunchOrientation = Ogre::Quaternion::IDENTITY;
        return mLaunchPoint;
    }
    mLaunchPoint = source->mEPortPositions.front();
    // Takes for granted that a gun with port positions has a rotation for the first of them as
    // well.
    mLaunchOrientation = eulerDegreesToQuaternion(source->mEPortRotations.front());
    return mLaunchPoint;
}

Ogre::Quaternion TLCannonUnit::getLaunchOrientation()
{
    // Called for its side effect: it fills mLaunchOrientation, which would otherwise still be
    // unset on a gun whose launch point was never asked for.
    getLaunchPoint();
    return getWeaponNode()->_getDerivedOrientation() * mLaunchOrientation;
}

std::string TLCannonUnit::launchEffectName(const TLUnit& round, const TLUnitTemplateInfo* info) const
{
    // A missile leaves without a flash, unless it rises straight from the
    // ground, which its blast throws up.
    if (const auto* missile = dynamic_cast<const TLMissileUnit*>(getDropUnit()))
        return missile->IsVertical ? "Ground" : std::string();
    // Torpedoes and depth charges share one effect. The others go by the template's EffectSize: 0
    // or less, or no template, gives the small one, 1 the medium and anything above the big one.
    if ((round.Flags & (UF_TORPEDO | UF_DEPTH_CHARGE)) != 0)
        return "TorpedoThrow";
    const std::int32_t size = info != nullptr ? info->EffectSize : 0;
    if (size <= 0)
        return "BombThrow";
    return size == 1 ? "BombThrowMed" : "BombThrowBig";
}

Ogre::Vector3 TLCannonUnit::addDropUnitSpecialEffect(TLUnit* round)
{
    if (round == nullptr)
        return Ogre::Vector3::ZERO;
    const Ogre::Vector3 launchPoint = getLaunchPoint();
    const TLUnitTemplateInfo* info = getTemplateParams();
    TLUnitHost* host = TLUnitHost::get();
    if (launchPoint == Ogre::Vector3::ZERO)
        TLRepeatedLog::warning("TLCannonUnit::addDropUnitSpecialEffect", TemplateName,
                               "Cannot find eport for cannon '" + TemplateName + "'!");
    else if (host != nullptr)
    {
        // Made on the gun's node, so that the flash follows the turret's turn.
        const std::string effect = launchEffectName(*round, info);
        if (!effect.empty())
            host->createExplosion(effect, launchPoint, 1.0f, std::string(), -1, 0.0f, getSceneNode());
    }
    if (info != nullptr && !info->GunSound.empty() && host != nullptr)
        host->playSound3D(info->GunSound + "SINGLE", getPosition(), false, getGunSoundVolume(TemplateName));
    // The effect above takes the launch point in the gun's space because it hangs on the gun's
    // node, while the caller gets the same point in world space.
    Ogre::SceneNode* node = getSceneNode();
    return node->_getDerivedPosition() + node->_getDerivedOrientation() * launchPoint;
}

// Gives a released round its velocity and orientation. The aim and speed are settled first by
// startThrow, then setErrorBasis supplies what the scatter depends on, and only then can
// aimBallistic bend the path. A missile leaves early and takes none of these steps.
void TLCannonUnit::letsCannonThrowThisBomb(TLUnit* round, const Ogre::Vector3& point)
{
    if (round == nullptr)
        return;
    Ogre::Vector3 aim = point;
    const bool flak = (round->Flags & UF_DROPPED_ROUND) != 0 && mCanFireToAirAndThrowBomb && Target != nullptr
                      && (Target->Flags & UF_IS_PLANE) != 0;
    // A flak round that cannot be aimed ends the throw here, before countRepeatedFire, so it does
    // not count as practice on the target.
    if (flak && !aimFlak(*round, aim))
        return;
    countRepeatedFire();
    if ((round->Flags & UF_MISSILE) != 0)
    {
        round->setUnitWhoThrowBomb(this);
        if (auto* missile = dynamic_cast<TLMissileUnit*>(round))
            missile->initFlight(true);
        return;
    }
    Throw shot = startThrow(*round, aim);
    setErrorBasis(shot);
    if (Parent != nullptr)
        round->setUnitWhoThrowBomb(getTopParent());
    if (shot.speed < 1.0f)
        logError("TLCannonUnit::letsCannonThrowThisBomb",
                 "Speed for " + round->TemplateName + " is too low !!!");
    // An unusable speed is replaced only in this velocity, from which aimBallistic takes the
    // flight time; shot.speed itself keeps its value.
    shot.velocity = shot.turn * Ogre::Vector3(shot.speed <= 1.0f ? FALLBACK_THROW_SPEED : shot.speed, 0.0f, 0.0f);
    // Other kinds of round, and one pointing straight up or down, keep the straight velocity along
    // the gun.
    if ((round->Flags & UF_DROPPED_ROUND) != 0 && (shot.velocity.x != 0.0f || shot.velocity.z != 0.0f))
        aimBallistic(*round, shot);
    round->Speed = shot.velocity;
    if (round->getSceneNode() != nullptr)
        round->getSceneNode()->setOrientation(shot.turn);
    // The line is only formatted for a network log that is being written.
    TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->isNetworkLogging())
        host->logUnitNetInfo(round, vectorText(shot.velocity) + " TLCannonUnit::letsCannonThrowThisBomb");
}

// The first throw at a new target only resets the count, and each later one adds to it. With a
// crew quality of 1 and a calibre of 200 the step is 2 + 1 + 1 = 4; with no quality and a light
// gun it is 1. Throws without a target count as repeats of one another.
void TLCannonUnit::countRepeatedFire()
{
    if (Target != ShootTarget)
    {
        ShootTarget = Target;
        ShootToOneTargetTimes = 0;
        return;
    }
    // Good crews and heavy guns find the range sooner.
    const float heavy = mCaliber > 150.0f ? mCaliber * 0.005f : 0.0f;
    ShootToOneTargetTimes += static_cast<std::int32_t>(2.0f * crewQuality(*this) + 1.0f + heavy);
}

TLCannonUnit::Throw TLCannonUnit::startThrow(TLUnit& round, const Ogre::Vector3& point)
{
    round.LifetimeFramesCount = THROWN_LIFETIME;
    Throw shot;
    shot.start = round.getPosition();
    // A zero point means that the caller gave none, and the gun's own choice is used.
    shot.aim = point == Ogre::Vector3::ZERO ? getAimPoint() : point;
    if (point != Ogre::Vector3::ZERO && Target != nullptr && Target->isShip() && !Target->isGround()
        && Target->isMoving())
    {
        // A ship's getSpeed is its current speed times what its health and
        // crew allow.
        const Ogre::Vector3 heading = (Target->getOrientation() * Ogre::Vector3::UNIT_X).normalisedCopy();
        // The lead is only stored here; aimBallistic applies it with a random factor. A ship with
        // a speed of 0.5 gets a lead of 24.75 units along its heading.
        shot.lead = heading * Target->getSpeed() * LEAD_STEPS;
    }
    shot.turn = getDerivedOrientation();
    chooseThrowSpeed(round, shot);
    return shot;
}

void TLCannonUnit::chooseThrowSpeed(TLUnit& round, Throw& shot)
{
    if (isDepthCharge(round))
    {
        // A depth charge lands 10 to 100 units from the gun towards the aim, however far away that
        // aim was. Both heights are set to zero only after the direction has been taken from the
        // original points.
        const float reach = OgreExt::Math::RangeRandom(0.0f, 90.0f) + 10.0f;
        shot.aim = shot.start + (shot.aim - shot.start).normalisedCopy() * reach;
        shot.aim.y = 0.0f;
        shot.start.y = 0.0f;
        const TLUnitAmmo& from = *getAmmo();
        TLUnitAmmo& to = *round.getAmmo();
        to.AmmoWeight = from.AmmoWeight;
        to.OneWeight = from.OneWeight;
        to.WeightExplosive = from.WeightExplosive;
        return;
    }
    if (isTorpedoRound(round))
    {
        const TLUnitTemplateInfo* info = getTemplateParams();
        const TLUnitTemplateInfo& params = info != nullptr ? *info : TLUnitManager::getDefaultTemplateInfo();
        // The launch speed comes from the gun's template, while the torpedo's own run comes from
        // its ammunition entry, with the template's values used only when takeRunFromAmmo reports
        // failure.
        shot.speed = params.TorpedoThrowSpeed;
        if (auto* torpedo = dynamic_cast<TLTorpedoUnit*>(&round))
            if (!torpedo->takeRunFromAmmo(TUBE_TORPEDO_SPEED, TUBE_TORPEDO_RANGE))
                torpedo->setRun(params.TorpedoSpeed, params.TorpedoUnderWaterRange);
        return;
    }
    shot.speed = mStartSpeed;
    const float distance = shot.start.distance(shot.aim);
    // Within range the hit speed falls in a straight line with distance: starting at 800 with a
    // final speed of 400, half the range and a factor of 0.5 give 800 - 200 * 0.5 = 700. The test
    // for a range below 0.1 also keeps the division from meeting zero.
    if (distance > mFireRange || mFireRange < 0.1f)
        round.BombSpeedWhenHit = mFinalSpeed;
    else
        round.BombSpeedWhenHit =
            mStartSpeed - distance * (mStartSpeed - mFinalSpeed) / mFireRange * cannonBombSpeedMultiplier();
}

void TLCannonUnit::setErrorBasis(Throw& shot) const
{
    if (Target != nullptr)
    {
        shot.enemyDistance = Target->DistanceToFirstEnemy;
        shot.overGround = Target->isGround();
        return;
    }
    shot.enemyDistance = 5000.0f;
    const TLUnitHost* host = TLUnitHost::get();
    // Without a host the height of -1000 fails the test below, so the aim counts as not over
    // ground.
    const float ground = host != nullptr ? host->getTerrainHeight(shot.aim.x, shot.aim.z) : -1000.0f;
    // The aim is over ground when the terrain there is not below zero and the point lies within
    // one unit of it; a point 0.5 above terrain of height 12 qualifies, one high in the air does
    // not.
    shot.overGround = ground >= 0.0f && std::fabs(ground - shot.aim.y) < 1.0f;
}

// Scatters the aim, adds the lead, and then finds the upward speed that brings the round to that
// point. The draws for scatter, lead, flight time and ground must keep this order, or machines
// sharing the random stream would drift apart.
void TLCannonUnit::aimBallistic(const TLUnit& round, Throw& shot) const
{
    const float quality = crewQuality(*this);
    // A flak shell has its burst distance and flies exactly.
    float rangeError = round.LastBombDistanceToExplo > 0.0f ? 0.0f : 2.0f - quality;
    float timeError = rangeError;
    if (shot.enemyDistance > 0.0f)
    {
        // Distance from the enemy worsens both errors, range more than time: at 6000 the range
        // error doubles and the time error grows by 1.75.
        rangeError *= 1.0f + shot.enemyDistance / 6000.0f;
        timeError *= 1.0f + shot.enemyDistance * 0.000125f;
    }
    const std::int32_t repeats = ShootToOneTargetTimes;
    // Practice shrinks the error by 0.04 for each count after the first, so 11 gives 0.6, and from
    // 20 on it stays at 0.2.
    const float practice = repeats < 1 ? 1.0f : repeats >= 20 ? 0.2f : 1.0f - static_cast<float>(repeats - 1) * 0.04f;
    timeError *= practice;
    scatterAim(shot, shot.start.distance(shot.aim) * 0.125f * rangeError * practice);
    // The factor averages 1, which centres the throws on the predicted place. The draw is made
    // even when the lead is zero, so the number of draws does not depend on whether the target
    // moves.
    shot.aim += shot.lead * OgreExt::Math::RangeRandom(-1.0f, 3.0f);

    const Ogre::Vector3 path = shot.aim - shot.start;
    // Uses the velocity set by the caller, which has the replacement speed in it, so this must be
    // computed before the velocity is rebuilt below.
    const float time = path.length() / shot.velocity.length();
    const Ogre::Vector3 direction = path.normalisedCopy();
    // The shortest turn onto -X has no defined axis: the turn is kept.
    if (direction != Ogre::Vector3::NEGATIVE_UNIT_X)
        shot.turn = Ogre::Vector3::UNIT_X.getRotationTo(direction);
    shot.velocity = shot.turn * Ogre::Vector3(shot.speed, 0.0f, 0.0f);
    // An error in flight time makes the arc too high or too low: a time of 10 with an error of 1
    // gives 9.8 to 10.4, more often long than short.
    const float flight = time + OgreExt::Math::RangeRandom(-0.02f * time * timeError, 0.04f * time * timeError);
    if (flight != 0.0f)
    {
        // The round must climb the height difference plus what it falls on the way. For a level
        // target and a flight of 10 that is 490.5, an upward speed of 49.05. The floor of zero
        // means a round is never sent downwards, even at a target far below.
        const float rise = std::max(0.0f, shot.aim.y - shot.start.y + HALF_GRAVITY * flight * flight);
        shot.velocity.y = rise / flight;
    }
    if (shot.overGround)
        shot.velocity.y += OgreExt::Math::RangeRandom(0.0f, 2.0f);
}

// Moves the aim at random by an amount that grows with the spread. A large spread covers a square
// round the aim; a small one mostly shifts it by tenths. The number of draws depends on the
// branch, so the inputs must be equal on every machine.
void TLCannonUnit::scatterAim(Throw& shot, float spread) const
{
    if (spread > 150.0f)
    {
        // A spread of 400 moves the aim by up to 200 either way on each horizontal axis.
        shot.aim.x += OgreExt::Math::RangeRandom(-spread * 0.5f, spread * 0.5f);
        shot.aim.z += OgreExt::Math::RangeRandom(-spread * 0.5f, spread * 0.5f);
        if (std::fabs(shot.start.y - shot.aim.y) > 300.0f)
        {
            // The draw is made before the height is tested, so a refused change still uses up one
            // value of the stream.
            const float rise = OgreExt::Math::RangeRandom(-0.2f * spread, 0.2f * spread);
            // A shell at a high target is never sent into the sea.
            if (shot.aim.y + rise >= 50.0f)
                shot.aim.y += rise;
        }
        return;
    }
    // The direction is flattened so that an error along the line of fire leaves the height of the
    // aim alone.
    Ogre::Vector3 along(shot.aim.x - shot.start.x, 0.0f, shot.aim.z - shot.start.z);
    along.normalise();
    // One draw moves the aim nearer or farther, and the next two shift it on each axis; a spread
    // of 100 allows up to 10 units for each of the three.
    shot.aim += along * OgreExt::Math::RangeRandom(-0.1f * spread, 0.1f * spread);
    shot.aim.x += OgreExt::Math::RangeRandom(-0.1f * spread, 0.1f * spread);
    shot.aim.z += OgreExt::Math::RangeRandom(-0.1f * spread, 0.1f * spread);
}
