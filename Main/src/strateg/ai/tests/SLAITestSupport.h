/*
 * Supplies a test with a level host, a players' file for two countries and a script manager. The
 * host installs itself when built and removes itself when destroyed, so one instance should live
 * at a time. The world ties the parts together through its member order and then fills in the file
 * that the host's configuration points to.
 */
#pragma once

// The players' surroundings without a module: a host lending a configuration
// that names the players' file and game parameters with two countries, the
// file itself from the fake resources, and a script manager.

#include "ObjectAttribute.h"
#include "SLLevelHost.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"

#include <string>

class SLAITestHost : public SLLevelHost
{
public:
    SLAITestHost()
    {
        params = makeObjectAttribute("GameParams");
        const ObjectAttributeRef countries = getChildObject(params, "Countrys", true);
        countries->addChild(AttributeRef(new IntegerAttribute("USA", 1)));
        countries->addChild(AttributeRef(new IntegerAttribute("Japan", 2)));
        // Done last, when the parameters are complete, because from here on other code can reach
        // this host.
        install(this);
    }
    ~SLAITestHost() override { install(nullptr); }
    // A copy would remove the installed host when it was destroyed, while the first one was still
    // in use.
    SLAITestHost(const SLAITestHost&) = delete;
    SLAITestHost& operator=(const SLAITestHost&) = delete;

    AttributeRef getConfigValue(const std::string& path) const override
    {
        if (path == "StrategLevel.PlayersConfig")
            return AttributeRef(new StringAttribute("PlayersConfig", "res://SLPlayers.xml"));
        if (path == "StrategLevel.Misc.LandingOperation.Superiority_japan")
            return AttributeRef(new FloatAttribute("Superiority_japan", 1.5));
        // A path without an answer above gives an empty reference.
        return AttributeRef();
    }
    ObjectAttributeRef getGameParams() const override { return params; }

    // Public, so that tests can add or remove parameters after the host is installed.
    ObjectAttributeRef params;
};

// Every player starts with one of each resource.
#define SL_AI_TEST_ECONOMICS                                                                             \
    "<object name=\"Economics\"><float name=\"Income\" value=\"1\"/><float name=\"Iron\" value=\"1\"/>" \
    "<float name=\"Aluminium\" value=\"1\"/><float name=\"Oil\" value=\"1\"/></object>"

struct SLAITestWorld
{
    SLAITestWorld()
    {
        env.provider.resources["SLPlayers.xml"] =
            "<root><object name=\"Players\">"
            "<object name=\"usa\"><object name=\"ArmedForces\"/>" SL_AI_TEST_ECONOMICS
            "<string name=\"MainZone\" value=\"Hawaii\"/></object>"
            "<object name=\"japan\"><object name=\"ArmedForces\"/>" SL_AI_TEST_ECONOMICS
            "<string name=\"MainZone\" value=\"Tokyo\"/></object>"
            "</object></root>";
    }
    ScriptContext& context() { return *scripts.getCurrentContext(); }

    // Members are built in this order and destroyed in reverse, so the script manager goes first
    // while the host is still installed.
    ScriptTestEnvironment env;
    SLAITestHost host;
    ScriptManager scripts;
};
