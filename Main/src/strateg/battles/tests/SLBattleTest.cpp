/*
 * Checks the state a battle has right after it is set up, either from two formations or by
 * setBase() with an attacker and a base. Formations, units and the base itself take on the
 * battle's id when they join, and the battle opens its records for both players. Whatever a base
 * is to bring along must be in place before setBase(), which gathers it. Unknown ids must leave
 * battle and formation as they were.
 */
#include "SLBattleTestSupport.h"

#include "ObjectAttribute.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

TEST(SLBattleConstruction, twoFormationAndBaseBattlesStartAsEachKindMust)
{
    struct Case
    {
        const char* name;
        bool atBase;
    };
    for (const Case& c : {Case{"two formations", false}, Case{"at a base", true}})
    {
        SCOPED_TRACE(c.name);
        SLBattleWorld world;
        SLFormation& attacker = world.force(SLBattleWorld::FIRST, {"Ships.SampleCruiser"});
        // Placed before the battle starts, because a battle of two formations takes the attacker's
        // position. At a base the base's position is used instead, and this one is ignored.
        attacker.setPosition(120.0f, 80.0f);
        std::unique_ptr<SLBattle> battle;
        SLBase* base = nullptr;
        if (c.atBase)
        {
            base = &world.base("SampleBase", SLBattleWorld::SECOND);
            battle = std::make_unique<SLBattle>(3);
            battle->setBase(attacker.getId(), base->getId());
        }
        else
        {
            SLFormation& defender = world.force(SLBattleWorld::SECOND, {"Ships.SampleCruiser"});
            battle = std::make_unique<SLBattle>(3, attacker.getId(), defender.getId());
            EXPECT_EQ(defender.getBattleId(), 3);
        }
        // Destroying the base is an option only when the battle has one; destroying units is on in
        // both kinds.
        EXPECT_EQ(battle->DestroyBaseOpt, c.atBase);
        EXPECT_TRUE(battle->IsShowGUIEnable);
        EXPECT_TRUE(battle->DestroyUnitOpt);
        EXPECT_EQ(attacker.getBattleId(), 3);
        const Ogre::Vector2 place = base ? base->getPosition() : Ogre::Vector2(120.0f, 80.0f);
        EXPECT_FLOAT_EQ(battle->PosX, place.x);
        EXPECT_FLOAT_EQ(battle->PosY, place.y);
        ASSERT_EQ(battle->playersCount, 2);
        ASSERT_EQ(battle->Formations.size(), 2u);
        const ObjectAttributeRef types = getChildObject(SLLevelHost::get()->getGameParams(), "UnitsType", false);
        ASSERT_TRUE(types);
        // One entry per type number, 0 up to the highest.
        std::size_t typeCount = 0;
        // Takes the highest number plus one instead of the number of entries, since the numbers
        // may have gaps: types 0, 1 and 4 need five places.
        for (auto type = types->childrenBegin(); type != types->childrenEnd(); ++type)
        {
            const std::int32_t number = getIntAttribute(ObjectAttributeRef(type->second), "Num", 0);
            typeCount = std::max(typeCount, std::size_t(number) + 1);
        }
        // Both players get their entries at once, including empty ones, so that later code can
        // look up either player without checking first. The .at() calls throw if an entry is
        // missing.
        for (std::uint8_t player : {SLBattleWorld::FIRST, SLBattleWorld::SECOND})
        {
            EXPECT_EQ(battle->AggressiveUnits.count(player), 1u);
            EXPECT_EQ(battle->TargetUnits.count(player), 1u);
            EXPECT_EQ(battle->AllFormationsW.count(player), 1u);
            EXPECT_EQ(battle->LastPlayerCombatTime.at(player), 0);
            EXPECT_EQ(battle->FFVictims.at(player), 0);
            ASSERT_TRUE(battle->TotalMen.at(player));
            ASSERT_TRUE(battle->RetreatMen.at(player));
            const std::vector<std::int32_t> perType(typeCount, 0);
            EXPECT_EQ(battle->DeadUnits.at(player), perType);
            EXPECT_EQ(battle->RetreatUnits.at(player), perType);
        }
    }
}

