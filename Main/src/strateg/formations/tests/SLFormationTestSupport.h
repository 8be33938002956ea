/*
 * Builds a small game world in memory, so that unit and formation code can run against parameters
 * parsed from an XML string. The host answers what the game code asks from public fields a test
 * can set, and stores what that code sends back, such as camera moves and tutorial values, for the
 * test to inspect. The world constructs log, scripts, host and random stream first and the two
 * managers last, then tears the managers down first. Its helpers look up types in the host's
 * parameter tree and pass them to the managers. Tests and game code share one parameter tree and
 * one configuration tree through the host.
 */
#pragma once

// A world of units and formations without a module: the sample unit types
// with a carrier that names its air group, the formation types, a
// configuration and a formation manager.

#include "AttributePath.h"
#include "ConfigValues.h"
#include "QMCC.h"
#include "SLFormation.h"
#include "SLFormationAction.h"
#include "SLFormationManager.h"
#include "SLLevelHost.h"
#include "SLRandom.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"
#include "TreeValues.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Unit types: Cruiser 0, Fighter 1, Tanker 2, Transport 3, Submarine 4.
// Ship models: Cruiser (radar 12, speed 30, 40 passengers), Carrier (carries
// "Fighter_Group" of two airplanes, speed 20), Tanker (speed 10, an oil hold),
// Sub; one airplane model, Fighter (a jammer).
#define SL_FORMATION_TEST_PARAMS                                                                                  \
    "<root><object name=\"GameParams\">"                                                                          \
    "<object name=\"UnitsType\">"                                                                                 \
    "<object name=\"Cruiser\"><integer name=\"Num\" value=\"0\"/></object>"                                       \
    "<object name=\"Fighter\"><integer name=\"Num\" value=\"1\"/></object>"                                       \
    "<object name=\"Tanker\"><integer name=\"Num\" value=\"2\"/></object>"                                        \
    "<object name=\"Transport\"><integer name=\"Num\" value=\"3\"/></object>"                                     \
    "<object name=\"Submarine\"><integer name=\"Num\" value=\"4\"/></object>"                                     \
    "</object>"                                                                                                   \
    "<object name=\"UnitsByType\">"                                                                               \
    "<object name=\"0\"><object name=\"Cruiser\"><string name=\"ChildTable\" value=\"Ships\"/></object>"          \
    "<object name=\"Carrier\"><string name=\"ChildTable\" value=\"Ships\"/></object></object>"                    \
    "<object name=\"1\"><object name=\"Fighter\"><string name=\"ChildTable\" value=\"Airplanes\"/></object></object>" \
    "<object name=\"2\"><object name=\"Tanker\"><string name=\"ChildTable\" value=\"Ships\"/></object></object>"  \
    "<object name=\"4\"><object name=\"Sub\"><string name=\"ChildTable\" value=\"Ships\"/></object></object>"     \
    "</object>"                                                                                                   \
    "<object name=\"Ships\">"                                                                                     \
    "<object name=\"Cruiser\"><integer name=\"Type\" value=\"0\"/><float name=\"Speed\" value=\"30\"/>"           \
    "<integer name=\"Passengers\" value=\"40\"/>"                                                                 \
    "<object name=\"Prototype\"><float name=\"RadarRange\" value=\"12\"/></object></object>"                      \
    "<object name=\"Carrier\"><integer name=\"Type\" value=\"0\"/><float name=\"Speed\" value=\"20\"/>"           \
    "<string name=\"Airgroup\" value=\"Fighter_Group\"/><integer name=\"AirplanesCount\" value=\"2\"/>"           \
    "<integer name=\"Passengers\" value=\"5\"/>"                                                                  \
    "<object name=\"Prototype\"/></object>"                                                                       \
    "<object name=\"Tanker\"><integer name=\"Type\" value=\"2\"/><float name=\"Speed\" value=\"10\"/>"            \
    "<float name=\"StoreCapacity\" value=\"1000\"/><object name=\"Prototype\"/></object>"                         \
    "<object name=\"Sub\"><integer name=\"Type\" value=\"4\"/><float name=\"Speed\" value=\"15\"/>"               \
    "<object name=\"Prototype\"/></object>"                                                                       \
    "</object>"                                                                                                   \
    "<object name=\"Airplanes\">"                                                                                 \
    "<object name=\"Fighter\"><integer name=\"Type\" value=\"1\"/><float name=\"Speed\" value=\"400\"/>"          \
    "<integer name=\"Passengers\" value=\"7\"/>"                                                                  \
    "<object name=\"Prototype\"><boolean name=\"IsJammer\" value=\"true\"/></object></object>"                    \
    "</object>"                                                                                                   \
    "<object name=\"Resources\"><object name=\"Oil\"><float name=\"Weight\" value=\"1\"/></object></object>"      \
    "<object name=\"Formations\">"                                                                                \
    "<object name=\"Division_usa\"><string name=\"FishType\" value=\"Surface\"/></object>"                        \
    "<object name=\"Fighter_Group\"><string name=\"Kind\" value=\"Avia\"/></object>"                              \
    "<object name=\"Tanker_Division_usa\"><string name=\"FishType\" value=\"Tanker\"/></object>"                  \
    "<object name=\"TransUnitFormation\"/>"                                                                       \
    "</object>"                                                                                                   \
    "</object></root>"

