// A unit of a campaign battle and the campaign's record of it: what the unit
// takes from the record when the battle starts, what it writes back when the
// battle ends, and the names and persons the record gives it.  The record
// outlives the unit, so every subtree the unit writes or reads is detached
// from the unit's members.  The record comes from a saved campaign or a
// battle file, so every read has a default and a mistyped key is logged.

#include "TLUnit.h"

#include "CargoHold.h"
#include "QMCC.h"
#include "SLAmmoLoadout.h"
#include "SLHelpers.h"
#include "SLMen.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "StringUtils.h"
#include "TLAISupervisor.h"
#include "TLPlaneUnitData.h"
#include "TLUnitAmmo.h"
#include "TLUnitHost.h"
#include "TreeValues.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const TAKE_RECORD = "TLUnit::takeStrategicRecord";
const char* const WRITE_RESULT = "TLUnit::writeBattleResult";

// The record's real `key`, or `fallback` when it is missing, mistyped or no
// finite number.
float recordReal(const ObjectAttributeRef& record, const std::string& key, float fallback)
{
    const double value = readChildValue<FloatAttribute>(record, key, fallback, false, TAKE_RECORD);
    if (std::isfinite(value))
        return static_cast<float>(value);
    logWarning(TAKE_RECORD, "the record's '" + key + "' is no finite number; " + floatToString(fallback) + " taken");
    return fallback;
}

bool hasKey(const ObjectAttributeRef& record, const char* key) { return static_cast<bool>(record->getChild(key)); }

// Each person aboard whom the campaign knows, with the name the record gives,
// in name order.  A record of
// no persons, or one whose "Persons" is no object, has nobody aboard; the
// information panel asks every frame, so that is not logged.
template <class F>
void forKnownPersons(const ObjectAttributeRef& record, F&& visit)
{
    const AttributeRef& persons = record ? record->getChild("Persons") : nullAttributeRef();
    if (!persons || persons->typeCode() != ATTR_OBJECT || theSLPersonManager == nullptr)
        return;
    for (const auto& entry : static_cast<const ObjectAttribute&>(*persons).children())
        if (const SLPerson* person = theSLPersonManager->getPerson(entry.first))
            visit(entry.first, *person);
}

// The record's subtree `key` no longer reads or writes any member.
void detachRecordKey(const ObjectAttributeRef& record, const char* key)
{
    if (const AttributeRef& child = record->getChild(key))
        detachTree(child);
}
}

void TLUnit::takeStrategicRecord()
{
    if (!StrategicRecord)
        return;
    takeCruisingSpeed();
    takeRecordHealth();
    takeRecordFuel();
    takeRecordCrew();
    takeRecordCargo();
    if (PlaneData != nullptr)
        PlaneData->staticValues.applyExperience(*this);
}

// Only the two sides of a campaign battle have modifications of their own.
void TLUnit::takeCruisingSpeed()
{
    if (const ObjectAttributeRef side = TLAISupervisor::getSideModifications(PlayerID))
        CrSpeed = static_cast<float>(readChildValue<FloatAttribute>(side, "Speed", 0.0, false, TAKE_RECORD));
}

void TLUnit::takeRecordHealth()
{
    StrategicHealth = recordReal(StrategicRecord, "Health", getMaxHealth());
    for (TLUnitComponent* part : Components)
        if (part != nullptr)
            part->setHealth(StrategicHealth);
    setHealth(StrategicHealth);
}

void TLUnit::takeRecordFuel()
{
    MaxFuel = recordReal(StrategicRecord, "MaxFuel", MaxFuel);
    setFuel(recordReal(StrategicRecord, "Fuel", MaxFuel));
}

// A record whose crew cannot be read leaves the unit without one, as a
// record without "Men" does: a pool of nobody would fight with a made-up
// mood.
void TLUnit::takeRecordCrew()
{
    auto crew = std::make_unique<SLMen>(Mood);
    const bool read = crew->load(StrategicRecord);
    if (hasKey(StrategicRecord, "Men"))
    {
        detachRecordKey(StrategicRecord, "Men");
        if (!read)
            logWarning(TAKE_RECORD, "unit '" + Name + "': the record's 'Men' cannot be read; the unit has no crew");
    }
    Men = read ? std::move(crew) : nullptr;
    if (!Men)
        return;
    ProfessionalismPercent = Men->getCommonExp();
    Mood = Men->getMood();
    Experience = Men->getCommonExp();
}

void TLUnit::takeRecordCargo()
{
    if (mUnitAmmo != nullptr)
        if (CargoHold* hold = mUnitAmmo->getCargoStore())
            hold->load(StrategicRecord, "CargoStore");
    detachRecordKey(StrategicRecord, "CargoStore");
}

