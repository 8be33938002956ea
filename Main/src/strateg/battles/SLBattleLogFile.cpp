/*
 * Writes a battle's log as tags with the figures kept in XML comments. openLog opens the file,
 * writes the head and the starting state of the base and each player, and leaves the Battle_Move
 * element open for what happens during the fight; closeLog ends that element, adds the result and
 * closes the file. All of it shares logFile, where null means that no log is being written. The
 * small tag writers and writeUnitLog test it themselves, but the head and result writers print
 * straight to it, so they may run only between a successful open and the close.
 */
#include "SLBattle.h"

#include "AttributePath.h"
#include "CargoHold.h"
#include "Log.h"
#include "SLAmmoLoadout.h"
#include "SLBase.h"
#include "SLBaseBuilder.h"
#include "SLDateTime.h"
#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLStrategMap.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "TextConvert.h"
#include "TreeValues.h"

#include <OgreStringConverter.h>
#include <OgreVector.h>

#include <filesystem>
#include <system_error>

namespace
{
// Total characters that label, dots and value fill together, tabs not counted.
constexpr int LOG_WIDTH = 50;
// Kind indexes for getCommonExpInKind: the first is used for ships, the second for every other
// unit.
constexpr int LOG_SEAMEN = 0;
constexpr int LOG_PILOTS = 1;

std::string number(std::int32_t value)
{
    return Ogre::StringConverter::toString(value);
}

std::string number(float value)
{
    return Ogre::StringConverter::toString(value);
}

std::string tabs(int level)
{
    return std::string(std::size_t(std::max(level, 0)), '\t');
}

// Builds a dotted key, "Ships." or "Airplanes.", then type name and modification. The same text
// serves as the printed label and, in writeModification, as the path into the owner's table, so
// its form must match that tree. A unit without a type node leaves the middle part empty.
std::string unitKey(const SLUnit& unit)
{
    const ObjectAttributeRef& type = unit.getTypeNode();
    return std::string(unit.getKind() == SLUnit::KIND_SHIP ? "Ships." : "Airplanes.") + (type ? type->getName() : "")
           + "." + unit.getModificationName();
}

// std::to_string promotes the 8-bit player to int, so it prints digits and not a character.
// Without the main AI the brackets stay empty, as in "Player 2 ()".
std::string playerObjectName(std::uint8_t player)
{
    const std::string name = theSLMainAI ? theSLMainAI->getPlayerName(player) : std::string();
    return "Player " + std::to_string(player) + " (" + name + ")";
}

std::string logBaseName(const SLBase& base)
{
    return base.getConfigNode() ? base.getConfigNode()->getName() : std::string();
}

std::int32_t zonePopulation(const SLBase& base)
{
    const std::shared_ptr<SLZone> zone = theSLZoneManager ? theSLZoneManager->getZone(base.getZoneId()) : nullptr;
    return zone ? zone->getPopulation() : 0;
}

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The units of a side: empty for a player the battle has no entry for, one
// that joined the game after the battle began among them.
const SLBattle::TypedUnits* sideOf(const std::map<std::uint8_t, SLBattle::TypedUnits>& sides, std::uint8_t player)
{
    const auto side = sides.find(player);
    return side == sides.end() ? nullptr : &side->second;
}

// Reads as 0 both for a player without a row and for a type past the row's end, so tables with
// rows of different length can be read with one index.
std::int32_t statisticOf(const std::map<std::uint8_t, std::vector<std::int32_t>>& table, std::uint8_t player,
                         std::size_t type)
{
    const auto side = table.find(player);
    return side == table.end() || type >= side->second.size() ? 0 : side->second[type];
}
}

std::string battleTimeText()
{
    return theSLDateTime ? utf16ToUtf8(theSLDateTime->getTimeText()) : std::string("00:00");
}

// Pads between label and value: "Fuel" and "100" at width 50 get 43 dots. The sizes become int
// before the subtraction, so text that is too long gives a negative number, which is cut to no
// dots, instead of wrapping to a huge one. Long text is not shortened.
std::string joinWithDots(const std::string& label, const std::string& value, int width)
{
    const int dots = width - int(value.size()) - int(label.size());
    return label + std::string(std::size_t(std::max(dots, 0)), '.') + value;
}

// One settings object for all battles, built on the first call. It is handed out by reference, so
// a change made through it holds for the logs opened afterwards.
SLBattle::LogSettings& SLBattle::logSettings()
{
    static LogSettings settings;
    return settings;
}