// The game parameters above and a configuration of dotted keys.
class SLFormationTestHost : public SLLevelHost
{
public:
    // A custom paramsXml replaces the whole default tree and is not merged with it, so it has to
    // hold each type and model the test asks for. Both trees are built in the initializer list
    // because the setters in the body write into config, and install comes last, when those
    // defaults are already in place.
    explicit SLFormationTestHost(const std::string& paramsXml = SL_FORMATION_TEST_PARAMS)
        : params(QMCC::parseText(paramsXml)), config(new ObjectAttribute("Config"))
    {
        // These two ranges are the only configuration keys present at the start. A test can
        // overwrite them with another setFloat on the same path, or take them out with
        // removeKey("StrategLevel", "ShipVRange").
        setFloat("StrategLevel.AirplaneVRange", 60.0);
        setFloat("StrategLevel.ShipVRange", 40.0);
        install(this);
    }
    // Withdraws the pointer given to install in the constructor, so that it does not outlive this
    // object.
    ~SLFormationTestHost() override { install(nullptr); }
    // Copying is barred because the object's own address is what gets installed. A copy would not
    // be installed itself, yet its destructor would still call install(nullptr) while the first
    // host is in use.
    SLFormationTestHost(const SLFormationTestHost&) = delete;
    SLFormationTestHost& operator=(const SLFormationTestHost&) = delete;

    // Finds or creates the attribute at the dotted path, then stores the value as text.
    // std::to_string writes six decimals, so 60.0 goes in as "60.000000" and 0.0000001 would go in
    // as "0.000000".
    void setFloat(const std::string& path, double value)
    {
        config->getOrCreateByPath(AttributePath(path), ATTR_FLOAT)->fromString(std::to_string(value));
    }
    void setInt(const std::string& path, std::int32_t value)
    {
        config->getOrCreateByPath(AttributePath(path), ATTR_INTEGER)->fromString(std::to_string(value));
    }
    // The value is spelled out as a word, the same form the XML parameters use for IsJammer;
    // std::to_string would have given "1" or "0".
    void setBool(const std::string& path, bool value)
    {
        config->getOrCreateByPath(AttributePath(path), ATTR_BOOLEAN)->fromString(value ? "true" : "false");
    }
    // Lets a test see how code behaves when a setting is absent, which differs from a setting of
    // zero. The parent is found by its dotted path while key is a plain child name; if the parent
    // lookup gives null, nothing is changed.
    void removeKey(const std::string& parent, const std::string& key)
    {
        ObjectAttributeRef node(findConfigValue(AttributeRef(config), parent));
        if (node)
            node->removeChild(key);
    }

