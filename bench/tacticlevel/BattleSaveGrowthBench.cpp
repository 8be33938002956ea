// Saving and loading a battle of 25 copies of the sample battle's forces
// against one of 2 copies, side by side in one run.  Every copy is the whole
// sample battle ("sample_battle.mis" as shipped, with its script stocking the
// carrier's hangar, the cruiser's catapult and the island's airfield) on an
// island of its own: the sample island repeated over a square of 5 × 5
// tiles, with one battle zone over all, the same map for both battles.  A
// copy makes 24 ships, aircraft and island units, so 25 copies make about
// 600.  Each battle runs its first steps (the aircraft stocked, the first
// rounds fired), then is saved with `saveAll` and the save loaded by a
// fresh game's activation, which calls `loadAll`.
//
// The larger battle may write at most 1.1 times the unit ratio of
// attributes and take at most 1.4 times the unit ratio of time, to save and
// to load.  The load's time runs from the mission script, which `loadAll`
// runs after the map and before the units, to the end of the activation:
// the map's part is the same for both battles and is counted apart ("load
// map ms").  The counters give, per battle, the units of the unit manager
// (all of them, as the save holds them: the ships' turrets and guns and the
// rounds in flight too) and those that are no unit's part, the attributes
// of the save and the fastest of the saves' and loads' times; then the
// ratios of 25 to 2 of units, attributes, save and load time, the last
// three also as shares of the unit ratio.  Run under a display (xvfb-run).

#include "TLSaveResume.h"
#include "WorldBenchGame.h"

#include "TLUnit.h"
#include "TLUnitManager.h"

#include <OgreLog.h>
#include <OgreLogManager.h>

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using BenchClock = std::chrono::steady_clock;

constexpr std::uint32_t SEED = 1902;
constexpr int SMALL_COPIES = 2;
constexpr int LARGE_COPIES = 25;
// The square of islands, as many wide as the larger battle needs.
constexpr int TILES = 5;
constexpr double TILE = 8000.0;
const char* const MAP = "sample_isle_square";
// The battle's first steps: the victory check stocks the aircraft within
// the first second, and the fighting begins.
constexpr int WARM_UP_STEPS = 450;
constexpr int SAVES = 5;
constexpr int LOADS = 3;
constexpr double MOST_COUNTED_GROWTH = 1.1;
constexpr double MOST_TIME_GROWTH = 1.4;
// What the mission script of the loaded battle writes to the log.
const char* const UNITS_MARK = "save growth bench: the saved units load now";

std::string missionName(int copies) { return "save_growth_" + std::to_string(copies); }

// The sample island on every tile of the square, the battle zone over all.
std::string mapScript()
{
    const std::string last = std::to_string(TILES - 1);
    const std::string zone = std::to_string(TILE * TILES + 16000.0);
    const std::string centre = std::to_string(TILE * (TILES - 1) / 2.0);
    return "for i = 0, " + last + " do\n"
           "    for j = 0, " + last + " do\n"
           "        tl_create_terrain_from_heightmap (\"isle_\" .. i .. \"_\" .. j, \"sample_isle.png\",\n"
           "            \"Sample/Terrain\", 64, {x = -4000 + i * " + std::to_string(TILE) + ", y = -20,\n"
           "            z = -4000 + j * " + std::to_string(TILE) + "}, {x = 8000, y = 400, z = 8000, is_size = true})\n"
           "    end\n"
           "end\n"
           "local zone = tl_create_area (\"BattleZone\", \"Rectangular\", \"Invisible\")\n"
           "if zone then\n"
           "    zone:set_dimensions (" + zone + ", " + zone + ")\n"
           "    zone:set_position (" + centre + ", " + centre + ")\n"
           "end\n";
}

// The shipped sample script, every name it stocks standing for that unit of
// each copy; the mark tells the load's units part from its map part.
std::string missionScript(int copies)
{
    return "local stock_one = tl_add_airplane_to_airstrip\n"
           "tl_add_airplane_to_airstrip = function (base, plane, count)\n"
           "    for copy = 0, " + std::to_string(copies - 1) + " do\n"
           "        stock_one (base .. \"_\" .. copy, plane, count)\n"
           "    end\n"
           "end\n"
           "require (\"res://sample_battle.lua\")\n"
           "log_message (\"" + UNITS_MARK + "\")\n";
}

TiXmlElement* childOf(TiXmlElement* parent, const char* name)
{
    return parent != nullptr ? parent->FirstChildElement(name) : nullptr;
}

void setValue(TiXmlElement* parent, const char* name, const std::string& value)
{
    if (TiXmlElement* element = childOf(parent, name))
        element->SetAttribute("value", value.c_str());
}