// The name goes between the brackets as given, so a closing tag is written by passing it with its
// slash, as in "/Units".
void SLBattle::writeXmlTag(int level, const std::string& name)
{
    if (logFile)
        std::fprintf(logFile, "%s<%s>\n", tabs(level).c_str(), name.c_str());
}

void SLBattle::writeXmlComment(int level, const std::string& label, const std::string& value, int width)
{
    if (logFile)
        std::fprintf(logFile, "%s<!--%s-->\n", tabs(level).c_str(), joinWithDots(label, value, width).c_str());
}

// An empty name closes the element and any other name opens one, so each named call needs a later
// closing one at the same level.
void SLBattle::writeXmlObject(int level, const std::string& name)
{
    if (!logFile)
        return;
    if (name.empty())
        std::fprintf(logFile, "%s</obj>\n", tabs(level).c_str());
    else
        std::fprintf(logFile, "%s<obj name = \"%s\">\n", tabs(level).c_str(), name.c_str());
}

// tm_year counts from 1900 and tm_mon from 0, hence the additions. The battle id is padded to
// three digits, so battle 7 ends in "_Battle_007.xml". A clock set in the settings replaces the
// local time.
std::string SLBattle::logFilePath() const
{
    const LogSettings& settings = logSettings();
    const std::tm now = settings.clock ? settings.clock() : localNow();
    char name[96];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d'%02d''%02d_Battle_%03d.xml", now.tm_year + 1900,
                  now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec, id);
    return settings.directory + "/" + name;
}

// Does nothing when a log is already open, so a second call cannot write the head twice. When the
// file cannot be opened, logFile stays null and the battle goes on without a log.
void SLBattle::openLog()
{
    const LogSettings& settings = logSettings();
    // isOn is tested before it is called, because an unset one cannot be called; unset counts as
    // switched off.
    if (logFile || !settings.isOn || !settings.isOn())
        return;
    const std::string path = logFilePath();
    std::error_code ignored;
    // The overload with an error code does not throw. A directory that could not be made shows
    // itself in the fopen below, which is where the warning comes from.
    std::filesystem::create_directories(settings.directory, ignored);
    // Append mode keeps what a file of the same name already holds.
    logFile = std::fopen(path.c_str(), "a");
    if (!logFile)
    {
        logWarning("SLBattle::openLog", "Battle " + std::to_string(id) + " writes no log: '" + path
                                            + "' cannot be opened");
        return;
    }
    // The order is the document's order: head, starting state, then the Battle_Move tag, whose
    // closing partner is written by writeResult.
    writeLogHead();
    writeBeginInfo();
    writeXmlTag(1, "Battle_Move");
}

// Opens the root element, which writeResult closes with the same id. Without a game clock the date
// reads 00.00.00.
void SLBattle::writeLogHead()
{
    std::fprintf(logFile, "<AutoBattle_%d>\n", id);
    const int day = theSLDateTime ? theSLDateTime->getDay() : 0;
    const int month = theSLDateTime ? theSLDateTime->getMonth() : 0;
    const int year = theSLDateTime ? theSLDateTime->getYear() : 0;
    std::fprintf(logFile, "\t<!--Date: %02d.%02d.%02d-->\n", day, month, year);
    std::fprintf(logFile, "\t<!--Time: %s-->\n", battleTimeText().c_str());
    // The battle's PosY is the map's z coordinate; the height is passed as 0. Without a map the
    // zone id is -1, which leads to "Invalid zone" below.
    const std::int32_t zoneId =
        theSLStrategMap ? theSLStrategMap->getZoneIdAt(Ogre::Vector3(PosX, 0.0f, PosY)) : std::int32_t(-1);
    const std::shared_ptr<SLZone> zone = zoneId != -1 && theSLZoneManager ? theSLZoneManager->getZone(zoneId) : nullptr;
    std::fprintf(logFile, "\t<!--Zone: %s-->\n", zone ? utf16ToUtf8(zone->getName()).c_str() : "Invalid zone");
    if (base)
        std::fprintf(logFile, "\t<!--Base: %s-->\n", logBaseName(*base).c_str());
}