    // Searches the tree anew on each call, so a value changed by a setter in the middle of a test
    // is seen by the next read.
    AttributeRef getConfigValue(const std::string& path) const override
    {
        return findConfigValue(AttributeRef(config), path);
    }
    ObjectAttributeRef getGameParams() const override { return params; }
    bool isMissionMode() const override { return missionMode; }
    std::string getGameType() const override { return gameType; }
    bool hasProfile() const override { return profile; }
    std::int32_t getProfileDifficulty() const override { return difficulty; }
    bool isMainMenuActive() const override { return mainMenu; }
    // Only records the request. Points are kept in call order as x then z, so a test can check
    // both where the camera was sent and how often.
    void centerCameraOnGround(float x, float z) override { cameraCentres.emplace_back(x, z); }
    StringW getSpecText(const char* key) const override
    {
        // The search builds a std::string from key, so key must not be null. A key without an
        // entry gives an empty StringW and leaves the map unchanged.
        const auto found = specTexts.find(key);
        return found == specTexts.end() ? StringW() : found->second;
    }
    bool isGameDestroyed() const override { return gameDestroyed; }
    // Turns a stored number into a Lua value made in the current script context, which is why it
    // needs the scripts pointer. With no number under that name, or no scripts set, it returns a
    // default LuaObject. Texts stored by setTutorialString are kept in another map and are not
    // looked up here.
    LuaObject getTutorialFlag(const std::string& name) const override
    {
        const auto found = tutorialNumbers.find(name);
        if (found == tutorialNumbers.end() || !scripts)
            return LuaObject();
        return scripts->getCurrentContext()->newNumber(found->second);
    }
    void setTutorialNumber(const std::string& name, std::int32_t value, bool add) override
    {
        // With add, a name not yet in the map starts from 0, because operator[] inserts it. Adding
        // 3 to a new name gives 3, adding 2 more gives 5, and then setting 2 without add gives 2.
        tutorialNumbers[name] = add ? tutorialNumbers[name] + value : value;
    }
    void setTutorialString(const std::string& name, const std::string& text) override { tutorialStrings[name] = text; }
    // Repeats are kept: two changes to base 4 leave {4, 4}, so a test can count refreshes as well
    // as see which bases they were for.
    void baseFormationsChanged(std::int32_t baseId) override { baseListRefreshes.push_back(baseId); }
    std::int32_t getBaseJoinMode() const override { return joinMode; }
    // An empty string stands for a formation with no entry in joinProblems, so a test fills in
    // only the formations that should report something.
    std::string getJoinProblem(std::int32_t formationId) const override
    {
        const auto found = joinProblems.find(formationId);
        return found == joinProblems.end() ? std::string() : found->second;
    }
    void setNameEditing(bool editing) override { nameEditing = editing; }
    bool isNameEditing() const override { return nameEditing; }

    // The same tree that getGameParams hands out and that the world's node() searches, so a change
    // made to it by a test is seen on both sides.
    ObjectAttributeRef params;
    ObjectAttributeRef config;
    // This and the other plain fields are set directly by tests; the matching getters return the
    // current value, so a change takes effect at the next call.
    bool missionMode = false;
    std::string gameType = "arcade";
    bool profile = false;
    std::int32_t difficulty = 0;
    bool mainMenu = false;
    bool gameDestroyed = false;
    std::vector<std::pair<float, float>> cameraCentres;
    std::map<std::string, StringW> specTexts;
    std::map<std::string, std::int32_t> tutorialNumbers;
    std::map<std::string, std::string> tutorialStrings;
    // The bases whose formation list the base window was asked to refresh.
    std::vector<std::int32_t> baseListRefreshes;
    // The base window's join state as the formation tree reads it (-1: no
    // window) and the join-check results it keeps by formation.
    std::int32_t joinMode = -1;
    std::map<std::int32_t, std::string> joinProblems;
    bool nameEditing = false;
    // Not owned. It stays null until the world's constructor sets it, and a host used alone can
    // leave it null because getTutorialFlag checks it.
    ScriptManager* scripts = nullptr;
};

