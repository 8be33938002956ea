#pragma once

// Every scene node, movable object, material and overlay element the engine
// holds, by name: taken before a module runs and again after it is destroyed,
// the difference is what the module left behind.  The engine keeps no public
// list of its overlay elements and scene nodes, so they are read through
// pointers to the managers' members (a derived class may name them).

#include <OgreMaterialManager.h>
#include <OgreMovableObject.h>
#include <OgreOverlayManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <iterator>
#include <set>
#include <string>

namespace engine_census
{
struct OverlayElements : Ogre::OverlayManager
{
    static std::set<std::string> names(Ogre::OverlayManager& manager)
    {
        std::set<std::string> result;
        for (const auto& entry : manager.*(&OverlayElements::mInstances))
            result.insert(entry.first);
        return result;
    }
};

struct SceneNodes : Ogre::SceneManager
{
    static std::set<std::string> names(Ogre::SceneManager& scene)
    {
        std::set<std::string> result;
        for (const Ogre::SceneNode* node : scene.*(&SceneNodes::mSceneNodes))
            result.insert(node->getName());
        return result;
    }
};
}

struct EngineCensus
{
    explicit EngineCensus(Ogre::SceneManager& scene)
    {
        nodes = engine_census::SceneNodes::names(scene);
        for (const auto& factory : Ogre::Root::getSingleton().getMovableObjectFactories())
            for (const auto& object : scene.getMovableObjects(factory.first))
                movables.insert(factory.first + " " + object.first);
        auto resources = Ogre::MaterialManager::getSingleton().getResourceIterator();
        while (resources.hasMoreElements())
            materials.insert(resources.getNext()->getName());
        elements = engine_census::OverlayElements::names(Ogre::OverlayManager::getSingleton());
    }

    // Leaves out the materials whose names start with `prefix`: those kept
    // on purpose for whoever needs them next.
    void forgetMaterials(const std::string& prefix)
    {
        for (auto it = materials.begin(); it != materials.end();)
            it = it->compare(0, prefix.size(), prefix) == 0 ? materials.erase(it) : std::next(it);
    }

    // What this census holds and `before` did not, one line per kind.
    std::string newSince(const EngineCensus& before) const
    {
        return added("scene nodes", nodes, before.nodes) + added("movable objects", movables, before.movables) +
               added("materials", materials, before.materials) +
               added("overlay elements", elements, before.elements);
    }

    std::set<std::string> nodes;
    std::set<std::string> movables;
    std::set<std::string> materials;
    std::set<std::string> elements;

private:
    static std::string added(const char* kind, const std::set<std::string>& now, const std::set<std::string>& then)
    {
        std::string names;
        for (const std::string& name : now)
            if (then.count(name) == 0)
                names += " '" + name + "'";
        return names.empty() ? std::string() : std::string(kind) + ":" + names + "\n";
    }
};
