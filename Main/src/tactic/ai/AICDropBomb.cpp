/*
 * Flies on at every update and counts down to the next release. Two counters carry the rhythm, the
 * updates left until the next drop and the drops still to make. Both are saved as they stand, so a
 * loaded command keeps its place in the series. The command also ends when the flight step fails.
 */
#include "AICDropBomb.h"

#include "TLMissileUnit.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TreeValues.h"

int AICDropBomb::update()
{
    TLUnit* unit = getUnit();
    if (unit == nullptr || !flyOn())
        return FINISHED;
    // Releases when the counter stood at 1: with a delay of 30 the drops fall on updates 1, 31 and
    // 61.
    if (mFramesToDrop-- != 1)
        return RUNNING;
    TLUnitAmmo* ammo = unit->getAmmo();
    TLUnit* dropped = ammo->dropAmmo(ammo->CurrentAvailableBomb);
    // A missile goes for what its launcher attacks.
    if (auto* missile = dynamic_cast<TLMissileUnit*>(dropped))
    {
        missile->setUnitWhoThrowBomb(unit);
        missile->initFlight(true);
    }
    mFramesToDrop = mDropsDelay;
    // A quantity of 3 counts 3, 2, 1 and ends with the third release. A quantity of 0 goes on to
    // -1 and below without meeting 1, which leaves the end to the ammunition test.
    if (mQuantityToDrop-- == 1)
        return FINISHED;
    // Looked up after the drop, so using up the last round ends the command in the same update.
    const std::string& type = ammo->CurrentAvailableBomb;
    return type.empty() || ammo->getAmmoCount(type) == 0 ? FINISHED : RUNNING;
}

const std::string& AICDropBomb::getName() const
{
    static const std::string NAME = "AICDropBomb";
    return NAME;
}

bool AICDropBomb::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<IntegerAttribute>(node, "FramesToDrop", mFramesToDrop);
    writeChildValue<IntegerAttribute>(node, "QuantityToDrop", mQuantityToDrop);
    writeChildValue<IntegerAttribute>(node, "DropsDelay", mDropsDelay);
    writeChildValue<IntegerAttribute>(node, "Bombtorp", mBombtorp);
    return saveJustFlyPart(node);
}

bool AICDropBomb::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICDropBomb::load";
    mFramesToDrop = readChildValue<IntegerAttribute>(node, "FramesToDrop", 1, false, where);
    mQuantityToDrop = readChildValue<IntegerAttribute>(node, "QuantityToDrop", 0, false, where);
    mDropsDelay = readChildValue<IntegerAttribute>(node, "DropsDelay", 30, false, where);
    mBombtorp = readChildValue<IntegerAttribute>(node, "Bombtorp", 0, false, where);
    return true;
}
