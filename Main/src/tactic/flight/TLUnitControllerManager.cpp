/*
 * Keeps the battle's controllers in a map by name. Saving walks the map, while loading walks the
 * node's children and looks each one up with getController(), so controllers have to be registered
 * before a load or their saved state is skipped.
 */
#include "TLUnitControllerManager.h"

#include "Log.h"

TLUnitControllerManager* theTLUnitControllerManager = nullptr;

TLUnitControllerManager::TLUnitControllerManager() { theTLUnitControllerManager = this; }

TLUnitControllerManager::~TLUnitControllerManager()
{
    mControllersByName.clear();
    // A newer manager may have taken the pointer over; then it stays.
    if (theTLUnitControllerManager == this)
        theTLUnitControllerManager = nullptr;
}

void TLUnitControllerManager::registerController(const SharedRef<TLUnitController>& controller)
{
    if (!controller)
    {
        logError("TLUnitControllerManager::registerController", "a null controller is not registered");
        return;
    }
    // Plain pointers to a replaced controller dangle once its last reference goes, so replace one
    // before units take it.
    mControllersByName[controller->getName()] = controller;
}

SharedRef<TLUnitController> TLUnitControllerManager::getController(const std::string& name) const
{
    // Indexing with [] would add a null entry, which save() would then call through.
    const auto found = mControllersByName.find(name);
    return found != mControllersByName.end() ? found->second : SharedRef<TLUnitController>();
}

bool TLUnitControllerManager::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    for (const auto& [name, controller] : mControllersByName)
        if (!controller->save(getChildObject(node, name, true)))
            return false;
    return true;
}

bool TLUnitControllerManager::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    for (auto child = node->childrenBegin(); child != node->childrenEnd(); ++child)
    {
        const SharedRef<TLUnitController> controller = getController(child->first);
        if (!controller)
            continue;
        // A controller's entry that is no object gives it nothing to read.
        const ObjectAttributeRef section =
            child->second && child->second->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(child->second)
                                                                      : ObjectAttributeRef();
        // The section may be null here, so a controller's load() has to accept that.
        if (!controller->load(section))
            return false;
    }
    return true;
}
