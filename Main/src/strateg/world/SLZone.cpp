/*
 * Keeps one zone's owner, base and resource yields, and lets setPlayer carry a change of owner to
 * the map, the messages, the players and the base. The configuration gives monthly amounts,
 * setExtractionRate turns them into yields per minute, and update hands these out in lots of ten
 * minutes while the zone has a base. mSetUp divides a zone's life: initOwner or load sets it, and
 * before that setPlayer works without a message. The map, the message manager, the main AI and the
 * base manager may each be absent; the steps that need them are then skipped or fall back to a
 * default.
 */
#include "SLZone.h"

#include "CargoHold.h"
#include "ConfigValues.h"
#include "Log.h"
#include "SLEconomist.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "SLPlayer.h"
#include "SLStrategMap.h"
#include "SLZoneBases.h"
#include "SLZoneDrawing.h"
#include "SLZoneManager.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <OgreMath.h>

#include <cmath>

namespace
{
const char* const ZONE = "SLZone";
const char* const RESOURCE_KIND = "Resources";
const double PER_MINUTE = 1.0 / SLZone::MINUTES_PER_MONTH;

// Configuration numbers may be written as integers or as floats.
double zoneNumber(const AttributeRef& value)
{
    if (value && value->typeCode() == ATTR_INTEGER)
        return getIntValue(value, 0);
    if (value && value->typeCode() == ATTR_STRING)
        return parseFloat(getStringValue(value, ""));
    return getFloatValue(value, 0.0);
}

std::string zoneConfigText(const ObjectAttributeRef& config, const char* key)
{
    const AttributeRef value = config ? config->getChild(key) : AttributeRef();
    return value ? value->toString() : std::string();
}
}

SLZone::SLZone(std::int32_t id, const ObjectAttributeRef& config) : mId(id), mConfig(config)
{
    reinit(config);
}

// The order matters: the population has to be read before the closing setExtractionRate, which
// divides by its initial value. A null `config` keeps the old node and still resets the state.
void SLZone::reinit(const ObjectAttributeRef& config)
{
    mSetUp = false;
    if (config && config != mConfig)
        mConfig = config;
    mPlayerId = NO_PLAYER;
    mBaseId = -1;
    mIsMetropoly = false;
    mCaptureTime = 0.0f;
    mInitialPopulation = 0;
    mPopulation = 0;
    mArea = 0.0f;
    readBaseConfig();
    std::string missing;
    for (const auto& entry : mResources.getAmounts())
        if (!mConfig || !mConfig->getChild(entry.first))
            missing += " '" + entry.first + "'";
    if (!missing.empty())
        logWarning(ZONE, "zone '" + getConfigName() + "' lacks" + missing + "; they yield nothing");
    // Rate 0 stops the other resources but not "Money", which keeps half its configured amount
    // while the population is whole.
    setExtractionRate(0.0f);
}

void SLZone::readBaseConfig()
{
    if (!hasBaseConfig())
        return;
    // These values come from "Bases" in the game parameters, not from the base manager, so they
    // are there before any base has been created.
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef bases = params ? getChildObject(params, "Bases", false) : ObjectAttributeRef();
    const ObjectAttributeRef base = bases ? getChildObject(bases, getBaseConfigName(), false) : ObjectAttributeRef();
    const AttributeRef peoples = base ? base->getChild("Peoples") : AttributeRef();
    const AttributeRef area = base ? base->getChild("Area") : AttributeRef();
    if (!peoples || !area)
        logWarning(ZONE, "zone '" + getConfigName() + "': base configuration '" + getBaseConfigName()
                             + "' lacks 'Peoples' or 'Area'; they count 0");
    // Both start equal, so the population share is 1 until setPopulation or load changes the
    // current value.
    mInitialPopulation = mPopulation = static_cast<std::int32_t>(zoneNumber(peoples));
    mArea = static_cast<float>(zoneNumber(area));
}

StringW SLZone::getName() const
{
    return SLLevelHost::get()->getString(zoneConfigText(mConfig, "Name"));
}

float SLZone::configAmount(const std::string& name) const
{
    return static_cast<float>(zoneNumber(mConfig ? mConfig->getChild(name) : AttributeRef()));
}