// Copy `copy` of one unit of the sample mission, on the copy's tile.
void addCopy(TiXmlElement& units, const TiXmlElement& original, int copy)
{
    std::unique_ptr<TiXmlNode> node(original.Clone());
    TiXmlElement* unit = node->ToElement();
    TiXmlElement* name = childOf(unit, "Name");
    if (name != nullptr && name->Attribute("value") != nullptr)
        setValue(unit, "Name", std::string(name->Attribute("value")) + "_" + std::to_string(copy));
    if (TiXmlElement* position = childOf(unit, "Position"))
    {
        double x = 0.0;
        double z = 0.0;
        position->QueryDoubleAttribute("x", &x);
        position->QueryDoubleAttribute("z", &z);
        position->SetDoubleAttribute("x", x + TILE * (copy % TILES));
        position->SetDoubleAttribute("z", z + TILE * (copy / TILES));
    }
    units.LinkEndChild(node.release());
}

// The sample mission with `copies` copies of its units; empty when the
// shipped mission cannot be read.
std::string missionFile(int copies)
{
    const Ogre::DataStreamPtr sample = OgreExt::findCommonResourceData("sample_battle.mis");
    TiXmlDocument document;
    if (!sample)
        return {};
    document.Parse(sample->getAsString().c_str());
    TiXmlElement* root = document.Error() ? nullptr : document.RootElement();
    TiXmlElement* info = childOf(root, "MissionInfo");
    TiXmlElement* units = childOf(root, "Units");
    if (info == nullptr || units == nullptr)
        return {};
    setValue(info, "MissionName", missionName(copies));
    setValue(info, "MapName", MAP);
    TiXmlElement copied("Units");
    for (int copy = 0; copy < copies; ++copy)
        for (const TiXmlElement* unit = units->FirstChildElement(); unit != nullptr; unit = unit->NextSiblingElement())
            addCopy(copied, *unit, copy);
    root->ReplaceChild(units, copied);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

// The map and the mission of `copies` copies in the game's data.
bool addBattleData(StagedGame& game, int copies)
{
    const std::string mission = missionFile(copies);
    if (mission.empty())
        return false;
    const std::filesystem::path folder = game.installation.path("save_growth");
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (std::string(MAP) + ".lua")) << mapScript();
    std::ofstream(folder / (missionName(copies) + ".mis")) << mission;
    std::ofstream(folder / (missionName(copies) + ".lua")) << missionScript(copies);
    return OgreExt::addCommonArchiveEx(folder.string(), "FileSystem");
}

// When the engine's log received the first line holding `text`.
class LogMark : public Ogre::LogListener
{
public:
    explicit LogMark(std::string text) : mText(std::move(text))
    {
        Ogre::LogManager::getSingleton().getDefaultLog()->addListener(this);
    }
    ~LogMark() override
    {
        if (Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr(); logs != nullptr && logs->getDefaultLog())
            logs->getDefaultLog()->removeListener(this);
    }
    LogMark(const LogMark&) = delete;
    LogMark& operator=(const LogMark&) = delete;

    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool, const Ogre::String&, bool&) override
    {
        if (!at && message.find(mText) != std::string::npos)
            at = BenchClock::now();
    }

    std::optional<BenchClock::time_point> at;

private:
    std::string mText;
};

