/*
 * Builds a small world for unit tests: an XML parameter tree glued together from string macros, a
 * level host that hands the tree out, and a unit manager on top. The host registers itself as the
 * installed SLLevelHost for as long as it lives, so code under test reads its parameters, flags
 * and texts from there. SLUnitTestWorld adds the script environment and a random stream and
 * creates the manager last. Tests then name a model by a dotted path such as Ships.Cruiser and get
 * a unit built from its Prototype node. Keep one host alive at a time, because destroying a host
 * clears the installed pointer.
 */
#pragma once

// Game parameters of a few unit types and models, lent through a host whose
// debug mode, main-menu flag and configuration tests set.

#include "ObjectAttribute.h"
#include "QMCC.h"
#include "SLLevelHost.h"
#include "SLRandom.h"
#include "SLUnitManager.h"
#include "ScriptTestSupport.h"

#include <map>
#include <memory>
#include <string>

// Cruiser 0, Fighter 1, Tanker 2, Transport 3, Submarine 4.
#define SL_UNIT_TEST_TYPES                                                                                       \
    "<object name=\"UnitsType\">"                                                                                \
    "<object name=\"Cruiser\"><integer name=\"Num\" value=\"0\"/><string name=\"Type\" value=\"Warship\"/></object>" \
    "<object name=\"Fighter\"><integer name=\"Num\" value=\"1\"/><string name=\"Type\" value=\"Fighter\"/></object>" \
    "<object name=\"Tanker\"><integer name=\"Num\" value=\"2\"/><string name=\"Type\" value=\"Supply\"/></object>"   \
    "<object name=\"Transport\"><integer name=\"Num\" value=\"3\"/></object>"                                    \
    "<object name=\"Submarine\"><integer name=\"Num\" value=\"4\"/><string name=\"Type\" value=\"Warship\"/></object>" \
    "</object>"

// Maps a type number to its models and to the table that holds each of them. Type 0 has two
// models, one for each country, and type 3 has no entry, so a lookup by type must cope with a gap.
// Model names need not match type names: type 4 is Submarine, but its model is Sub.
#define SL_UNIT_TEST_BY_TYPE                                                                                \
    "<object name=\"UnitsByType\">"                                                                         \
    "<object name=\"0\"><object name=\"Cruiser\"><string name=\"ChildTable\" value=\"Ships\"/></object>"    \
    "<object name=\"JapCruiser\"><string name=\"ChildTable\" value=\"Ships\"/></object></object>"           \
    "<object name=\"1\"><object name=\"Fighter\"><string name=\"ChildTable\" value=\"Airplanes\"/></object></object>" \
    "<object name=\"2\"><object name=\"Tanker\"><string name=\"ChildTable\" value=\"Ships\"/></object></object>" \
    "<object name=\"4\"><object name=\"Sub\"><string name=\"ChildTable\" value=\"Ships\"/></object></object>" \
    "</object>"

// Attributes sit on two levels, some on the model and some on its Prototype, so tests cover both
// places. Some texts are irregular: the cruiser's ammo list mixes commas and spaces and ends in a
// name without an amount, and its SuperRifles text names Nope, which the Rifles table does not
// have.
#define SL_UNIT_TEST_MODELS                                                                                   \
    "<object name=\"Ships\">"                                                                                 \
    "<object name=\"Cruiser\"><integer name=\"Country\" value=\"1\"/><integer name=\"Type\" value=\"0\"/>"    \
    "<float name=\"Speed\" value=\"30\"/><float name=\"MaxSpeed\" value=\"35\"/><float name=\"Fuel\" value=\"1500\"/>" \
    "<integer name=\"Crew\" value=\"800\"/><integer name=\"MinCrew\" value=\"400\"/>"                         \
    "<string name=\"AmmoLoadingTemplate\" value=\"Shell, 20, Bomb 4, Odd\"/>"                                 \
    "<object name=\"Prototype\"><string name=\"FullModName\" value=\"Ships.Cruiser.Prototype\"/>"            \
    "<float name=\"RadarRange\" value=\"12.7\"/><string name=\"SuperRifles\" value=\"Gun203.2.Nope.5\"/></object>" \
    "</object>"                                                                                               \
    "<object name=\"JapCruiser\"><integer name=\"Country\" value=\"2\"/><integer name=\"Type\" value=\"0\"/>" \
    "<object name=\"Prototype\"><string name=\"FullModName\" value=\"Ships.JapCruiser.Prototype\"/></object></object>" \
    "<object name=\"Tanker\"><integer name=\"Country\" value=\"1\"/><integer name=\"Type\" value=\"2\"/>"     \
    "<float name=\"Vitality\" value=\"5000\"/>"                                                               \
    "<object name=\"Prototype\"><string name=\"FullModName\" value=\"Ships.Tanker.Prototype\"/></object></object>" \
    "<object name=\"Sub\"><integer name=\"Country\" value=\"1\"/><integer name=\"Type\" value=\"4\"/>"        \
    "<float name=\"StoreCapacity\" value=\"50\"/>"                                                            \
    "<object name=\"Prototype\"><string name=\"FullModName\" value=\"Ships.Sub.Prototype\"/>"                \
    "<string name=\"Sonar\" value=\"S1\"/></object></object>"                                                 \
    "</object>"                                                                                               \
    "<object name=\"Airplanes\">"                                                                             \
    "<object name=\"Fighter\"><integer name=\"Country\" value=\"1\"/><integer name=\"Type\" value=\"1\"/>"    \
    "<string name=\"QMU\" value=\"fighter\"/>"                                                                \
    "<object name=\"Prototype\"><string name=\"FullModName\" value=\"Airplanes.Fighter.Prototype\"/>"        \
    "<float name=\"MaxFuel\" value=\"400\"/><float name=\"AmmoWeight\" value=\"120\"/>"                 \
    "<boolean name=\"IsJammer\" value=\"true\"/></object></object>"     \
    "</object>"