// The yields are a snapshot: setPopulation does not touch them, so a new population counts only
// from the next call here.
void SLZone::setExtractionRate(float rate)
{
    mExtractionRate = rate;
    // A zone without inhabitants in its configuration counts as fully populated, which also avoids
    // a division by zero. The cast keeps the quotient from being cut to a whole number.
    const double populationShare =
        mInitialPopulation != 0 ? static_cast<double>(mPopulation) / mInitialPopulation : 1.0;
    for (const auto& entry : mResources.getAmounts())
    {
        const double monthly = configAmount(entry.first);
        // For a monthly amount of 43200, rate 0.5 and 80 % of the population left, "Money" gives
        // (0.5 + 0.8) * 43200 * 0.5 = 28080 a month, or 0.65 a minute; another resource gives
        // 21600, or 0.5 a minute.
        const double value = entry.first == "Money" ? (rate + populationShare) * monthly * 0.5 : rate * monthly;
        mResources.getResource(entry.first) = static_cast<float>(value * PER_MINUTE);
    }
}

void SLZone::update(SLEconomist& economist, std::uint32_t minute)
{
    if (mBaseId == -1)
        return;
    SLZoneBases* bases = SLZoneBases::get();
    // Nothing is carried over between calls, so the caller must pass every minute: a skipped tenth
    // minute loses its lot. A yield of 0.65 a minute arrives as 6.5.
    if (minute % 10 == 0)
        for (const auto& entry : mResources.getAmounts())
            if (!Ogre::Math::RealEqual(entry.second, 0.0f, 1.1920929e-7f))
                deliver(economist, entry.first, 10.0f * entry.second);
    // Runs each minute and after the delivery, so the base's step comes when the new goods are
    // already in its stores.
    if (bases != nullptr)
        bases->update(mBaseId, economist);
}

// Oil goes to the base's tanks and counts as far as they take it; a home
// country books its raw materials at once, elsewhere they wait in the base's
// store for shipping.
void SLZone::deliver(SLEconomist& economist, const std::string& name, float amount)
{
    SLZoneBases* bases = SLZoneBases::get();
    // "Money" is never stored, whichever country the zone belongs to.
    const bool stored = name == "Oil" || (!mIsMetropoly && name != "Money");
    if (!stored)
    {
        economist.addStatistics(name, amount);
        return;
    }
    const std::int32_t kind = name == "Oil" ? SLZoneBases::LIQUID_STORE : SLZoneBases::DRY_STORE;
    CargoHold* store = bases != nullptr ? bases->getCargoStore(mBaseId, kind) : nullptr;
    // What the store refuses is not kept for later: if 6.5 of oil arrives and the tank takes 4,
    // only 4 is booked. Without a store nothing is taken, and oil books 0.
    const double taken = store != nullptr ? store->add(RESOURCE_KIND, name, amount) : 0.0;
    if (name == "Oil")
        economist.addStatistics(name, static_cast<float>(taken));
}

bool SLZone::hasBaseConfig() const
{
    return mConfig && static_cast<bool>(mConfig->getChild("Base"));
}

std::string SLZone::getBaseConfigName() const
{
    return zoneConfigText(mConfig, "Base");
}

// mIsMetropoly must be settled before the call, because the new base gets the flag here. The owner
// is not passed on; setPlayer does that once mBaseId is set.
bool SLZone::createBaseFromConfig()
{
    SLZoneBases* bases = SLZoneBases::get();
    if (!hasBaseConfig() || bases == nullptr)
        return false;
    const std::int32_t baseId = bases->createBase(getBaseConfigName());
    if (baseId == -1)
    {
        logWarning(ZONE, "zone '" + getConfigName() + "': no base configuration '" + getBaseConfigName() + "'");
        return false;
    }
    mBaseId = baseId;
    bases->setZoneId(baseId, mId);
    if (mIsMetropoly)
        bases->setMetropoly(baseId, true);
    return true;
}

bool SLZone::getBasePosition(Ogre::Vector2& point) const
{
    SLZoneBases* bases = SLZoneBases::get();
    if (!hasBaseConfig() || bases == nullptr || theSLStrategMap == nullptr)
        return false;
    // Only the configuration is needed, so a position can be had before the base itself exists.
    const ObjectAttributeRef config = bases->getBaseConfig(getBaseConfigName());
    if (!config)
        return false;
    const float latitude = static_cast<float>(zoneNumber(config->getChild("Latitude")));
    const float longitude = static_cast<float>(zoneNumber(config->getChild("Longitude")));
    return theSLStrategMap->geoToMap(longitude, latitude, point);
}

