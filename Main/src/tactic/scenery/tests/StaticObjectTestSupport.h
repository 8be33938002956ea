#pragma once

#include "ExplosionTestSupport.h"
#include "QMCC.h"
#include "StaticGeometryTestSupport.h"
#include "TLExplosion.h"
#include "TLExplosionManager.h"
#include "TLStaticCluster.h"
#include "TLStaticObject.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <memory>
#include <string>
#include <vector>

// The level as static objects see it: the world point under the mouse, and
// the building records and losses it was told of.
class StaticObjectHost : public ManagerTestHost
{
public:
    bool pickWorldPointUnder(const Ogre::Vector3& screen, Ogre::Vector3& out) const override
    {
        pickedScreens.push_back(screen);
        out = worldPoint;
        return true;
    }
    void addMapBuilding(TLStaticObject* object) override
    {
        buildings.push_back(object);
        if (listensToBuildings)
            object->addListener(&mLeaving);
    }
    void removeMapBuilding(const std::string& objectName) override { removedBuildings.push_back(objectName); }
    void countDestroyedBuilding(const std::string& houseTemplate) override { losses.push_back(houseTemplate); }

    Ogre::Vector3 worldPoint = Ogre::Vector3::ZERO;
    mutable std::vector<Ogre::Vector3> pickedScreens;
    std::vector<TLStaticObject*> buildings;
    std::vector<std::string> removedBuildings;
    std::vector<std::string> losses;
    // Listens to the buildings it is given as the level's building records
    // do; it must then outlive them.
    bool listensToBuildings = false;
    // The buildings that told it they left the map, by name.
    std::vector<std::string>& leftBuildings() { return mLeaving.names; }

private:
    struct Leaving : TLStaticObjectListener
    {
        void objectRemoved(TLStaticObject* object) override
        {
            names.push_back(object->getObjectName());
            object->removeListener(this);
        }
        std::vector<std::string> names;
    };
    Leaving mLeaving;
};

// Static objects of prototypes the test writes: the meshes are boxes of two
// materials, "live" of half-size 20, "lod3", "lod4" and "dead" of other
// sizes so that every list's vertices differ.  Template information is
// forgotten around every case, since it is kept per run.
class StaticObjectFixture : public StaticSceneryFixture
{
protected:
    static constexpr float LIVE_SIZE = 20.0f;

    StaticObjectFixture()
    {
        TLUnitManager::forgetTemplates();
        level.config = host.config;
        level.unitRoot = unitRoot;
        TLUnitHost::install(&level);
        TestMeshes::makeBox("live", TestLayout::INTERLEAVED, Ogre::VES_BLEND_WEIGHTS, LIVE_SIZE);
        TestMeshes::makeBox("lod3", TestLayout::INTERLEAVED, Ogre::VES_BLEND_WEIGHTS, 10.0f);
        TestMeshes::makeBox("lod4", TestLayout::INTERLEAVED, Ogre::VES_BLEND_WEIGHTS, 5.0f);
        TestMeshes::makeBox("dead", TestLayout::INTERLEAVED, Ogre::VES_BLEND_WEIGHTS, 3.0f);
        makeStatics();
    }
    ~StaticObjectFixture() override
    {
        objects.clear();
        statics.reset();
        explosions.reset();
        if (camera != nullptr)
            world.scene->destroyCamera(camera);
        TLExplosionManager::resetRunSettings();
        TLUnitManager::forgetTemplates();
        TLUnitHost::install(&host);
    }

