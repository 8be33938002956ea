/*
 * Lets scripts work on bases through registered methods. The constructor ties the script names to
 * the member functions and publishes the object in theSLBaseScriptClass. A call takes its base
 * from the script object, mostly through getBase, which raises a script error if there is none,
 * and hands the work to the base, its zone, its builder or its stores. A few methods use findPtr
 * instead and give a neutral answer.
 */
#include "SLBaseScriptClass.h"

#include "CargoHold.h"
#include "SLBaseBuilder.h"
#include "SLBaseBuilderScriptClass.h"
#include "SLMainAI.h"
#include "SLPlayerScriptClass.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "ScriptError.h"

// Set by the constructor and cleared by the destructor, so users must test it for null.
SLBaseScriptClass* theSLBaseScriptClass = nullptr;

namespace
{
// Player ids are one byte; anything else from a script means no player.
std::uint8_t scriptBaseOwner(std::int32_t playerId)
{
    // Tested before narrowing: a plain cast would turn 256 into player 0. So -1, 255 and 300 all
    // give NO_PLAYER.
    return playerId >= 0 && playerId < SLBase::NO_PLAYER ? static_cast<std::uint8_t>(playerId) : SLBase::NO_PLAYER;
}
}

SLBaseScriptClass::SLBaseScriptClass(const ScriptContextRef& context) : ScriptClass<SLBase>(context)
{
    theSLBaseScriptClass = this;
    // The quoted names are what scripts call, so changing one breaks the scripts that use it, even
    // where the spelling departs from the rest.
    registerMethod("get_id", &SLBaseScriptClass::getIdImpl);
    registerMethod("get_player_id", &SLBaseScriptClass::getPlayerIdImpl);
    registerMethod("get_player", &SLBaseScriptClass::getPlayerImpl);
    registerMethod("set_player_id", &SLBaseScriptClass::setPlayerIdImpl);
    registerMethod("get_building_count", &SLBaseScriptClass::getBuildingCountImpl);
    registerMethod("add_formation", &SLBaseScriptClass::addFormationImpl);
    registerMethod("send_formation", &SLBaseScriptClass::sendFormationImpl);
    registerMethod("get_position", &SLBaseScriptClass::getPositionImpl);
    registerMethod("add_cargo", &SLBaseScriptClass::addCargoImpl);
    registerMethod("add_units", &SLBaseScriptClass::addUnitsImpl);
    registerMethod("create_forces", &SLBaseScriptClass::createForcesImpl);
    registerMethod("add_men", &SLBaseScriptClass::addMenImpl);
    registerMethod("remove_men", &SLBaseScriptClass::removeMenImpl);
    registerMethod("get_men_count", &SLBaseScriptClass::getMenCountImpl);
    registerMethod("set_capture_enable", &SLBaseScriptClass::setCaptureEnableImpl);
    registerMethod("remove_buildings", &SLBaseScriptClass::removeBuildingsImpl);
    registerMethod("remove_buildings_from_queue", &SLBaseScriptClass::removeBuildingsFromQueueImpl);
    registerMethod("destroy_all_formations", &SLBaseScriptClass::destroyAllFormationsImpl);
    registerMethod("full_ai_control", &SLBaseScriptClass::fullAIControlImpl);
    registerMethod("set_cannot_autobuild", &SLBaseScriptClass::setCannotAutobuildImpl);
    registerMethod("get_builder", &SLBaseScriptClass::getBuilderImpl);
    registerMethod("takeAllEngineersFromUnitsToBase", &SLBaseScriptClass::takeAllEngineersFromUnitsToBaseImpl);
}

SLBaseScriptClass::~SLBaseScriptClass()
{
    // If a successor was made before this object is destroyed, the pointer already names the
    // successor and must be left alone.
    if (theSLBaseScriptClass == this)
        theSLBaseScriptClass = nullptr;
}

SLBase& SLBaseScriptClass::getBase(const LuaObject& scriptObject)
{
    SLBase* base = getPtr(scriptObject);
    if (base == nullptr)
        throw ScriptError("a base method needs its base object (call it with ':')");
    return *base;
}

std::int32_t SLBaseScriptClass::getIdImpl(LuaObject self)
{
    return getBase(self).getId();
}

std::int32_t SLBaseScriptClass::getPlayerIdImpl(LuaObject self)
{
    const SLBase* base = findPtr(self);
    // Unlike getPlayerImpl, this gives a base that is gone the same answer as one without an
    // owner.
    return base != nullptr ? base->getPlayerId() : SLBase::NO_PLAYER;
}