void SLZone::showOwnerOnMap() const
{
    if (theSLStrategMap == nullptr)
        return;
    if (const std::shared_ptr<SLZoneDrawing> drawing = theSLStrategMap->getZoneDrawing(mId))
        drawing->showOwner(mPlayerId);
}

// The new owner is stored before anyone is told, since showOwnerOnMap reads mPlayerId. The base
// hears of it last, after the main AI.
void SLZone::setPlayer(std::uint8_t playerId)
{
    if (playerId == mPlayerId)
        return;
    const std::string metropoly = zoneConfigText(mConfig, "Metropoly");
    // Worked out anew for each owner: the zone is a home country only in the hands of the player
    // "Metropoly" names, and becomes one again when that player retakes it. Without the key the
    // flag stays as it was.
    if (mConfig && mConfig->getChild("Metropoly"))
        mIsMetropoly = theSLMainAI != nullptr && playerId == theSLMainAI->getPlayerId(metropoly);
    const std::uint8_t oldOwner = mPlayerId;
    mPlayerId = playerId;
    showOwnerOnMap();
    // The strategic minute, not the calendar's: every speed change ticks the
    // calendar once at the old speed, so a pause would move the time a zone
    // changed hands and a paused game would part from one that ran on.
    mCaptureTime = theSLMainAI != nullptr ? static_cast<float>(theSLMainAI->getUpdateCount()) : 0.0f;
    // initOwner sets mSetUp only after its own setPlayer call, so handing out the first owners
    // announces nothing.
    if (mSetUp)
        announceCapture(oldOwner, playerId);
    if (theSLMainAI != nullptr)
        theSLMainAI->onZoneOwnerChanged(mId, playerId);
    SLZoneBases* bases = SLZoneBases::get();
    if (mBaseId != -1 && bases != nullptr)
        bases->setPlayerId(mBaseId, playerId);
}

// The log line's click goes to the zone (or, for a base, to its formations
// page); the important message of the local player opens the base, of anyone
// else points at the base on the map.
void SLZone::announceCapture(std::uint8_t oldOwner, std::uint8_t newOwner)
{
    if (theSLMessageManager == nullptr)
        return;
    const SLLevelHost* host = SLLevelHost::get();
    const bool local = theSLMainAI != nullptr && newOwner == theSLMainAI->getMyPlayerId();
    const StringW owner = local && host->hasProfile()
                              ? host->getProfileName()
                              : host->getString(theSLMainAI != nullptr ? theSLMainAI->getPlayerName(newOwner) : "");
    Ogre::Vector3 centre = Ogre::Vector3::ZERO;
    if (theSLStrategMap != nullptr)
        if (const std::shared_ptr<SLZoneDrawing> drawing = theSLStrategMap->getZoneDrawing(mId))
            centre = drawing->getCentre();
    SLZoneBases* bases = SLZoneBases::get();
    StringW text;
    // A zone taken from nobody, or one without a base, is reported under its own name; otherwise
    // the message names the base.
    if (oldOwner == NO_PLAYER || mBaseId == -1)
    {
        text = theSLMessageManager->fillText("IDS_MSG_OnZoneCapture", getName(), owner, StringW(), StringW());
        // The map is flat in x and z, so the centre's z serves as the action's second coordinate.
        theSLMessageManager->setHandler(SLMessageHandler(SLMessageHandler::KIND_POINT, centre.x, centre.z, -1, -1));
    }
    else
    {
        const StringW baseName =
            host->getString(bases != nullptr ? bases->getConfigName(mBaseId) : getBaseConfigName());
        text = theSLMessageManager->fillText("IDS_MSG_OnBaseCapture", baseName, owner, StringW(), StringW());
        theSLMessageManager->setHandler(
            SLMessageHandler(SLMessageHandler::KIND_BASE_FORMATIONS, centre.x, centre.z, mBaseId, -1));
    }
    theSLMessageManager->addLine(text, false);
    // Missions get the log line alone, without the important message.
    if (host->isMissionMode())
        return;
    // The zone's centre is the starting value, and it is what remains when there is no base to
    // ask.
    Ogre::Vector2 basePoint(centre.x, centre.z);
    if (bases != nullptr && mBaseId != -1)
        bases->getPosition(mBaseId, basePoint);
    theSLMessageManager->showImportantMessages(
        text, local ? SLMessageHandler(SLMessageHandler::KIND_BASE_FORMATIONS, 0.0f, 0.0f, mBaseId, -1)
                    : SLMessageHandler(SLMessageHandler::KIND_POINT, basePoint.x, basePoint.y, mBaseId, -1));
}

