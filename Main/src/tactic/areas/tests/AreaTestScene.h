/*
 * Gives a test a headless engine, a captured log, a scene and an area manager ready for use.
 * Fixtures inherit AreaTestScene and use its members directly. Setup runs engine, log, materials,
 * scene, manager, and the manager goes before the scene it was given.
 */
#pragma once

#include "HeadlessEngine.h"
#include "Log.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLAreaMinimapRenderable.h"
#include "TLOutlinedAreaAppearance.h"
#include "TLSolidAreaAppearance.h"
#include "UnitTestScene.h"

#include <OgreMaterialManager.h>

#include <memory>
#include <string>
#include <vector>

// Every line the code under test logs, with its level.
class AreaLogLines : public LogSink
{
public:
    // One sink serves the whole program, so only one recorder can listen at a time; the destructor
    // unhooks it before its lines are gone.
    AreaLogLines() { setLogSink(this); }
    ~AreaLogLines() override { setLogSink(nullptr); }
    void write(const std::string& line, int level) override { lines.push_back({line, level}); }
    std::vector<std::string> containing(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const Line& line : lines)
            if (line.text.find(text) != std::string::npos)
                found.push_back(line.text);
        return found;
    }
    std::vector<std::string> warnings() const
    {
        std::vector<std::string> found;
        for (const Line& line : lines)
            if (line.level == 2)
                found.push_back(line.text);
        return found;
    }

    struct Line
    {
        std::string text;
        int level;
    };
    std::vector<Line> lines;
};

// A windowless engine with a scene, the three area materials and an area
// manager with the battle's five factories.
class AreaTestScene
{
public:
    AreaTestScene()
    {
        // Created only when absent, since Ogre refuses a second resource of the same name.
        for (const char* material : {TLSolidAreaAppearance::MATERIAL, TLOutlinedAreaAppearance::MATERIAL,
                                     TLAreaMinimapRenderable::MATERIAL})
            if (!Ogre::MaterialManager::getSingleton().getByName(material))
                Ogre::MaterialManager::getSingleton().create(material, Ogre::RGN_DEFAULT);
        scene = std::make_unique<CountingSceneManager>();
        manager = std::make_unique<TLAreaManager>(scene.get());
        manager->registerStandardFactories();
        // Drops what the setup logged, so a test finds only lines of its own making.
        log.lines.clear();
    }
    ~AreaTestScene()
    {
        // Explicit, so the order does not hang on how the members are declared. A test may have
        // reset the manager already.
        manager.reset();
        scene.reset();
    }

    // The scene's nodes whose names begin with the text.
    std::size_t nodesNamed(const std::string& prefix) const
    {
        std::size_t count = 0;
        // Looks at direct children only: an area attached to some other node is not counted.
        for (Ogre::Node* child : scene->getRootSceneNode()->getChildren())
            count += child->getName().compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        if (manager && manager->getRootNode())
            for (Ogre::Node* child : manager->getRootNode()->getChildren())
                count += child->getName().compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return count;
    }

    // Declared first, so it is built before the members that need it and destroyed after them.
    HeadlessEngine engine;
    AreaLogLines log;
    std::unique_ptr<CountingSceneManager> scene;
    std::unique_ptr<TLAreaManager> manager;
};