void SLBattle::writeBeginInfo()
{
    writeXmlTag(1, "Begin_info");
    if (base)
        writeBaseStart();
    // The main AI's count comes first and the battle's own only stands in for it. It may therefore
    // exceed the sides this battle knows, which the player writers below allow for.
    const std::uint8_t players = theSLMainAI ? theSLMainAI->getPlayerCount() : playersCount;
    for (std::uint8_t player = 0; player < players; ++player)
        writePlayerStart(player);
    writeXmlTag(1, "/Begin_info");
}

// Dereferences base without a test, so the caller has to check it. The map Buildings only supplies
// the kinds here; the numbers come from the builder.
void SLBattle::writeBaseStart()
{
    writeXmlObject(2, logBaseName(*base));
    writeXmlComment(3, "Population", number(zonePopulation(*base)), LOG_WIDTH);
    writeXmlObject(3, "Buildings");
    for (const auto& kind : Buildings)
        writeXmlComment(4, kind.first, number(base->getBuilder().getBuildingCount(kind.first)), LOG_WIDTH);
    writeXmlObject(3, "");
    const SLMen& men = base->getMen();
    writeXmlObject(3, "Men");
    writeXmlComment(4, "TotalMen", number(men.getTotal()), LOG_WIDTH);
    for (int kind = 0; kind < SLMen::KINDS; ++kind)
        writeXmlComment(4, SLMen::getKindName(kind) + " (" + number(men.getCommonExpInKind(kind)) + ")",
                        number(men.getKindCount(kind)), LOG_WIDTH);
    writeXmlObject(3, "");
    writeXmlObject(2, "");
}

// The closing "/obj" tag at the end prints the same text as writeXmlObject with an empty name.
void SLBattle::writePlayerStart(std::uint8_t player)
{
    writeXmlObject(2, playerObjectName(player));
    writeXmlTag(3, "Formations");
    std::string ids;
    // Formations is indexed by player and may be shorter than the player count; a player beyond it
    // gets a line of dots only.
    if (player < Formations.size())
        for (std::int32_t formationId : Formations[player])
            ids += std::to_string(formationId) + " ";
    writeXmlComment(4, ids, "", LOG_WIDTH);
    writeXmlTag(3, "/Formations");
    writeXmlTag(3, "Modifications");
    writeModifications(player);
    writeXmlTag(3, "/Modifications");
    writeXmlTag(3, "Units");
    writeAttackers(player);
    writeXmlTag(3, "/Units");
    writeXmlTag(2, "/obj");
}

// Units are counted by key across all types of the side, and the map sorts the keys, so three
// units of one modification give a single entry with the number 3.
void SLBattle::writeModifications(std::uint8_t player)
{
    std::map<std::string, std::int32_t> counts;
    if (const TypedUnits* side = sideOf(AggressiveUnits, player))
        for (const auto& typed : *side)
            for (const UnitRef& unit : typed.second)
                ++counts[unitKey(*unit)];
    for (const auto& entry : counts)
        writeModification(player, entry.first, entry.second);
}

void SLBattle::writeModification(std::uint8_t player, const std::string& key, std::int32_t count)
{
    writeXmlObject(4, joinWithDots(key, number(count), LOG_WIDTH));
    const SLPlayer* owner = theSLMainAI ? theSLMainAI->getPlayer(player) : nullptr;
    const ObjectAttributeRef table = owner ? owner->getEconomist().getModifications() : ObjectAttributeRef();
    // Each lookup depends on the one before it. If the owner, the table, the modification or its
    // slots are missing, the device list stays empty and the element is still written and closed.
    const ObjectAttributeRef modification =
        table ? getAttributeByPath<ObjectAttribute>(table, AttributePath(key), false) : ObjectAttributeRef();
    const ObjectAttributeRef slots = modification ? getChildObject(modification, "Slots", false) : ObjectAttributeRef();
    // Equal devices are summed over the slots: two slots with the same device give one line with
    // 2. Slots without a device are left out.
    std::map<std::string, std::int32_t> devices;
    if (slots)
        for (auto slot = slots->childrenBegin(); slot != slots->childrenEnd(); ++slot)
        {
            const std::string device = getStringAttribute(ObjectAttributeRef(slot->second), "Device", "");
            if (!device.empty())
                ++devices[device];
        }
    for (const auto& device : devices)
        writeXmlComment(5, device.first, number(device.second), LOG_WIDTH);
    writeXmlTag(4, "/obj");
}

void SLBattle::writeAttackers(std::uint8_t player)
{
    if (const TypedUnits* side = sideOf(AggressiveUnits, player))
        for (const auto& typed : *side)
            for (const UnitRef& unit : typed.second)
                writeUnitLog(*unit, 4, false);
}

