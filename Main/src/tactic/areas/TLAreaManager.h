#pragma once

#include "ObjectAttribute.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Ogre
{
class SceneManager;
class SceneNode;
}

class TLArea;
class TLAreaAppearanceFactory;
class TLAreaFactory;

// The battle's named areas and the factories of their types and
// appearances.  Logic reads areas (retreats, landing zones), so they are
// kept and visited in byte-wise name order.  At most one exists; the
// tactical level makes it at activation and deletes it at deactivation, the
// battle planner of the lobby too.  Owns areas, factories and the root node
// "TLAreaManager" under the scene's root.  Main thread only.
class TLAreaManager
{
public:
    // Sets theTLAreaManager first.
    explicit TLAreaManager(Ogre::SceneManager* scene);
    // Destroys the areas, then the factories (one log line each), then the
    // root node; clears theTLAreaManager last.
    ~TLAreaManager();
    TLAreaManager(const TLAreaManager&) = delete;
    TLAreaManager& operator=(const TLAreaManager&) = delete;

    // Takes the factory over; a type that is taken throws the engine's
    // exception 6, and the caller keeps the refused factory.
    void registerAreaFactory(TLAreaFactory* factory);
    void registerAppearanceFactory(TLAreaAppearanceFactory* factory);
    // An unregistered type throws the engine's exception 7.
    TLAreaFactory* getAreaFactory(const std::string& type) const;
    TLAreaAppearanceFactory* getAppearanceFactory(const std::string& type) const;
    // "Rectangular", "Circular", "Solid", "Invisible", "Outlined", in this
    // order, as every battle has them.
    void registerStandardFactories();

    // A taken name throws 6, an unknown type 7; nothing is left behind then.
    TLArea* createArea(const std::string& name, const std::string& type, const std::string& appearance);
    // Null for a name without an area.
    TLArea* getArea(const std::string& name) const;
    // A name without an area does nothing.
    void destroyArea(const std::string& name);
    void destroyAllAreas();
    // Appends, in name order, the areas whose names begin with the prefix
    // (case-sensitive); `out` is not emptied first.
    void findAreasByPrefix(const std::string& prefix, std::vector<TLArea*>& out) const;
    // Every child of `section` is an area named as the child; an incomplete
    // one is skipped with a warning.  Creation failures propagate.
    void restoreFromObject(const ObjectAttributeRef& section);

    Ogre::SceneNode* getRootNode() const { return mRootNode; }
    // Redraws the minimap when an outline is shown or hidden; empty until the
    // level has a minimap.
    void setMinimapInvalidator(std::function<void()> invalidator) { mMinimapInvalidator = std::move(invalidator); }
    void invalidateMinimap() const;

private:
    void restoreArea(const std::string& name, const ObjectAttributeRef& saved);

    std::map<std::string, TLArea*> mAreas;
    std::map<std::string, TLAreaFactory*> mAreaFactories;
    std::map<std::string, TLAreaAppearanceFactory*> mAppearanceFactories;
    Ogre::SceneNode* mRootNode = nullptr;
    std::function<void()> mMinimapInvalidator;
};

extern TLAreaManager* theTLAreaManager;