// The base gets people, buildings, a formation of two ships, an empty formation and a single ship,
// so that one setBase() call shows what is taken over and what is left out.
TEST(SLBattleConstruction, aBaseBringsItsPeopleFormationsUnformedUnitsAndBuildings)
{
    SLBattleWorld world;
    SLBase& base = world.base("SampleBase", SLBattleWorld::SECOND);
    base.getMen().addMen(2, 1, 40, 0.5f);
    const ObjectAttributeRef buildings = base.getBuildings();
    ASSERT_TRUE(buildings);
    for (const char* name : {"d1", "d2"})
        getAttributeByPath<ObjectAttribute>(buildings, AttributePath(std::string("Defence.Buildings.") + name), true);
    // A kind whose "Buildings" node is empty must not appear in the battle's count, not even with
    // 0.
    getAttributeByPath<ObjectAttribute>(buildings, AttributePath("Empty.Buildings"), true);
    SLFormation& stationed = world.force(SLBattleWorld::SECOND, {"Ships.SampleCruiser", "Ships.SampleCruiser"});
    SLFormation& emptyStationed = world.force(SLBattleWorld::SECOND, {});
    base.addFormation(stationed.getId(), false);
    base.addFormation(emptyStationed.getId(), false);
    const std::int32_t loose = world.owned(SLBattleWorld::SECOND, "Ships.SampleCruiser");
    base.addUnformedUnit(loose);
    SLFormation& attacker = world.force(SLBattleWorld::FIRST, {"Ships.SampleCruiser"});

    SLBattle battle(0);
    battle.setBase(attacker.getId(), base.getId());

    EXPECT_EQ(base.getBattleId(), 0);
    EXPECT_EQ(battle.base, &base);
    // The first check ties the battle's count to the base's, and the second pins it to the 40
    // added above, so the two can't agree on a wrong number.
    EXPECT_EQ(battle.baseMen->getKindCount(2), base.getMen().getKindCount(2));
    EXPECT_EQ(battle.baseMen->getKindCount(2), 40);
    // The empty formation is left out of the battle and keeps its battle id of -1.
    EXPECT_EQ(battle.Formations[SLBattleWorld::SECOND], std::set<std::int32_t>{stationed.getId()});
    EXPECT_EQ(emptyStationed.getBattleId(), -1);
    // Two ships from the stationed formation plus the single one make three.
    EXPECT_EQ(world.unitsCount(battle, SLBattleWorld::SECOND), 3);
    EXPECT_EQ(world.unitsCount(battle, SLBattleWorld::FIRST), 1);
    EXPECT_EQ(world.get(loose)->getBattleId(), 0);
    EXPECT_EQ(battle.AllUnits.count(loose), 1u);
    EXPECT_EQ(battle.Buildings.at("Defence"), 2);
    EXPECT_EQ(battle.Buildings.count("Empty"), 0u);
}

// Id 9999 belongs to nothing in this small world. In the case of the unknown base the attacker's
// id is valid, yet the attacker must not join: the base has to be found before anything is
// changed.
TEST(SLBattleConstruction, unknownFormationsAndBasesAreLoggedAndChangeNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(SLBattle&, SLFormation&)> act;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"unknown formation", [](SLBattle& b, SLFormation&) { b.addFormation(9999, false); },
         "No formation, battle id: 0, formation id: 9999"},
        {"unknown base", [](SLBattle& b, SLFormation& f) { b.setBase(f.getId(), 9999); }, "No base 9999"},
        {"no unit", [](SLBattle& b, SLFormation&) { EXPECT_FALSE(b.addUnit(0, SharedRef<SLUnit>())); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLBattleWorld world;
        SLFormation& formation = world.force(SLBattleWorld::FIRST, {CRUISER});
        SLBattle battle(0);
        c.act(battle, formation);
        EXPECT_TRUE(world.logged(c.logged));
        // No unit, no joining time, no battle id on the formation and no marker: a rejected call
        // leaves nothing half done.
        EXPECT_TRUE(battle.AllUnits.empty());
        EXPECT_TRUE(battle.ZeroTime.empty());
        EXPECT_EQ(formation.getBattleId(), -1);
        EXPECT_EQ(battle.FishId, -1);
    }
}