// The flag retreated changes the heading only; the figures are read from the unit as it is at the
// moment of the call.
void SLBattle::writeUnitLog(const SLUnit& unit, int level, bool retreated)
{
    if (!logFile)
        return;
    const std::string id = std::to_string(unit.getId());
    writeXmlObject(level, (retreated ? "Retreated unit " : "Unit ") + id);
    const bool ship = unit.getKind() == SLUnit::KIND_SHIP;
    writeXmlComment(level + 1, "Modification", unitKey(unit), LOG_WIDTH);
    writeXmlComment(level + 1, "Health", number(unit.getHealth()), LOG_WIDTH);
    if (ship)
        writeXmlComment(level + 1, "AAHealth", number(unit.getAAVitality()), LOG_WIDTH);
    const SLMen& men = unit.getMen();
    writeXmlComment(level + 1, "Exp", number(men.getCommonExpInKind(ship ? LOG_SEAMEN : LOG_PILOTS)), LOG_WIDTH);
    writeXmlComment(level + 1, "Mood", number(men.getMood()), LOG_WIDTH);
    writeXmlComment(level + 1, "CrewCount", number(unit.getCrew()), LOG_WIDTH);
    writeXmlComment(level + 1, "PassengersCount", number(unit.getExtraMen()), LOG_WIDTH);
    writeXmlComment(level + 1, "Fuel", number(unit.getFuel()), LOG_WIDTH);
    writeXmlTag(level + 1, "Ammos");
    writeUnitAmmos(unit, level + 2);
    writeXmlTag(level + 1, "/Ammos");
    writeXmlObject(level, "");
}

// Aircraft report their guns and the loaded rack, with any fraction of an amount dropped. Other
// units report the "Ammos" kind of their cargo hold, and a unit without a hold or that kind writes
// nothing.
void SLBattle::writeUnitAmmos(const SLUnit& unit, int level)
{
    if (unit.getKind() == SLUnit::KIND_AIRPLANE)
    {
        writeXmlComment(level, "AirGunsAmmo", number(unit.getAirGunsAmmo()), LOG_WIDTH);
        if (const SLAmmoLoadout* rack = unit.getLoadout())
            for (const auto& ammo : rack->getLoadedAmounts())
                writeXmlComment(level, ammo.first, number(std::int32_t(ammo.second)), LOG_WIDTH);
        return;
    }
    const CargoHold* hold = unit.getCargoHold();
    const CargoHold::KindRecords* ammos = hold ? hold->findKind("Ammos") : nullptr;
    if (!ammos)
        return;
    for (const auto& entry : *ammos)
    {
        const CargoRecord& record = entry.second;
        // Records counted in whole pieces give their amount, the others their weight. The cast
        // makes both branches float, so the float version of number is chosen.
        writeXmlComment(level, record.mId, number(record.mIsInt ? float(record.mAmount) : record.mWeight), LOG_WIDTH);
    }
}

// Writes two lines for each reason, the count and the ids. With ids 3 and 7 under "Nuke" these are
// "Nuke_Count: 2" and "Nuke: 3 7". An empty list still gets its two lines, a count of 0 and a row
// of dots.
void SLBattle::writeReasonList(const Reasons& reasons, int level)
{
    const int inner = level + 1;
    if (reasons.empty())
    {
        writeXmlComment(inner, "_Count: " + number(0), "", LOG_WIDTH);
        writeXmlComment(inner, "", "", LOG_WIDTH);
        return;
    }
    for (auto group = reasons.begin(); group != reasons.end();)
    {
        // Entries with an equal reason stand together, so upper_bound gives the end of the group
        // and also the start of the next one.
        const auto end = reasons.upper_bound(group->first);
        std::string ids;
        std::int32_t count = 0;
        for (auto entry = group; entry != end; ++entry, ++count)
            ids += " " + std::to_string(entry->second);
        writeXmlComment(inner, group->first + "_Count: " + number(count), "", LOG_WIDTH);
        writeXmlComment(inner, group->first + ":" + ids, "", LOG_WIDTH);
        group = end;
    }
}

// The result has to be written before fclose. Setting logFile to null makes a second call harmless
// and lets openLog start again.
void SLBattle::closeLog()
{
    if (!logFile)
        return;
    writeResult();
    std::fclose(logFile);
    logFile = nullptr;
}

