/*
 * Keeps the named areas and builds each from two factories picked by type name, one for the shape
 * and one for the look. Factories have to be registered before createArea or restoreFromObject can
 * use their types. restoreFromObject walks the saved children, and restoreArea turns a complete
 * one into a createArea call followed by position, colour and dimensions. Areas are destroyed
 * through the factory they report, so the factories have to outlive them.
 */
#include "TLAreaManager.h"

#include "ConfigValues.h"
#include "Log.h"
#include "OgreExt/Exception.h"
#include "TLArea.h"
#include "TLAreaAppearance.h"
#include "TLAreaFactory.h"
#include "TLCircularArea.h"
#include "TLInvisibleAreaAppearance.h"
#include "TLOutlinedAreaAppearance.h"
#include "TLRectangularArea.h"
#include "TLSolidAreaAppearance.h"
#include "ValueReaders.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

TLAreaManager* theTLAreaManager = nullptr;

TLAreaManager::TLAreaManager(Ogre::SceneManager* scene)
{
    theTLAreaManager = this;
    mRootNode = scene->getRootSceneNode()->createChildSceneNode("TLAreaManager");
}

TLAreaManager::~TLAreaManager()
{
    static const char* const FUNCTION = "TLAreaManager::~TLAreaManager";
    // Areas are handed back to their factories here, so this has to come before the factories are
    // deleted.
    destroyAllAreas();
    for (const auto& [type, factory] : mAreaFactories)
    {
        logInfo(FUNCTION, "Removing area factory " + type + ".");
        delete factory;
    }
    for (const auto& [type, factory] : mAppearanceFactories)
    {
        logInfo(FUNCTION, "Removing area appearance factory " + type + ".");
        delete factory;
    }
    if (Ogre::SceneNode* parent = mRootNode->getParentSceneNode())
        parent->removeChild(mRootNode);
    else
        logWarning(FUNCTION, "mRootSceneNode's parent has been lost somewhere in the code :-/");
    // The creator is the scene manager that made the node, so the scene must outlive this object.
    mRootNode->getCreator()->destroySceneNode(mRootNode);
    mAreaFactories.clear();
    mAppearanceFactories.clear();
    theTLAreaManager = nullptr;
}

namespace
{
// A saved value that is no object counts as missing.
ObjectAttributeRef savedObjectOf(const AttributeRef& attribute)
{
    return attribute && attribute->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(attribute) : ObjectAttributeRef();
}

// Takes the factory over under its type; a taken type throws 6 and leaves
// the refused factory to the caller.
template <class Factory>
void enterFactory(std::map<std::string, Factory*>& factories, Factory* factory, const std::string& what,
           const char* function)
{
    const std::string& type = factory->getType();
    // Tested before the map is touched, so a refusal leaves the registered factory in place.
    // `what` ends in an opening quote: "Area factory for type '" and "Circular" give "Area factory
    // for type 'Circular' registered."
    if (factories.count(type) != 0)
        QM_THROW(6, what + type + "' already registered in area manager.", function);
    factories[type] = factory;
    logInfo(function, what + type + "' registered.");
}
}

void TLAreaManager::registerAreaFactory(TLAreaFactory* factory)
{
    enterFactory(mAreaFactories, factory, "Area factory for type '", "TLAreaManager::registerAreaFactory");
}

void TLAreaManager::registerAppearanceFactory(TLAreaAppearanceFactory* factory)
{
    enterFactory(mAppearanceFactories, factory, "Area appearance factory '", "TLAreaManager::registerAppearanceFactory");
}

void TLAreaManager::registerStandardFactories()
{
    registerAreaFactory(new TLRectangularAreaFactory());
    registerAreaFactory(new TLCircularAreaFactory());
    registerAppearanceFactory(new TLSolidAppearanceFactory());
    registerAppearanceFactory(new TLInvisibleAppearanceFactory());
    registerAppearanceFactory(new TLOutlinedAppearanceFactory());
}

TLAreaFactory* TLAreaManager::getAreaFactory(const std::string& type) const
{
    const auto found = mAreaFactories.find(type);
    if (found == mAreaFactories.end())
        QM_THROW(7, "There is no such area type - '" + type + "'", "TLAreaManager::getAreaFactory");
    return found->second;
}

TLAreaAppearanceFactory* TLAreaManager::getAppearanceFactory(const std::string& type) const
{
    const auto found = mAppearanceFactories.find(type);
    if (found == mAppearanceFactories.end())
        QM_THROW(7, "There is no such area appearance type - '" + type + "'", "TLAreaManager::getAppearanceFactory");
    return found->second;
}

