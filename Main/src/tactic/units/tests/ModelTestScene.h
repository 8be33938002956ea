/*
 * Sets up a headless engine in which unit models can be built and their entities and particle
 * systems counted. The constructor points the particle code at a counting scene, installs the fake
 * host and creates by name the effect templates and placeholder meshes. A test then writes a port
 * tree with the static helpers, makes a unit from it and compares the counts. The manager is not
 * made until `makeManager` is called, and the destructor undoes the set-up in an order that
 * matters.
 */
#pragma once

#include "HeadlessEngine.h"
#include "OgreExt/ParticleSystems.h"
#include "TLRepeatedLog.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitMeshComponent.h"
#include "UnitTestScene.h"
#include "ValueReaders.h"

#include <OgreParticleSystemManager.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A scene for unit models: the particle machinery bound to a counting scene,
// the fake host, the smoke and port effect templates, and helpers that
// write ports the way templates carry them.
class ModelTestScene
{
public:
    // Engine plug-ins beyond the particles' may be asked for (full paths).
    explicit ModelTestScene(std::vector<std::string> plugins = {})
        : engine(HeadlessEngine::withParticles(std::move(plugins)))
    {
        scene = new CountingSceneManager();
        OgreExt::ParticleSystems::setSceneManager(scene);
        TLUnitHost::install(&host);
        // Every test starts as a new battle: no line of a kind written yet.
        TLRepeatedLog::setClock({});
        // The templates are created without emitters or settings; they exist so that a lookup by
        // name succeeds.
        for (const char* name : {"component_smoke1_plane", "component_smoke2_plane", "component_smoke3_plane",
                                 "component_smoke4_plane", "Ship/Smoke/Funnel", "Turbo", "Vihlop", "Sparks"})
            Ogre::ParticleSystemManager::getSingleton().createTemplate(
                name, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        for (const char* mesh : {"GUI/Empty", "GUI/EmptyZEnabled"})
            UnitTestScene::makeMesh(mesh);
    }
    ~ModelTestScene()
    {
        // The manager goes first, while its scene and host still exist. The particle code is then
        // cleared and handed back the engine's scene before the counting scene is deleted, so it
        // keeps no pointer to a dead scene.
        manager.reset();
        OgreExt::ParticleSystems::clear();
        OgreExt::ParticleSystems::setSceneManager(engine.scene());
        TLUnitHost::install(nullptr);
        delete marks;
        delete scene;
    }
    ModelTestScene(const ModelTestScene&) = delete;
    ModelTestScene& operator=(const ModelTestScene&) = delete;

    TLUnitManager& makeManager()
    {
        manager = std::make_unique<TLUnitManager>(makeObjectAttribute("UnitManager"), scene, scene->getRootSceneNode());
        return *manager;
    }

    std::unique_ptr<TLUnit> unit(const std::string& name, const ObjectAttributeRef& templateNode = ObjectAttributeRef())
    {
        // Without a template node the unit gets an empty one named after it: "Plane" is built from
        // "Plane_t".
        auto built = std::make_unique<TLUnit>(name, templateNode ? templateNode : makeObjectAttribute(name + "_t"),
                                              scene->getRootSceneNode());
        built->setMaxHealth(100.0f);
        built->setHealth(100.0f);
        return built;
    }

    static void setNumber(const ObjectAttributeRef& node, const std::string& name, double value)
    {
        // The cast is unchecked, so a child that already has this name must be of the type asked
        // for; the text and boolean setters below share this rule.
        static_cast<FloatAttribute*>(node->getChildOrCreate(name, ATTR_FLOAT).get())->setValue(value);
    }
    static void setText(const ObjectAttributeRef& node, const std::string& name, const std::string& value)
    {
        static_cast<StringAttribute*>(node->getChildOrCreate(name, ATTR_STRING).get())->setValue(value);
    }
    static void setBool(const ObjectAttributeRef& node, const std::string& name, bool value)
    {
        static_cast<BooleanAttribute*>(node->getChildOrCreate(name, ATTR_BOOLEAN).get())->setValue(value);
    }
    static void setVector(const ObjectAttributeRef& node, const std::string& name, const Ogre::Vector3& value)
    {
        // Unlike the setters above, this adds a newly written node, so the old child is removed
        // first to avoid two of the same name.
        node->removeChild(name);
        node->addChild(writeVector3(name, value));
    }
    // A bubble child named `name`; a negative radius leaves "Radius" out.
    static void addBubble(const ObjectAttributeRef& port, const std::string& name, const Ogre::Vector3* centre,
                          float radius)
    {
        // Missing levels are created on the way, giving HitBubbles, then the bubble, then
        // "Translate" and "Radius" with its "R". A null centre leaves "Translate" out, while a
        // radius of 0 is still written.
        const ObjectAttributeRef bubble = getChildObject(getChildObject(port, "HitBubbles", true), name, true);
        if (centre != nullptr)
            setVector(bubble, "Translate", *centre);
        if (radius >= 0.0f)
            setNumber(getChildObject(bubble, "Radius", true), "R", radius);
    }
    static ObjectAttributeRef meshPort(const std::string& name, const std::string& mesh)
    {
        ObjectAttributeRef port = makeObjectAttribute(name);
        setText(port, "Mesh", mesh);
        return port;
    }
    std::size_t particleCount() { return scene->objectCount("ParticleSystem"); }
    std::size_t entityCount() { return scene->objectCount("Entity"); }

    // Declared first so that it is built before the other members and destroyed after them; the
    // scene and the marks are deleted by hand in the destructor.
    HeadlessEngine engine;
    RecordingLogSink log;
    FakeUnitHost host;
    CountingSceneManager* scene = nullptr;
    TLSelectionMarkManager* marks = new TLSelectionMarkManager();
    std::unique_ptr<TLUnitManager> manager;
};
