#pragma once

#include "AINode.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "SampleAircraftTestSupport.h"
#include "TLCannonUnit.h"
#include "TLMissileUnit.h"
#include "TLMissileUnitController.h"
#include "TLShip.h"
#include "TLUnitDigest.h"
#include "TLUnitManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// The battle's host as the level is one for a loaded battle: a unit an AI
// record held comes back under a new node of the fixture's tree, a round
// or missile in flight as a plain unit of the template.
class MissileBattleHost : public RackTestHost
{
public:
    explicit MissileBattleHost(AINodeList& roots) : mRoots(roots) {}
    TLUnit* createSavedUnit(const std::string& name, const std::string& templateName, std::int32_t player,
                            bool heldByAI) override
    {
        if (heldByAI)
            return TLAISupervisor::createDefaultUnitModification(name, templateName, player, appendNewAINode(mRoots),
                                                                 Ogre::Vector3::ZERO, false, "", "");
        createUnit(templateName, name, Ogre::Vector3::ZERO, std::string());
        const TLUnitRef unit = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(name) : TLUnitRef();
        if (unit)
            unit->setPlayerId(player, false);
        return unit.get();
    }

private:
    AINodeList& mRoots;
};

// Shipped launchers, ships and aircraft over open sea, their missiles flown
// by the "Missile" controller, and the battle saved and loaded through the
// unit manager's own section as a battle save does.
class MissileBattleFixture : public SampleAircraftFixture
{
protected:
    MissileBattleFixture() : battleHost(roots)
    {
        controllers.registerController(SharedRef<TLUnitController>(new TLMissileUnitController()));
        battleHost.gameParams = rackHost.gameParams;
        battleHost.parent = rackHost.parent;
        // The computer players' control counts its steps across runs.
        battleHost.computerPlayersSwitch = 0;
        TLUnitHost::install(&battleHost);
    }
    ~MissileBattleFixture() override
    {
        removeAllUnits();
        TLUnitHost::install(&rackHost);
    }

    template <class Kind = TLShip>
    Kind* placed(const std::string& name, const std::string& type, int side, const Ogre::Vector3& at)
    {
        return shippedUnit<Kind>(name, type, side, at, Ogre::Quaternion::IDENTITY);
    }
    // A ship of the shipped modification at `path` ("Ships.<type>.<name>").
    TLShip* refitted(const std::string& name, const std::string& type, const std::string& path, int side,
                     const Ogre::Vector3& at)
    {
        auto* ship = dynamic_cast<TLShip*>(TLAISupervisor::createDefaultUnitModification(
            name, type, side, appendNewAINode(roots), at, false, path, ""));
        if (ship != nullptr)
            ship->getSceneNode()->setPosition(at);
        return ship;
    }

    static std::vector<TLCannonUnit*> gunsOf(TLUnit& carrier)
    {
        std::vector<TLUnit*> found;
        carrier.getAllSubUnits(found, [](const TLUnit& unit) { return unit.isCannon(); });
        std::vector<TLCannonUnit*> guns;
        for (TLUnit* unit : found)
            guns.push_back(static_cast<TLCannonUnit*>(unit));
        return guns;
    }
    static TLCannonUnit* gunOfTemplate(TLUnit& carrier, const std::string& templateName)
    {
        for (TLCannonUnit* gun : gunsOf(carrier))
            if (gun->TemplateName == templateName)
                return gun;
        return nullptr;
    }

    // Missiles launched and flying (not the ones resting on their rails).
    std::vector<TLMissileUnit*> flyingMissiles() const
    {
        std::vector<TLMissileUnit*> missiles;
        for (TLUnit* unit : manager->getUnitsInNameOrder())
        {
            auto* missile = dynamic_cast<TLMissileUnit*>(unit);
            if (missile != nullptr && (missile->Flags & TLUnit::UF_INACTIVE) == 0 && !missile->isDead()
                && missile->getUnitWhoThrowBomb() != nullptr)
                missiles.push_back(missile);
        }
        return missiles;
    }

    // Every unit's line as the battle's digest writes it, then the table's
    // place and the name counter; the run's `suffix` is taken out of the
    // names, so that runs whose units are named apart compare.
    std::string digest(const std::string& suffix = std::string()) const
    {
        std::ostringstream out;
        for (const auto& [name, unit] : manager->getUnits())
            writeUnitDigest(out, name, *unit);
        int names = 0;
        QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &names);
        out << OgreExt::Math::GetRandomPos() << ' ' << names << ' ' << TLPlaneUnitData::getRackRotation();
        std::string text = out.str();
        if (!suffix.empty())
            for (std::size_t at = text.find(suffix); at != std::string::npos; at = text.find(suffix, at))
                text.erase(at, suffix.size());
        return text;
    }

    // The battle saved through the manager's section, every unit gone, and
    // the section loaded again, then the table, the name counter and the
    // rack rotation set back last, as a loaded battle does.
    void saveAndLoad()
    {
        const ObjectAttributeRef section = makeObjectAttribute("Units");
        ASSERT_TRUE(manager->save(section));
        const ObjectAttributeRef written(QMCC::parseText(QMCC::saveTreeToText(section)));
        const std::uint16_t table = OgreExt::Math::GetRandomPos();
        int names = 0;
        QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &names);
        const std::int32_t rackRotation = TLPlaneUnitData::getRackRotation();
        removeAllUnits();
        ASSERT_TRUE(manager->load(written));
        ASSERT_TRUE(manager->resolveAllLinks());
        OgreExt::Math::SetRandomPos(table);
        QMCC::makeUniqueName(names);
        TLPlaneUnitData::setRackRotation(rackRotation);
    }

    // The loaded battle's digests after the save equal the unsaved one's,
    // step for step, over `steps` steps in which the battle moved.
    static void expectSameGoingOn(const std::vector<std::string>& unsaved, const std::vector<std::string>& loaded,
                                  std::size_t steps)
    {
        ASSERT_EQ(steps, unsaved.size());
        ASSERT_EQ(unsaved.size(), loaded.size());
        for (std::size_t i = 0; i < unsaved.size(); ++i)
            ASSERT_EQ(unsaved[i], loaded[i]) << "step " << i + 1 << " after the save";
        EXPECT_NE(unsaved.front(), unsaved.back());
    }

    // Sub-units first, so no parent leaves a child behind by name.
    void removeAllUnits()
    {
        std::vector<std::string> names;
        for (const auto& entry : manager->getUnits())
            names.push_back(entry.first);
        for (const std::string& name : names)
            if (manager->getUnit(name))
                manager->remove(name);
        roots.clear();
        // The flight model remembers its aircraft by name.
        models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
    }

    // A battle's fresh start: a new unit manager (the old one has counted
    // the steps of the battle before), the table of `seed`, the name counter
    // and the aircraft choices as a new battle has them.
    void restart(std::uint32_t seed)
    {
        removeAllUnits();
        manager.reset();
        make();
        // The commands' step as a battle has it from its first move on: the
        // sample aircraft's fixture starts with another, which the first
        // move order of a run would change for the next run.
        AIFlightGeometry::setCommandStep(0.02f);
        OgreExt::Math::buildRandTable(seed);
        QMCC::makeUniqueName(5000);
        TLAISupervisor::clearPlaneChoices();
        TLPlaneUnitData::restartRackRotation();
    }

    MissileBattleHost battleHost;
};
