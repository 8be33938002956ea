#pragma once

#include "ObjectAttribute.h"

#include <string>
#include <utility>

class TLUnit;

// Moves a unit: one shared object per kind of motion (gravity, torpedo,
// missile, player plane ...), which every unit of that kind calls once per
// logic step.  The battle's controller manager owns the controllers and
// holds them by name; units keep plain pointers to them.  A controller that
// keeps anything of its own between steps keeps it here, never per unit,
// unless its kind says otherwise.  Main thread only.
class TLUnitController
{
public:
    // `name` is the key of the manager and what a saved unit names.
    explicit TLUnitController(std::string name) : mName(std::move(name)) {}
    virtual ~TLUnitController() = default;
    TLUnitController(const TLUnitController&) = delete;
    TLUnitController& operator=(const TLUnitController&) = delete;

    const std::string& getName() const { return mName; }

    // The unit has made this controller its current one.
    virtual void _notifyAdd(TLUnit* unit) { (void)unit; }
    // The unit no longer uses this controller.
    virtual void _notifyRemove(TLUnit* unit) { (void)unit; }
    // One logic step of `dt` seconds for the unit.
    virtual void update(TLUnit* unit, float dt) = 0;
    // The controller's own state, in the object node the manager gives it;
    // false stops the battle's save or load.
    virtual bool save(const ObjectAttributeRef& node) const
    {
        (void)node;
        return true;
    }
    virtual bool load(const ObjectAttributeRef& node)
    {
        (void)node;
        return true;
    }

private:
    const std::string mName;
};
