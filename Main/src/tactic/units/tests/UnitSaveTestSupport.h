#pragma once

#include "OgreExt/Math.h"
#include "QMCC.h"
#include "TLGravityUnitController.h"
#include "TLUnitController.h"
#include "TLUnitControllerManager.h"
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A unit's saved node as a file holds it: the node the save wrote stays
// bound to the unit, which may go or move on before the node is loaded.
inline ObjectAttributeRef writtenUnitNode(TLUnit& unit)
{
    const ObjectAttributeRef node = makeObjectAttribute("Unit");
    EXPECT_TRUE(unit.save(node));
    return ObjectAttributeRef(QMCC::parseText(QMCC::saveTreeToText(node)));
}

// What a battle's own load sets back once every unit exists: the unit
// manager's orders of visit and enrolment, the random table's place and the
// name counter.  Taken before the units go; put back once they came again.
class SavedBattleCounters
{
public:
    explicit SavedBattleCounters(TLUnitManager& manager) : mSection(makeObjectAttribute("Units"))
    {
        EXPECT_TRUE(manager.save(mSection));
        // The units come back from their own nodes; the empty list still lets
        // the manager's load drop the units removed meanwhile, which would
        // otherwise stay in its grid for the first step and be met there by
        // their successors.
        mSection->removeChild("Units");
        mSection->createChild(ATTR_OBJECT, "Units");
        mTable = OgreExt::Math::GetRandomPos();
        QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &mNames);
    }
    void restore(TLUnitManager& manager) const
    {
        EXPECT_TRUE(manager.load(mSection));
        OgreExt::Math::SetRandomPos(mTable);
        QMCC::makeUniqueName(mNames);
    }

private:
    ObjectAttributeRef mSection;
    std::uint16_t mTable = 0;
    int mNames = 0;
};

// The unit's controller stack by name, bottom first; "-" for an empty entry.
inline std::vector<std::string> controllerNames(const TLUnit& unit)
{
    std::vector<std::string> names;
    for (const TLUnitController* controller : unit.ControllerStack)
        names.push_back(controller != nullptr ? controller->getName() : "-");
    return names;
}

// Counts what the units tell it; moves nothing.
class SaveTestController : public TLUnitController
{
public:
    explicit SaveTestController(const std::string& name) : TLUnitController(name) {}
    void _notifyAdd(TLUnit*) override { ++added; }
    void _notifyRemove(TLUnit*) override { ++removed; }
    void update(TLUnit*, float) override {}

    int added = 0;
    int removed = 0;
};

// A unit manager with the controllers "A" to "D" and "Gravity", and plain
// registered units to save and load.
class UnitSaveFixture : public UnitManagerFixture
{
protected:
    explicit UnitSaveFixture(const HeadlessEngine::Options& engine = HeadlessEngine::Options())
        : UnitManagerFixture(true, engine)
    {
        make();
        controllers = std::make_unique<TLUnitControllerManager>();
        for (const char* name : {"A", "B", "C", "D"})
            controllers->registerController(SharedRef<TLUnitController>(new SaveTestController(name)));
        controllers->registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
    }
    ~UnitSaveFixture() override
    {
        kept.clear();
        manager.reset();
        controllers.reset();
    }

    TLUnit& living(const std::string& name, std::int32_t player = 1)
    {
        const TLUnitRef made = unit(name);
        made->setMaxHealth(100.0f);
        made->setPlayerId(player, false);
        manager->add(made);
        kept.push_back(made);
        return *made;
    }
    // A registered unit mounted on `parent`, its node under the parent's.
    TLUnit& mounted(TLUnit& parent, const std::string& name)
    {
        const TLUnitRef made(new TLUnit(name, makeObjectAttribute("plain"), parent.getSceneNode()));
        made->Flags = TLUnit::UF_UPDATEABLE;
        parent.addSubUnit(made.get());
        manager->add(made);
        kept.push_back(made);
        return *made;
    }
    SaveTestController& controller(const std::string& name) const
    {
        return static_cast<SaveTestController&>(*controllers->getController(name));
    }
    // The unit's node; it stays bound to the unit, so it must go first.
    static ObjectAttributeRef saved(TLUnit& unit)
    {
        const ObjectAttributeRef node = makeObjectAttribute("Unit");
        EXPECT_TRUE(unit.save(node));
        return node;
    }
    static std::string text(const ObjectAttributeRef& node) { return QMCC::saveTreeToText(node); }

    std::unique_ptr<TLUnitControllerManager> controllers;
    std::vector<TLUnitRef> kept;
};
