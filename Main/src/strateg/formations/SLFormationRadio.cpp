/*
 * Decides whether a formation's radio gives it away. checkRadioInterception takes the formation's
 * best transmitter power in each of two bands and asks the other players' formations, then their
 * bases, whether they hear it. The first listener that does makes the formation detected for a
 * moment and ends the search. canHearRadio is the receiving side, comparing distance with power
 * over sensitivity.
 */
#include "SLFormation.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLStrategMap.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "ConfigValues.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float RADIO_EPSILON = std::numeric_limits<float>::epsilon();

SharedRef<SLUnit> findRadioUnit(std::int32_t id)
{
    return theSLUnitManager != nullptr ? theSLUnitManager->getUnit(id) : SharedRef<SLUnit>();
}

float radioValue(const SLUnit& unit, const char* name)
{
    return getFloatAttribute(unit.getModification(), name, 0.0f);
}

// The transmitter of a band: the power of the unit with the best power for
// its sensitivity.  A unit without sensitivity has no ratio at all.
void pickTransmitter(const SLUnit& unit, const char* power, const char* sensitivity, float& bestRatio,
                     float& bestPower)
{
    const float heard = radioValue(unit, sensitivity);
    if (heard <= RADIO_EPSILON)
        return;
    // The ratio picks the unit, but its power is what counts. Power 100 with sensitivity 2 gives
    // 50 and beats power 120 with sensitivity 4, which gives 30, so the band transmits at 100.
    const float ratio = radioValue(unit, power) / heard;
    if (ratio > bestRatio)
    {
        bestRatio = ratio;
        bestPower = radioValue(unit, power);
    }
}

// The bases of `listener` that another owner's transmission may reach.
bool basesHear(std::uint8_t listener, std::uint8_t sender, const Ogre::Vector2& position, float powerHF,
               float powerVHF)
{
    if (theSLBaseManager == nullptr)
        return false;
    for (const auto& [id, base] : theSLBaseManager->getBases())
        if (base->getPlayerId() == listener && base->getPlayerId() != sender
            && base->canHearRadio(position, powerHF, powerVHF))
            return true;
    return false;
}

bool isListening(const SLFormation& formation)
{
    // Only a formation without a parent, outside bases and battles and not destroyed, listens;
    // child formations are not asked on their own.
    return formation.getParentFormation() == -1 && formation.getBaseId() == -1
           && formation.getBattleId() == SLFormation::invalid_battle_id && !formation.isDestroyed();
}
}

void SLFormation::getRadioPowers(float& powerHF, float& powerVHF) const
{
    float ratioHF = 0.0f;
    float ratioVHF = 0.0f;
    // Both powers stay 0 when no unit has a usable ratio in that band.
    powerHF = 0.0f;
    powerVHF = 0.0f;
    for (std::int32_t id : mAllUnitsId)
        if (const SharedRef<SLUnit> unit = findRadioUnit(id))
        {
            pickTransmitter(*unit, "RadioPowerHF", "RadioSensitivityHF", ratioHF, powerHF);
            pickTransmitter(*unit, "RadioPowerVHF", "RadioSensitivityVHF", ratioVHF, powerVHF);
        }
}

SLFormation::RadioScale SLFormation::readRadioScale()
{
    RadioScale radio;
    radio.range =
        static_cast<float>(getFloatValue(SLLevelHost::get()->getConfigValue("StrategLevel.Misc.KRadioRange"), 1.0));
    radio.scale = theSLStrategMap != nullptr ? theSLStrategMap->getScale() : 1.0f;
    return radio;
}

bool SLFormation::canHearRadio(const Ogre::Vector2& position, float powerHF, float powerVHF) const
{
    // Reads the configuration on each call; a caller with many listeners should read the scale
    // once and use the overload below.
    return canHearRadio(readRadioScale(), position, powerHF, powerVHF);
}

bool SLFormation::canHearRadio(const RadioScale& radio, const Ogre::Vector2& position, float powerHF,
                               float powerVHF) const
{
    // Both values are divisors below, so a range or scale of zero means that nothing is heard.
    if (radio.range <= 0.0f || radio.scale <= 0.0f)
        return false;
    const float dx = position.x - mPosX;
    const float dy = position.y - mPosY;
    // The distance stays squared, which saves a root and makes power fall off with its square. At
    // 300 map units, scale 10 and range 3, reach is 90000 / 100 / 9 = 100, so a unit of
    // sensitivity 0.5 hears an HF power of 50 or more. Doubling the distance takes four times the
    // power.
    const float reach = (dx * dx + dy * dy) / (radio.scale * radio.scale) / (radio.range * radio.range);
    for (std::int32_t id : mAllUnitsId)
    {
        const SharedRef<SLUnit> unit = findRadioUnit(id);
        const float sensitivity = unit ? radioValue(*unit, "RadioSensitivityHF") : 0.0f;
        // A unit that is gone or has no sensitivity hears nothing, and skipping it avoids a
        // division by zero.
        if (std::fabs(sensitivity) <= RADIO_EPSILON)
            continue;
        if (reach <= powerHF / sensitivity || reach <= powerVHF / sensitivity)
            return true;
    }
    return false;
}

void SLFormation::checkRadioInterception()
{
    // A formation in a base or a battle is not intercepted at all.
    if (mBaseId != -1 || mBattleId != invalid_battle_id || theSLMainAI == nullptr)
        return;
    float powerHF = 0.0f;
    float powerVHF = 0.0f;
    getRadioPowers(powerHF, powerVHF);
    const Ogre::Vector2 position(mPosX, mPosY);
    // Read once: every enemy formation of the campaign may be asked.
    const RadioScale radio = readRadioScale();
    for (const auto& [playerId, player] : theSLMainAI->getPlayers())
    {
        // Every player but the owner is asked; no alliance is considered here.
        if (playerId == mPlayerId || !player)
            continue;
        for (SLFormation* listener : player->getArmedForces().getFormations().getTargetsAs<SLFormation>())
            if (listener != this && isListening(*listener)
                && listener->canHearRadio(radio, position, powerHF, powerVHF))
            {
                // Heard for a moment: an unseen enemy shows and fades.
                changeDetection(true, false);
                changeDetection(false, false);
                // One listener is enough, so a call shows the formation at most once however many
                // could hear it.
                return;
            }
        // Asked only after all of this player's formations have failed to hear.
        if (basesHear(playerId, mPlayerId, position, powerHF, powerVHF))
        {
            changeDetection(true, false);
            changeDetection(false, false);
            return;
        }
    }
}
