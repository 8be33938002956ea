// A unit template as a mod folder may carry it: data-tree text whose object
// is built into a unit of a windowless scene the way a battle builds one, its
// guns' port limits read from its ports, and every node's bounds updated as
// before a frame is drawn.  Every mesh the template names exists as a small
// box, so that each part, hit bubble and level of detail is read.

#include "FuzzSupport.h"
#include "tactic/FuzzUnitHost.h"
#include "HeadlessEngine.h"
#include "ObjectAttribute.h"
#include "OgreExt/Exception.h"
#include "QMCC.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <exception>
#include <memory>
#include <set>
#include <string>

namespace
{
struct World
{
    World() { TLUnitHost::install(&host); }

    HeadlessEngine engine{HeadlessEngine::withParticles()};
    FuzzUnitHost host;
    // Bound to the particle façade by the engine.
    Ogre::SceneManager* scene = engine.scene();
};

World* world = nullptr;

// The names of the meshes the parts of `node` and below name, as the model
// builder reads them ("Mesh", or a port's "PortType" with ".mesh").
void collectMeshes(const ObjectAttributeRef& node, std::set<std::string>& meshes, int depth)
{
    if (!node || depth > 64)
        return;
    for (auto child = node->childrenBegin(); child != node->childrenEnd(); ++child)
    {
        const AttributeRef& value = child->second;
        if (!value)
            continue;
        if (value->typeCode() == ATTR_STRING)
        {
            const std::string text = static_cast<const StringAttribute*>(value.get())->readValue();
            if (child->first == "Mesh" && !text.empty())
                meshes.insert(text);
            else if (child->first == "PortType")
                meshes.insert(text + ".mesh");
        }
        else if (value->typeCode() == ATTR_OBJECT)
            collectMeshes(ObjectAttributeRef(value), meshes, depth + 1);
    }
}

void makeMeshes(const std::set<std::string>& names)
{
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    for (const std::string& name : names)
        if (!meshes.resourceExists(name))
            meshes.createManual(name, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME)
                ->_setBounds(Ogre::AxisAlignedBox(-1, -1, -1, 1, 1, 1));
}

void removeMeshes(const std::set<std::string>& names)
{
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    for (const std::string& name : names)
        if (meshes.resourceExists(name))
            meshes.remove(name, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
}

void buildUnit(const ObjectAttributeRef& unitTemplate)
{
    auto manager = std::make_unique<TLUnitManager>(makeObjectAttribute("UnitManager"), world->scene,
                                                   world->scene->getRootSceneNode());
    const std::string name = unitTemplate->getName();
    manager->getTemplateStore()->addChild(unitTemplate);
    TLUnitRef unit;
    try
    {
        // The level's callers take a unit that cannot be built as an error.
        OgreExt::ScopedSilentMode silent;
        unit = manager->instantiate(world->scene->getRootSceneNode(), name, "FuzzUnit", true);
    }
    catch (const std::exception&)
    {
        return;
    }
    if (unit)
    {
        // The template's ports as its guns' seats, each gun of its own kind.
        if (const ObjectAttributeRef ports = getChildObject(unitTemplate, "Ports", false))
            for (auto port = ports->childrenBegin(); port != ports->childrenEnd(); ++port)
                if (port->second && port->second->typeCode() == ATTR_OBJECT)
                    unit->loadPortLimits(ObjectAttributeRef(port->second));
        world->scene->getRootSceneNode()->_update(true, false);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    world = new World();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const AttributeRef tree = QMCC::parseText(std::string(reinterpret_cast<const char*>(data), size));
    if (!tree || tree->typeCode() != ATTR_OBJECT || tree->getName().empty())
        return 0;
    const ObjectAttributeRef unitTemplate(tree);
    std::set<std::string> meshes;
    collectMeshes(unitTemplate, meshes, 0);
    makeMeshes(meshes);
    buildUnit(unitTemplate);
    removeMeshes(meshes);
    return 0;
}