// Log and scripts, the host, the random stream, a unit manager and a
// formation manager made on the scripts' context.
struct SLFormationTestWorld
{
    // The host is already installed when the body runs, since members are constructed before it.
    // The scripts pointer is set before the managers are made, so the host can produce Lua numbers
    // even during their construction.
    explicit SLFormationTestWorld(const std::string& paramsXml = SL_FORMATION_TEST_PARAMS) : host(paramsXml)
    {
        host.scripts = &scripts;
        units = std::make_unique<SLUnitManager>();
        formations = std::make_unique<SLFormationManager>();
    }
    // Formations hold units by id, so their manager goes first, while the unit manager still
    // exists. Both are gone before the host, the scripts and the log are destroyed. Keep this
    // order if another manager is added.
    ~SLFormationTestWorld()
    {
        formations.reset();
        units.reset();
    }
    // Paths start below GameParams: "Ships.Cruiser" names a model and "Formations.Fighter_Group" a
    // formation type.
    ObjectAttributeRef node(const std::string& path) const
    {
        return getAttributeByPath<ObjectAttribute>(host.params, AttributePath(path), false);
    }
    // A unit of a model under "Ships" or "Airplanes" ("Ships.Cruiser").
    std::int32_t unit(const std::string& path) { return units->createUnit(path, node(path + ".Prototype")); }
    // Takes the id that unit() returned, which is also the form in which child() passes units to a
    // formation.
    SharedRef<SLUnit> get(std::int32_t unitId) const { return units->getUnit(unitId); }
    // The names of a formation's actions, first to last.
    static std::vector<std::string> orders(const SLFormation& formation)
    {
        // The names are copied into a new list, so a result taken before an order change can be
        // compared with one taken after it.
        std::vector<std::string> names;
        for (const SLFormationAction* action : formation.getActions())
            names.push_back(action->getName());
        return names;
    }
    // Log lines that hold `part`.
    std::int32_t countLog(const std::string& part) const
    {
        // Counts lines, not occurrences: a line that holds the text twice adds 1. An empty text is
        // found in every line and so gives the total number of lines.
        std::int32_t found = 0;
        for (const std::string& line : env.log.lines)
            found += line.find(part) != std::string::npos ? 1 : 0;
        return found;
    }
    // A formation of a type under "Formations"; "" gives one without a type.
    SLFormation& formation(const std::string& type = "Division_usa")
    {
        // The empty name is caught before the lookup, so that a null type reaches the manager
        // instead of the result of searching for "Formations.". The result is dereferenced
        // unchecked, so the manager has to return a formation.
        return *formations->createEmptyFormation(type.empty() ? ObjectAttributeRef() : node("Formations." + type));
    }
    // `parent` takes a new child that holds the units.
    SLFormation& child(SLFormation& parent, std::initializer_list<std::int32_t> unitIds,
                       const std::string& type = "Division_usa")
    {
        // The new formation is attached before it gets any units, so they join one that already
        // has its parent. Units are added in the order listed, and an empty list leaves an
        // attached child without units.
        SLFormation& made = formation(type);
        parent.attachChild(&made);
        for (std::int32_t id : unitIds)
            made.addUnit(id, false);
        return made;
    }

    // Members are constructed in the order written here and destroyed in reverse, so the log and
    // script environment comes before everything else and outlasts it.
    ScriptTestEnvironment env;
    ScriptManager scripts;
    // Declared after scripts, so it is destroyed before them and its raw scripts pointer stays
    // valid for its whole life.
    SLFormationTestHost host;
    // The seed is fixed at 1, so each world starts its random stream from the same seed.
    SLRandom random{1};
    // Held by pointer, like the formation manager, so that creation can wait for the constructor
    // body and the destructor can choose the order of removal. Both are null until then.
    std::unique_ptr<SLUnitManager> units;
    std::unique_ptr<SLFormationManager> formations;
};
