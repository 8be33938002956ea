#pragma once

#include "ObjectAttribute.h"
#include "SharedRef.h"
#include "TLUnitController.h"

#include <cstddef>
#include <map>
#include <string>

// The battle's unit controllers, one per name, shared by every unit that
// uses them.  The tactical level makes the manager and registers the
// controllers when a battle activates and deletes it when the battle ends;
// until then it is reached through `theTLUnitControllerManager`.  Units hold
// plain pointers to the controllers, so the manager's references are the
// only lasting ones.  Main thread only.
class TLUnitControllerManager
{
public:
    // Sets theTLUnitControllerManager.
    TLUnitControllerManager();
    // Releases every controller, then clears theTLUnitControllerManager.
    ~TLUnitControllerManager();
    TLUnitControllerManager(const TLUnitControllerManager&) = delete;
    TLUnitControllerManager& operator=(const TLUnitControllerManager&) = delete;

    // Stores the controller under its name; one already stored under that
    // name is released.  A null controller is refused with a log line.
    void registerController(const SharedRef<TLUnitController>& controller);
    // Null, silently, for a name no controller bears; adds nothing.
    SharedRef<TLUnitController> getController(const std::string& name) const;
    std::size_t getControllerCount() const { return mControllersByName.size(); }

    // One child object per controller, named after it, in name order; the
    // first controller that fails ends the walk with false.
    bool save(const ObjectAttributeRef& node) const;
    // Hands every child of `node` that names a controller to it; children
    // naming none are skipped.  The first controller that fails ends the
    // walk with false.
    bool load(const ObjectAttributeRef& node);

private:
    // Ordered by the names' bytes: saves walk it, and peers must agree.
    std::map<std::string, SharedRef<TLUnitController>> mControllersByName;
};

extern TLUnitControllerManager* theTLUnitControllerManager;