void SLBattle::writeResult()
{
    writeXmlTag(1, "/Battle_Move");
    writeXmlTag(1, "Battle_Result");
    writeXmlComment(2, "CurrentTime", battleTimeText(), LOG_WIDTH);
    writeXmlObject(2, "RetreatsInfo");
    writeXmlObject(3, "Formations");
    writeReasonList(leavingFormations, 4);
    writeXmlObject(3, "");
    writeXmlObject(3, "Units");
    writeReasonList(leavingUnits, 4);
    writeXmlObject(3, "");
    writeXmlObject(2, "");
    writeXmlObject(2, "DeathInfo");
    writeReasonList(killedUnits, 4);
    writeXmlObject(2, "");
    if (base)
        writeBaseResult();
    const std::uint8_t players = theSLMainAI ? theSLMainAI->getPlayerCount() : playersCount;
    for (std::uint8_t player = 0; player < players; ++player)
        writePlayerResult(player);
    writeXmlTag(1, "/Battle_Result");
    std::fprintf(logFile, "</AutoBattle_%d>\n", id);
}

void SLBattle::writeBaseResult()
{
    writeXmlObject(2, logBaseName(*base));
    writeXmlComment(3, "Population", number(zonePopulation(*base)), LOG_WIDTH);
    writeXmlObject(3, "Buildings");
    for (const auto& kind : Buildings)
    {
        // Lost is the count kept in Buildings less what stands now: 5 kept and 3 standing gives
        // "L: 3, D: 2".
        const std::int32_t left = base->getBuilder().getBuildingCount(kind.first);
        writeXmlComment(4, kind.first, "L: " + number(left) + ", D: " + number(kind.second - left), LOG_WIDTH);
    }
    writeXmlObject(3, "");
    // A pool of its own mood: an empty pool would draw its mood from the
    // game's random stream, which a log must never move.
    const SLMen& present = base->getMen();
    SLMen lost(present.getMood());
    if (baseMen)
        lost.add(*baseMen);
    // The dead are what remains of baseMen once those present are taken out, so the adding must
    // come first.
    lost.remove(present);
    writeXmlObject(3, "Men");
    writeXmlComment(4, "TotalMen", "L: " + number(present.getTotal()) + ", D: " + number(lost.getTotal()), LOG_WIDTH);
    for (int kind = 0; kind < SLMen::KINDS; ++kind)
        writeXmlComment(4, SLMen::getKindName(kind),
                        "L: " + number(present.getKindCount(kind)) + ", D: " + number(lost.getKindCount(kind)),
                        LOG_WIDTH);
    writeXmlObject(3, "");
    writeXmlObject(2, "");
}

// DeadUnits sets how many types are walked. With 4 units still attacking, 1 retreated and 2 dead a
// type reads "L: 5 (R: 1), D: 2"; a type with nothing in all three is skipped.
void SLBattle::writePlayerResult(std::uint8_t player)
{
    writeXmlObject(2, playerObjectName(player));
    writeXmlTag(3, "Typed_Units");
    const auto dead = DeadUnits.find(player);
    const std::size_t types = dead == DeadUnits.end() ? 0 : dead->second.size();
    const TypedUnits* side = sideOf(AggressiveUnits, player);
    for (std::size_t type = 0; type < types; ++type)
    {
        const std::int32_t died = statisticOf(DeadUnits, player, type);
        const std::int32_t retreated = statisticOf(RetreatUnits, player, type);
        // Without a side this is a default iterator, which must not be compared with anything; the
        // next line tests side first for that reason.
        const auto typed = side ? side->find(std::int32_t(type)) : TypedUnits::const_iterator();
        const std::int32_t attacking = side && typed != side->end() ? std::int32_t(typed->second.size()) : 0;
        if (died == 0 && retreated == 0 && attacking == 0)
            continue;
        const std::string name = theSLUnitManager ? theSLUnitManager->getTypeName(std::int32_t(type)) : "";
        writeXmlComment(4, name,
                        "L: " + number(retreated + attacking) + " (R: " + number(retreated) + "), D: " + number(died),
                        LOG_WIDTH);
    }
    writeXmlTag(3, "/Typed_Units");
    writeXmlTag(3, "Units");
    // Lists the units still in AggressiveUnits at the end, with the same details as at the start.
    writeAttackers(player);
    writeXmlTag(3, "/Units");
    writeXmlTag(2, "/obj");
}
