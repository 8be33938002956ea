#pragma once

#include "HeadlessEngine.h"
#include "TLScriptFunctions.h"
#include "TLScriptTestSupport.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "UnitTestScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A battle as the unit script functions and methods see it: the facade
// registered in the script manager's context, a unit manager whose units hang
// under the module's unit root, and the unit host installed.
class UnitScriptFixture : public testing::Test
{
protected:
    UnitScriptFixture()
    {
        TLUnitHost::install(&unitHost);
        scene = new CountingSceneManager();
        for (const char* mesh : {"GUI/Empty", "GUI/EmptyZEnabled"})
            if (!Ogre::MeshManager::getSingleton().resourceExists(mesh))
                UnitTestScene::makeMesh(mesh);
        unitRoot = scene->getRootSceneNode()->createChildSceneNode("UnitRoot");
        manager = std::make_unique<TLUnitManager>(ObjectAttributeRef(), scene, unitRoot);
        host.unitRoot = unitRoot;
        facade = std::make_unique<TLScriptFunctions>(&host);
    }
    ~UnitScriptFixture() override
    {
        facade.reset();
        manager.reset();
        delete scene;
        TLUnitHost::install(nullptr);
    }

    // Runs a chunk that must not fail.
    void run(const std::string& code)
    {
        ASSERT_EQ(0, level.context->doString(code)) << level.alerts();
    }
    LuaObject global(const std::string& name) const { return level.context->getGlobal(name); }
    // The first value of a Lua expression as tostring writes it ("nil" for none).
    std::string eval(const std::string& expression)
    {
        run("r = tostring((" + expression + "))");
        return global("r").getString();
    }

    // A template in the manager's store, not read from any file.
    ObjectAttributeRef storeTemplate(const std::string& name)
    {
        ObjectAttributeRef node = makeObjectAttribute(name);
        manager->getTemplateStore()->addChild(node);
        return node;
    }
    // A registered unit made by hand, so that a test can give it what no
    // template of this build makes (a ship, a plane, a type name).
    TLUnitRef addUnit(const std::string& name, std::int32_t player = 0)
    {
        TLUnitRef unit(new TLUnit(name, makeObjectAttribute("hand_made"), unitRoot));
        unit->PlayerID = player;
        unit->Flags = TLUnit::UF_UPDATEABLE;
        manager->add(unit);
        return unit;
    }

    EveryRepeatWritten repeats;
    HeadlessEngine engine{HeadlessEngine::withOverlays()};
    ScriptLevelEnvironment level;
    FakeUnitHost unitHost;
    FakeScriptHost host;
    CountingSceneManager* scene = nullptr;
    Ogre::SceneNode* unitRoot = nullptr;
    std::unique_ptr<TLUnitManager> manager;
    std::unique_ptr<TLScriptFunctions> facade;
};