void TLUnit::writeBattleResult()
{
    if (!StrategicRecord)
        return;
    if (hasKey(StrategicRecord, "Health"))
        writeChildValue<FloatAttribute>(StrategicRecord, "Health", isDead() ? 0.0 : healthForRecord());
    if (hasKey(StrategicRecord, "Fuel"))
        writeChildValue<FloatAttribute>(StrategicRecord, "Fuel", static_cast<double>(MaxFuel) * FuelPercent);
    writeRecordCrew();
    writeRecordCargo();
    if (hasKey(StrategicRecord, "InFighting"))
        writeChildValue<BooleanAttribute>(StrategicRecord, "InFighting", (Flags & UF_LEFT_BATTLE) == 0);
}

// The taken value is on the scale of the unit's maximum, so what is left of
// it is the share of the health the unit had when it took the record.  A
// record set but never taken scales its own value by the share of the
// maximum instead.
double TLUnit::healthForRecord() const
{
    if (StrategicHealth < 0.0f)
        return readChildValue<FloatAttribute>(StrategicRecord, "Health", 0.0, false, WRITE_RESULT) *
               getHealthFraction();
    if (StrategicHealth <= 0.0f)
        return 0.0;
    return static_cast<double>(StrategicHealth) * (getHealth() / StrategicHealth);
}

void TLUnit::writeOffStrategicRecord()
{
    if (StrategicRecord)
        writeChildValue<FloatAttribute>(StrategicRecord, "Health", 0.0);
}

void TLUnit::writeRecordCrew()
{
    if (!Men)
        return;
    StrategicRecord->removeChild("Men");
    Men->save(StrategicRecord);
    detachRecordKey(StrategicRecord, "Men");
}

// An aircraft books what it spent against the hold as the campaign gave
// it, so re-arming and releases during the battle count only through the
// rack it comes back with.
void TLUnit::writeRecordCargo()
{
    CargoHold* hold = mUnitAmmo != nullptr ? mUnitAmmo->getCargoStore() : nullptr;
    if (hold == nullptr || !hasKey(StrategicRecord, "CargoStore"))
        return;
    if ((Flags & UF_IS_PLANE) != 0)
    {
        hold->load(StrategicRecord, "CargoStore");
        writeRecordRack(*hold);
    }
    StrategicRecord->removeChild("CargoStore");
    hold->save(StrategicRecord, "CargoStore");
    detachRecordKey(StrategicRecord, "CargoStore");
}

void TLUnit::writeRecordRack(CargoHold& hold)
{
    const ObjectAttributeRef rack = getChildObject(StrategicRecord, "Rack", false);
    SLAmmoLoadout loadout;
    if (!rack || !loadout.load(rack))
        return;
    // Copied: spending changes the loadout's amounts.
    const SLAmmoAmounts amounts = loadout.getLoadedAmounts();
    for (const auto& [type, amount] : amounts)
    {
        const std::int32_t aboard = std::max(0, mUnitAmmo->getAmmoCount(type));
        const std::int32_t spent = std::max(0, wholePieces(amount)) - aboard;
        loadout.spend(type, spent);
        if (spent <= 0)
            continue;
        const ObjectAttributeRef node = findAmmoTypeNode(type);
        if (getBoolAttribute(node, "Production", false))
            hold.takeCount("Ammos", type, spent);
        else
            hold.take("Ammos", "Ammo", spent * static_cast<double>(getFloatAttribute(node, "Weight", 0.0f)));
    }
    std::vector<std::string> names;
    for (const auto& child : rack->children())
        names.push_back(child.first);
    for (const std::string& name : names)
        rack->removeChild(name);
    loadout.save(rack);
    detachTree(rack);
}

void TLUnit::getVisibleName(std::wstring& out, bool useRecord) const
{
    const AttributeRef& name = useRecord && StrategicRecord ? StrategicRecord->getChild("Name") : nullAttributeRef();
    if (name && name->typeCode() == ATTR_WIDESTRING)
        out = utf16ToWide(static_cast<const WideStringAttribute&>(*name).readValue());
    else if (name && name->typeCode() == ATTR_STRING)
        out = utf16ToWide(utf8ToUtf16(static_cast<const StringAttribute&>(*name).readValue()));
    else
        out = VisibleName;
}

StringW TLUnit::getCrewText() const
{
    StringW text;
    forKnownPersons(StrategicRecord,
                    [&](const std::string&, const SLPerson& person) { text += person.getRankName() + u"\n"; });
    return text;
}

// Without a level nobody reads the lines, but the persons are lost all the
// same.
void TLUnit::reportCrewLosses()
{
    TLUnitHost* host = TLUnitHost::get();
    const char* key =
        host != nullptr && PlayerID == host->getMySidePlayerNum() ? "IDS_OUR_PERSON_KILL" : "IDS_ENEMY_PERSON_KILL";
    // Removed after the walk, which hands over each person to read.
    std::vector<std::string> lost;
    forKnownPersons(StrategicRecord, [&](const std::string& name, const SLPerson& person) {
        if (host != nullptr)
            host->addMessage(host->getTacticalText(key) + u" " + person.getRankName(), -1, Ogre::ColourValue::Red);
        lost.push_back(name);
    });
    for (const std::string& name : lost)
        theSLPersonManager->removePerson(name);
}