LuaObject SLBaseScriptClass::getPlayerImpl(LuaObject self)
{
    const std::uint8_t owner = getBase(self).getPlayerId();
    // An unowned base gives an empty object, so scripts have to test the result before using it.
    if (owner == SLBase::NO_PLAYER || theSLMainAI == nullptr || theSLPlayerScriptClass == nullptr)
        return LuaObject();
    return theSLPlayerScriptClass->makeScriptObject(theSLMainAI->getPlayer(owner));
}

void SLBaseScriptClass::setPlayerIdImpl(LuaObject self, std::int32_t playerId)
{
    SLBase& base = getBase(self);
    if (theSLZoneManager == nullptr)
        return;
    // The owner is set on the zone, not on the base directly; if the zone is not found, nothing is
    // changed here.
    if (const std::shared_ptr<SLZone> zone = theSLZoneManager->getZone(base.getZoneId()))
        zone->setPlayer(scriptBaseOwner(playerId));
}

std::int32_t SLBaseScriptClass::getBuildingCountImpl(LuaObject self, std::string kind)
{
    const SLBase* base = findPtr(self);
    return base != nullptr ? base->getBuilder().getBuildingCount(kind) : 0;
}

void SLBaseScriptClass::addFormationImpl(LuaObject self, std::int32_t formationId)
{
    getBase(self).addFormation(formationId, true);
}

void SLBaseScriptClass::sendFormationImpl(LuaObject self, std::int32_t formationId)
{
    // Only takes the formation off the base; no destination is given here.
    getBase(self).removeFormation(formationId);
}

LuaObject SLBaseScriptClass::getPositionImpl(LuaObject self)
{
    const Ogre::Vector2& position = getBase(self).getPosition();
    // The table holds copies of the coordinates, so a script writing to it does not move the base.
    const LuaObject table = getContext()->newTable();
    table.setNumber("x", position.x);
    table.setNumber("y", position.y);
    return table;
}

bool SLBaseScriptClass::addCargoImpl(LuaObject self, std::string kind, std::string name, float amount,
                                     std::int32_t count)
{
    // The store is chosen by the name alone: "Oil" goes to store 1, anything else to store 0,
    // whatever the kind.
    CargoHold* store = getBase(self).getCargoStore(name == "Oil" ? 1 : 0);
    if (store == nullptr)
        return true;
    // A count other than 0 wins and the amount is then ignored: amount 5 with count 3 adds three
    // pieces. With count 0 the amount is used.
    if (count != 0)
        store->addCount(kind, name, count);
    else
        store->add(kind, name, amount);
    return true;
}

std::int32_t SLBaseScriptClass::getMenCountImpl(LuaObject self, std::string kind)
{
    return getBase(self).getMen().getTotalInKind(SLMen::getKindIndex(kind));
}

void SLBaseScriptClass::setCaptureEnableImpl(LuaObject self, bool flag)
{
    getBase(self).setCaptureEnabled(flag);
}

void SLBaseScriptClass::removeBuildingsImpl(LuaObject self, std::string kind)
{
    SLBase& base = getBase(self);
    SLBaseBuilder& builder = base.getBuilder();
    // The present count is passed, so that all buildings of this kind go.
    builder.removeBuildings(kind, builder.getBuildingCount(kind));
    // Must follow the removal, so that the effect is applied with the buildings already gone.
    base.reapplyBuildingEffect(kind);
}

void SLBaseScriptClass::removeBuildingsFromQueueImpl(LuaObject self, std::string kind, std::string workType,
                                                     std::int32_t count)
{
    getBase(self).getBuilder().removeOrders(kind, workType, count);
}

void SLBaseScriptClass::setCannotAutobuildImpl(LuaObject self, bool flag)
{
    // A base that is gone is passed over without an error. The flag stays with the base and is
    // saved while it is pending.
    if (SLBase* base = findPtr(self))
        base->setSkipAutoBuild(flag);
}

LuaObject SLBaseScriptClass::getBuilderImpl(LuaObject self)
{
    // Fetched before the test below, so a wrong object is an error even when no builder class
    // exists.
    SLBase& base = getBase(self);
    if (theSLBaseBuilderScriptClass == nullptr)
        return LuaObject();
    // The script gets the base's own builder, not a copy, so what it does there changes this base.
    return theSLBaseBuilderScriptClass->makeScriptObject(&base.getBuilder());
}

std::int32_t SLBaseScriptClass::takeAllEngineersFromUnitsToBaseImpl(LuaObject self)
{
    return getBase(self).takeAllEngineersFromUnits();
}