TLArea* TLAreaManager::createArea(const std::string& name, const std::string& type, const std::string& appearance)
{
    if (mAreas.count(name) != 0)
        QM_THROW(6, "Area with name " + name + " already exists.", "TLAreaManager::createArea");
    TLAreaAppearanceFactory* appearanceFactory = getAppearanceFactory(appearance);
    TLAreaAppearance* look = appearanceFactory->create();
    TLAreaFactory* areaFactory = nullptr;
    // The look has no owner yet. With a registered appearance but the unknown type "Hexagonal",
    // getAreaFactory throws 7, the look goes back to its own factory and the exception travels on,
    // with no entry made in mAreas.
    try
    {
        areaFactory = getAreaFactory(type);
    }
    catch (...)
    {
        appearanceFactory->destroy(look);
        throw;
    }
    // From here the area owns the appearance, also when building it throws.
    TLArea* area = areaFactory->create(name, look);
    mAreas[name] = area;
    return area;
}

TLArea* TLAreaManager::getArea(const std::string& name) const
{
    const auto found = mAreas.find(name);
    return found != mAreas.end() ? found->second : nullptr;
}

void TLAreaManager::destroyArea(const std::string& name)
{
    const auto found = mAreas.find(name);
    if (found == mAreas.end())
        return;
    TLArea* area = found->second;
    // The entry goes first, so a lookup made while the area is being destroyed no longer finds it;
    // `name` is not read after this point.
    mAreas.erase(found);
    area->getFactory()->destroy(area);
}

void TLAreaManager::destroyAllAreas()
{
    // destroyArea would erase the entry the loop stands on, so the areas are destroyed directly.
    // Until clear() the map holds pointers to dead areas, and nothing run by a destruction may
    // look them up.
    for (const auto& [name, area] : mAreas)
        area->getFactory()->destroy(area);
    mAreas.clear();
}

void TLAreaManager::findAreasByPrefix(const std::string& prefix, std::vector<TLArea*>& out) const
{
    // Sorted names with a common prefix lie side by side, so the walk starts at the first name not
    // below the prefix and stops at the first mismatch. Among "LZ", "LZ_1", "LZ_2" and "Retreat",
    // the prefix "LZ_" gives the middle two; an empty prefix gives every area.
    for (auto it = mAreas.lower_bound(prefix); it != mAreas.end() && it->first.compare(0, prefix.size(), prefix) == 0;
         ++it)
        out.push_back(it->second);
}

void TLAreaManager::invalidateMinimap() const
{
    // Calling an empty std::function would throw.
    if (mMinimapInvalidator)
        mMinimapInvalidator();
}

void TLAreaManager::restoreFromObject(const ObjectAttributeRef& section)
{
    logInfo("TLAreaManager::restoreFromObject", "Loading areas...");
    if (!section)
        return;
    // Existing areas stay, so a saved name that is already taken throws 6 and ends the loop; areas
    // restored before it remain.
    for (auto it = section->childrenBegin(); it != section->childrenEnd(); ++it)
        restoreArea(it->first, savedObjectOf(it->second));
}

void TLAreaManager::restoreArea(const std::string& name, const ObjectAttributeRef& saved)
{
    static const char* const FUNCTION = "RestoreArea::operator`()'";
    const auto missed = [&](const std::string& text) { logWarning(FUNCTION, text); };
    // A child that is no object arrives as a null `saved` and is reported as lacking 'Type'.
    const AttributeRef& type = saved ? saved->getChild("Type") : nullAttributeRef();
    if (!type)
        return missed("Missed 'Type' attribute for area '" + name + "'.");
    const AttributeRef& look = saved->getChild("Appearance");
    if (!look)
        return missed("Missed 'Appearance' attribute for area '" + name + "'.");
    const ObjectAttributeRef dimensions = savedObjectOf(saved->getChild("Dimensions"));
    if (!dimensions)
        return missed("Missed 'Dimensions' attribute for area '" + name + "'.");
    const AttributeRef& d1 = dimensions->getChild("D1");
    if (!d1)
        return missed("Missed 'D1' attribute for '" + name + "' area dimensions.");
    const AttributeRef& d2 = dimensions->getChild("D2");
    if (!d2)
        return missed("Missed 'D2' attribute for '" + name + "' area dimensions.");
    const ObjectAttributeRef position = savedObjectOf(saved->getChild("Position"));
    if (!position)
        return missed("Missed 'Position' attribute for area '" + name + "'.");
    const ObjectAttributeRef colour = savedObjectOf(saved->getChild("Colour"));
    if (!colour)
        return missed("Missed 'Colour' attribute for area '" + name + "'.");
    // Everything required was checked above, so a skipped entry leaves no half-set area. An
    // unregistered type is not skipped: createArea throws 7 out of the whole restore.
    TLArea* area = createArea(name, type->toString(), look->toString());
    area->setPosition(readVector3(position, Ogre::Vector3::ZERO));
    area->getAppearance()->setColour(readColour(colour, Ogre::ColourValue::Black));
    // For a circle D1 is the radius and D2 the number of arcs.
    area->setDimensions(static_cast<float>(getFloatValue(d1, 0.0)), static_cast<float>(getFloatValue(d2, 0.0)));
}