    // A template `name` in the unit manager's store: one mesh component
    // with `component` inside, and `extra` beside "Components".
    void prototype(const std::string& name, const std::string& component, const std::string& extra = std::string())
    {
        const std::string body =
            "<object name=\"Components\"><object name=\"Main\">" + component + "</object></object>" + extra;
        addTemplate(name, body);
    }
    void addTemplate(const std::string& name, const std::string& body)
    {
        const AttributeRef tree = QMCC::parseText(treeText(name, body));
        manager->getTemplateStore()->removeChild(name);
        manager->getTemplateStore()->addChild(tree);
    }
    static std::string mesh(const std::string& name) { return "<string name=\"Mesh\" value=\"" + name + "\"/>"; }
    static std::string reduced(const char* key, const std::string& meshName, float depth)
    {
        return std::string("<object name=\"") + key + "\">" + mesh(meshName) + "<float name=\"Depth\" value=\"" +
               std::to_string(depth) + "\"/></object>";
    }
    static std::string number(const char* key, float value)
    {
        return std::string("<float name=\"") + key + "\" value=\"" + std::to_string(value) + "\"/>";
    }
    static std::string vector(const char* key, const Ogre::Vector3& v)
    {
        return std::string("<object name=\"") + key + "\">" + number("X", v.x) + number("Y", v.y) +
               number("Z", v.z) + "</object>";
    }
    // A map entry of the prototype, placed at `position`.
    static ObjectAttributeRef entry(const std::string& prototypeName, const Ogre::Vector3& position)
    {
        return ObjectAttributeRef(QMCC::parseText(treeText(prototypeName, vector("Position", position))));
    }
    // An object of the prototype at `position`, filed and built.
    TLStaticObject& place(const std::string& prototypeName, const Ogre::Vector3& position)
    {
        const TLStaticObjectRef object = TLStaticObject::create(entry(prototypeName, position), false);
        EXPECT_TRUE(object) << prototypeName;
        statics->addObject(object);
        object->prepareGeometry();
        objects.push_back(object);
        return *object;
    }
    // The house: live mesh, "LOD3" from 100, "LOD4" from 200, a dead mesh.
    void houseTemplate(const std::string& name = "house", const std::string& extra = std::string())
    {
        prototype(name,
                  mesh("live") + "<string name=\"DeadMesh\" value=\"dead\"/>" + reduced("LOD3", "lod3", 100.0f) +
                      reduced("LOD4", "lod4", 200.0f),
                  extra);
    }
    void houseParams(const std::string& name, const std::string& houseTemplate)
    {
        writeParams(name + ".xml", "<HouseTemplate value=\"" + houseTemplate + "\"/>");
    }

    // The index list the renderable of `material` drew in its last fill.
    std::vector<std::int32_t> drawn(const TLStaticObject& object, const char* material) const
    {
        TLStaticRenderable* renderable = object.getCluster()->getRenderable(TestMeshes::material(material));
        return TestMeshes::readIndices(renderable->getImpl());
    }
    // The indices of the object's list `list` for the material, in order.
    static std::vector<std::int32_t> listed(const TLStaticObject& object, int list, const char* material)
    {
        std::vector<std::int32_t> indices;
        for (const SharedRef<TLSOIndexInfo>& info : object.getList(list))
            if (info->getMaterial()->getName() == material)
                indices.insert(indices.end(), info->getIndices().begin(), info->getIndices().end());
        return indices;
    }
    // One visit of the object, closed as the manager closes it.
    void visit(TLStaticObject& object, float distanceSq)
    {
        object.updateLod(distanceSq);
        object.getCluster()->unlockPending();
    }

    // Explosion templates of these names, with explosions on and every one
    // counted as seen.
    void makeExplosions()
    {
        level.netClient = true;
        level.config->getOrCreateByPath(AttributePath("TLevel.ExplosionsEnabled"), ATTR_BOOLEAN)->fromString("true");
        TLExplosionManager::resetRunSettings();
        // Its root node's name is taken while it lives.
        explosions.reset();
        std::string templates;
        for (const char* name : {"BuildingDeathSmall", "BuildingDeathMedium", "BuildingDeathLarge", "ExploWave",
                                 "FireBuilding", "FireBuilding2", "FireBuilding3", "NuclearBomb"})
            templates += std::string("<object name=\"") + name + "\"><object name=\"Effects\"/></object>";
        explosions = std::make_unique<TLExplosionManager>(
            ObjectAttributeRef(QMCC::parseText(treeText("Explosions", templates))), world.root());
    }
    std::vector<std::string> explosionNames() const
    {
        std::vector<std::string> names;
        for (const TLExplosionRef& explosion : explosions->getExplosions())
            names.push_back(explosion->getName());
        return names;
    }

    // The player's camera at `position` looking at `target`.
    Ogre::Camera& lookFrom(const Ogre::Vector3& position, const Ogre::Vector3& target)
    {
        if (camera == nullptr)
        {
            camera = world.scene->createCamera("StaticObjectTestCamera");
            world.root()->createChildSceneNode()->attachObject(camera);
            camera->setNearClipDistance(1.0f);
            camera->setFarClipDistance(20000.0f);
            camera->setAspectRatio(1.0f);
            level.camera = camera;
        }
        Ogre::SceneNode* node = camera->getParentSceneNode();
        node->setPosition(position);
        node->lookAt(target, Ogre::Node::TS_WORLD);
        node->_update(true, false);
        return *camera;
    }

    StaticObjectHost level;
    std::vector<TLStaticObjectRef> objects;
    std::unique_ptr<TLExplosionManager> explosions;
    Ogre::Camera* camera = nullptr;
};