void SLZone::initOwner()
{
    // In a loaded game the owners come from load, and running this as well would create bases a
    // second time.
    if (mSetUp || SLLevelHost::get()->isLoadedFromSave())
        return;
    mIsMetropoly = false;
    if (mConfig && mConfig->getChild("Metropoly"))
    {
        const std::vector<std::string> names = splitList(zoneConfigText(mConfig, "Metropoly"));
        // One name makes the zone that player's home country. With several, the first player gets
        // the zone as an ordinary possession, and in mission mode nobody does.
        mIsMetropoly = names.size() == 1;
        if (!names.empty() && !(SLLevelHost::get()->isMissionMode() && !mIsMetropoly))
        {
            const std::uint8_t player =
                theSLMainAI != nullptr ? theSLMainAI->getPlayerId(names.front()) : NO_PLAYER;
            // The base has to exist before setPlayer runs, because setPlayer's last step gives the
            // base its owner.
            if (player != NO_PLAYER)
                createBaseFromConfig();
            setPlayer(player);
        }
    }
    showOwnerOnMap();
    mSetUp = true;
}

bool SLZone::showBasePopup()
{
    if (!hasBaseConfig() || mBaseId == -1 || theSLMainAI == nullptr || mPlayerId != theSLMainAI->getMyPlayerId())
        return false;
    // The selection is made before the menu opens, so that the popup script can already find the
    // base.
    if (theSLStrategMap != nullptr)
        theSLStrategMap->setSelectedBaseId(mBaseId);
    const SLPlayer* player = theSLMainAI->getPlayer(mPlayerId);
    const bool mainZone = player != nullptr && player->getMainZoneId() == mId;
    // The first flag is 1 only for a home country that is not the player's main zone; the other
    // two do not vary.
    const std::string flags = (mainZone || !mIsMetropoly) ? "011" : "111";
    return SLLevelHost::get()->openPopupMenu("sl_make_base_popup", flags);
}

// Neither the map, the players nor the base are told. With mSetUp cleared, initOwner can assign a
// first owner again; population, yields and capture time stay.
void SLZone::clearOwner()
{
    mPlayerId = NO_PLAYER;
    mBaseId = -1;
    mSetUp = false;
    mIsMetropoly = false;
}

// The yields are not written: load works them out again from the rate, the population and the
// configuration.
bool SLZone::save(const ObjectAttributeRef& parent) const
{
    const ObjectAttributeRef node = getChildObject(parent, std::to_string(mId), true);
    writeChildValue<IntegerAttribute>(node, "PlayerId", mPlayerId);
    writeChildValue<IntegerAttribute>(node, "BaseId", mBaseId);
    writeChildValue<BooleanAttribute>(node, "IsMetropoly", mIsMetropoly);
    writeChildValue<FloatAttribute>(node, "CaptureTime", mCaptureTime);
    writeChildValue<FloatAttribute>(node, "ExtractionRate", mExtractionRate);
    writeChildValue<IntegerAttribute>(node, "Population", mPopulation);
    return true;
}

// Sets the fields directly instead of calling setPlayer, which would overwrite the saved capture
// time and announce a capture. Each value missing from the record keeps its present state.
bool SLZone::load(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef node = getChildObject(parent, std::to_string(mId), false);
    if (!node)
        return true;
    const char* const where = "SLZone::load";
    const std::int32_t player = readChildValue<IntegerAttribute>(node, "PlayerId", mPlayerId, false, where);
    // Checked before the cast, which would otherwise wrap a stored 256 to player 0.
    mPlayerId = player >= 0 && player <= NO_PLAYER ? static_cast<std::uint8_t>(player) : NO_PLAYER;
    mBaseId = readChildValue<IntegerAttribute>(node, "BaseId", mBaseId, false, where);
    mIsMetropoly = readChildValue<BooleanAttribute>(node, "IsMetropoly", mIsMetropoly, false, where);
    mCaptureTime = static_cast<float>(readChildValue<FloatAttribute>(node, "CaptureTime", mCaptureTime, false, where));
    const float rate =
        static_cast<float>(readChildValue<FloatAttribute>(node, "ExtractionRate", mExtractionRate, false, where));
    mPopulation = readChildValue<IntegerAttribute>(node, "Population", mPopulation, false, where);
    showOwnerOnMap();
    // Has to follow the reading of the population, since the yield of "Money" depends on it.
    setExtractionRate(rate);
    mSetUp = true;
    return true;
}