double millisecondsBetween(BenchClock::time_point from, BenchClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::size_t countAttributes(const AttributeRef& node)
{
    std::size_t count = 1;
    if (node->typeCode() != ATTR_OBJECT)
        return count;
    const ObjectAttribute& object = static_cast<const ObjectAttribute&>(*node);
    for (auto child = object.childrenBegin(); child != object.childrenEnd(); ++child)
        count += countAttributes(child->second);
    return count;
}

// What one battle size measured; times in milliseconds, the fastest.
struct Measured
{
    double units = 0.0;
    double topUnits = 0.0;
    double attributes = 0.0;
    double saveMs = std::numeric_limits<double>::infinity();
    double loadMs = std::numeric_limits<double>::infinity();
    double loadMapMs = std::numeric_limits<double>::infinity();
    ObjectAttributeRef save;
    std::string fault;
};

void saveBattle(int copies, Measured& measured)
{
    StagedGame game;
    if (!game.ready() || !addBattleData(game, copies))
    {
        measured.fault = "the staged game or the copied mission could not be set up";
        return;
    }
    world_bench::startBattle(game, MAP, SEED, "res://" + missionName(copies) + ".mis");
    for (int i = 0; i < WARM_UP_STEPS; ++i)
        if (!game.stepUndrawn())
        {
            measured.fault = "the battle ended in its first steps";
            return;
        }
    const std::vector<TLUnit*>& units = game.level->getUnitManager()->getUnitsInNameOrder();
    measured.units = static_cast<double>(units.size());
    measured.topUnits = static_cast<double>(
        std::count_if(units.begin(), units.end(), [](const TLUnit* unit) { return unit->Parent == nullptr; }));
    for (int i = 0; i < SAVES; ++i)
    {
        const BenchClock::time_point start = BenchClock::now();
        measured.save = game.level->saveAll();
        measured.saveMs = std::min(measured.saveMs, millisecondsBetween(start, BenchClock::now()));
    }
    measured.attributes = static_cast<double>(countAttributes(AttributeRef(measured.save)));
    game.deactivate();
}

void loadBattle(int copies, Measured& measured)
{
    StagedGame game;
    if (!game.ready() || !addBattleData(game, copies))
    {
        measured.fault = "the staged game or the copied mission could not be set up";
        return;
    }
    const LogMark map(std::string("tl_load_map: ") + MAP);
    const LogMark units(UNITS_MARK);
    save_resume::activateFromSave(game, measured.save);
    const BenchClock::time_point end = BenchClock::now();
    const double loaded = static_cast<double>(game.level->getUnitManager()->getUnitsInNameOrder().size());
    if (!map.at || !units.at)
        measured.fault = "the load ran no map or no mission script";
    else if (loaded != measured.units)
        measured.fault = "the loaded battle holds " + std::to_string(loaded) + " units, the saved one " +
                         std::to_string(measured.units);
    else
    {
        measured.loadMs = std::min(measured.loadMs, millisecondsBetween(*units.at, end));
        measured.loadMapMs = std::min(measured.loadMapMs, millisecondsBetween(*map.at, *units.at));
    }
    game.deactivate();
}

void report(benchmark::State& state, const std::string& size, const Measured& measured)
{
    // Also when the growth fails the run, which then shows no counters.
    std::cerr << size << " copies: " << measured.units << " units (" << measured.topUnits << " not parts), " << measured.attributes << " attributes, save "
              << measured.saveMs << " ms, load " << measured.loadMs << " ms, the load's map " << measured.loadMapMs
              << " ms\n";
    state.counters["units " + size] = measured.units;
    state.counters["units not parts " + size] = measured.topUnits;
    state.counters["attributes " + size] = measured.attributes;
    state.counters["save ms " + size] = measured.saveMs;
    state.counters["load ms " + size] = measured.loadMs;
    state.counters["load map ms " + size] = measured.loadMapMs;
}

void saveLoadGrowth(benchmark::State& state)
{
    if (!TestInstallation::hasDisplay())
    {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    Measured small;
    Measured large;
    for (auto _ : state)
    {
        saveBattle(SMALL_COPIES, small);
        saveBattle(LARGE_COPIES, large);
        // The loads taken in turns, so that a slow moment of the machine
        // falls on both alike.
        for (int i = 0; i < LOADS && small.fault.empty() && large.fault.empty(); ++i)
        {
            loadBattle(SMALL_COPIES, small);
            loadBattle(LARGE_COPIES, large);
        }
    }
    if (!small.fault.empty() || !large.fault.empty())
    {
        state.SkipWithError((small.fault.empty() ? large.fault : small.fault).c_str());
        return;
    }
    report(state, std::to_string(SMALL_COPIES), small);
    report(state, std::to_string(LARGE_COPIES), large);
    const double unitRatio = large.units / small.units;
    const double attributeRatio = large.attributes / small.attributes;
    const double saveRatio = large.saveMs / small.saveMs;
    const double loadRatio = large.loadMs / small.loadMs;
    state.counters["unit ratio"] = unitRatio;
    state.counters["attribute ratio"] = attributeRatio;
    state.counters["save time ratio"] = saveRatio;
    state.counters["load time ratio"] = loadRatio;
    state.counters["attributes of unit ratio"] = attributeRatio / unitRatio;
    state.counters["save time of unit ratio"] = saveRatio / unitRatio;
    state.counters["load time of unit ratio"] = loadRatio / unitRatio;
    if (attributeRatio > MOST_COUNTED_GROWTH * unitRatio)
        state.SkipWithError("the save's attributes grow faster than 1.1 times the units");
    else if (saveRatio > MOST_TIME_GROWTH * unitRatio || loadRatio > MOST_TIME_GROWTH * unitRatio)
        state.SkipWithError("saving or loading grows faster than 1.4 times the units");
}
} // namespace

BENCHMARK(saveLoadGrowth)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