// The cruiser's names run Delta, Alpha, Charlie, Bravo by key, so a test can tell key order from
// alphabetical order. Gun203 leads through DefaultAmmo to Shell, whose weight of 800 stands in
// Ammos.
#define SL_UNIT_TEST_TABLES                                                                                    \
    "<object name=\"Ammos\"><object name=\"Shell\"><float name=\"Weight\" value=\"800\"/></object>"           \
    "<object name=\"Bomb\"><float name=\"Weight\" value=\"250\"/></object></object>"                           \
    "<object name=\"Rifles\"><object name=\"Gun203\"><integer name=\"AmmoStorage\" value=\"150\"/>"           \
    "<string name=\"DefaultAmmo\" value=\"Shell\"/></object></object>"                                        \
    "<object name=\"ShipsNames\"><object name=\"Cruiser\"><string name=\"a\" value=\"IDS_Delta\"/>"           \
    "<string name=\"b\" value=\"IDS_Alpha\"/><string name=\"c\" value=\"IDS_Charlie\"/>"                      \
    "<string name=\"d\" value=\"IDS_Bravo\"/></object></object>"

// Adjacent literals join into one document, so each macro above must close every object it opens.
#define SL_UNIT_TEST_PARAMS                                                                                    \
    "<root><object name=\"GameParams\">" SL_UNIT_TEST_TYPES SL_UNIT_TEST_BY_TYPE SL_UNIT_TEST_MODELS          \
    SL_UNIT_TEST_TABLES "</object></root>"

class SLUnitTestHost : public SLLevelHost
{
public:
    // Installs itself in the body, after all members, the flags included, have their values.
    explicit SLUnitTestHost(const std::string& paramsXml = SL_UNIT_TEST_PARAMS)
        : params(QMCC::parseText(paramsXml))
    {
        install(this);
    }
    // Clears the installed host without comparing it to this one, so a second host must not
    // overlap with this one.
    ~SLUnitTestHost() override { install(nullptr); }
    // A copy would never install itself, yet its destructor would clear the host that is
    // installed.
    SLUnitTestHost(const SLUnitTestHost&) = delete;
    SLUnitTestHost& operator=(const SLUnitTestHost&) = delete;

    ObjectAttributeRef getGameParams() const override { return params; }
    bool isDebugMode() const override { return debug; }
    bool isMainMenuActive() const override { return mainMenu; }
    bool isMissionMode() const override { return mission; }
    // Falls back to the key: with no entry for IDS_Alpha the result is the text IDS_Alpha.
    StringW getString(const std::string& key) const override
    {
        const auto found = texts.find(key);
        return utf8ToUtf16(found != texts.end() ? found->second : key);
    }
    // Searches the same map as getString, but a missing key gives an empty string, so a caller can
    // tell that there is no text.
    StringW getTextString(const std::string& key) const override
    {
        const auto found = texts.find(key);
        return found != texts.end() ? utf8ToUtf16(found->second) : StringW();
    }
    // The key is turned into a std::string on the way, so it must not be null.
    StringW getSpecText(const char* key) const override { return getTextString(key); }
    LuaObject getTutorialHandler(const std::string& name) const override
    {
        const auto found = handlers.find(name);
        return found != handlers.end() ? found->second : LuaObject();
    }

    // The getters read these members on each call, so a test may change them after the manager
    // exists.
    ObjectAttributeRef params;
    bool debug = false;
    bool mainMenu = false;
    bool mission = false;
    // Every text table at once: a key without an entry is its own string
    // and has no one-line text or template.
    std::map<std::string, std::string> texts;
    std::map<std::string, LuaObject> handlers;
};

// The host, the random stream and a manager.
struct SLUnitTestWorld
{
    // The body runs once env, host and random are built, so the manager finds an installed host
    // from its first moment.
    explicit SLUnitTestWorld(const std::string& paramsXml = SL_UNIT_TEST_PARAMS) : host(paramsXml)
    {
        manager = std::make_unique<SLUnitManager>();
    }
    // Paths start below GameParams, as in Ships.Cruiser or Ships.Cruiser.Prototype.
    ObjectAttributeRef model(const std::string& path) const
    {
        return getAttributeByPath<ObjectAttribute>(host.params, AttributePath(path), false);
    }
    // Builds from the Prototype node: Ships.Tanker gives a unit of that model with the
    // modification Ships.Tanker.Prototype.
    std::int32_t create(const std::string& path, std::int32_t id = -1)
    {
        return manager->createUnit(path, model(path + ".Prototype"), id);
    }

    // The order of the members matters. They are destroyed from the bottom up, so the manager goes
    // first, then the random stream, then the host with its Lua handlers, and the script
    // environment last.
    ScriptTestEnvironment env;
    SLUnitTestHost host;
    SLRandom random{1};
    std::unique_ptr<SLUnitManager> manager;
};
