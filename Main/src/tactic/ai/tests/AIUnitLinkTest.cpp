#include "AINode.h"
#include "AIUnit.h"
#include "AIUnitLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A unit with a target and a unit it shoots at, as the unit kinds keep
// them; whoever hears of a removal writes its name into `heard`.
class AimingUnit : public AIUnit
{
public:
    AimingUnit(std::string name, std::vector<std::string>& heard) : mName(std::move(name)), mHeard(heard) {}
    std::string getName() const override { return mName; }
    void onUnitRemoved(AIUnit* unit) override
    {
        mHeard.push_back(mName);
        if (aim.getHeld() == unit)
            aim = nullptr;
        if (shoot.getHeld() == unit)
            shoot = nullptr;
    }

    UnitLink<AIUnit> aim{this};
    UnitLink<AIUnit> shoot{this};

private:
    std::string mName;
    std::vector<std::string>& mHeard;
};

// Units a to e aiming around x and y, each in a root of its own in one
// record, as missions place theirs.  The units are made in an order that
// differs from the order in which they take their targets.
struct Battle
{
    std::vector<std::string> heard;
    AINodeList roots;
    std::vector<std::unique_ptr<AimingUnit>> units;

    Battle()
    {
        for (const char* name : {"x", "y", "e", "d", "c", "b", "a"})
        {
            units.push_back(std::make_unique<AimingUnit>(name, heard));
            appendNewAINode(roots)->addChild(units.back().get());
        }
    }
    AimingUnit* unit(const std::string& name)
    {
        for (const auto& unit : units)
            if (unit && unit->getName() == name)
                return unit.get();
        return nullptr;
    }
    void destroy(const std::string& name)
    {
        for (auto& unit : units)
            if (unit && unit->getName() == name)
                unit.reset();
    }
};
} // namespace

TEST(AIUnitLink, aReleasedUnitIsDroppedByExactlyTheUnitsAimingAtItInTheOrderTheyTookIt)
{
    // One step: "<unit> aim|shoot <target or ->", "release <unit>" (it
    // leaves the record) or "destroy <unit>" (it dies without a release).
    struct Case
    {
        const char* what;
        std::vector<std::string> steps;
        std::vector<std::string> heardOfX;
    };
    const Case cases[] = {
        {"nobody aims at it", {"a aim y", "b shoot y"}, {}},
        {"in the order they took it, not the order they were made", {"c aim x", "a aim x", "b shoot x"}, {"c", "a", "b"}},
        {"a unit holding it twice hears once", {"a aim x", "b aim x", "a shoot x"}, {"a", "b"}},
        {"a unit that retargets hears nothing", {"a aim x", "b aim x", "a aim y", "c shoot x", "c shoot -"}, {"b"}},
        {"taking it again puts a unit last", {"a aim x", "b aim x", "a aim y", "a aim x"}, {"b", "a"}},
        {"a unit's place is its oldest link still holding it", {"a aim x", "b shoot x", "a shoot x", "a aim -"}, {"b", "a"}},
        {"a unit that died", {"a aim x", "d aim x", "b aim x", "destroy d"}, {"a", "b"}},
        {"a unit removed and gone", {"e aim x", "a aim x", "release e", "destroy e"}, {"a"}},
        {"a unit that heard of another removal", {"a aim y", "b aim x", "release y", "a aim x"}, {"b", "a"}},
        {"a unit aiming at itself", {"x aim x", "a aim x"}, {"x", "a"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Battle battle;
        for (const std::string& step : c.steps)
        {
            const std::string who = step.substr(0, step.find(' '));
            const std::string verb = step.substr(who.size() + 1, step.rfind(' ') - who.size() - 1);
            const std::string whom = step.substr(step.rfind(' ') + 1);
            if (who == "release")
                releaseAIUnit(battle.roots, battle.unit(whom));
            else if (who == "destroy")
                battle.destroy(whom);
            else
                (verb == "aim" ? battle.unit(who)->aim : battle.unit(who)->shoot) = battle.unit(whom);
        }
        battle.heard.clear();
        AimingUnit* x = battle.unit("x");
        releaseAIUnit(battle.roots, x);
        EXPECT_EQ(c.heardOfX, battle.heard);
        EXPECT_TRUE(x->getReferrers().empty());
        // Every unit left has dropped x, and nothing is told twice.
        for (const auto& unit : battle.units)
            if (unit)
            {
                EXPECT_NE(x, unit->aim.getHeld()) << unit->getName();
                EXPECT_NE(x, unit->shoot.getHeld()) << unit->getName();
            }
        battle.heard.clear();
        releaseAIUnit(battle.roots, x);
        EXPECT_TRUE(battle.heard.empty());
    }
}

TEST(AIUnitLink, aUnitThatDiesWithoutAReleaseLeavesNoLinkToIt)
{
    std::vector<std::string> heard;
    AimingUnit a("a", heard);
    AimingUnit b("b", heard);
    {
        AimingUnit x("x", heard);
        a.aim = &x;
        b.shoot = &x;
        a.shoot = &x;
        EXPECT_EQ((std::vector<AIUnit*>{&a, &b}), x.getReferrers());
    }
    EXPECT_EQ(nullptr, a.aim.getHeld());
    EXPECT_EQ(nullptr, a.shoot.getHeld());
    EXPECT_EQ(nullptr, b.shoot.get());
    // No hand-over: the units were not told, the unit was not released.
    EXPECT_TRUE(heard.empty());
    // A link cleared so still works.
    AimingUnit y("y", heard);
    a.aim = &y;
    b.aim = a.aim;
    EXPECT_EQ((std::vector<AIUnit*>{&a, &b}), y.getReferrers());
}

TEST(AIUnitLink, aReleaseLetsGoOnlyTheHoldsOfTheRecordItNames)
{
    // The unit is held in two records and by a tree made outside any, which
    // is named as a record of its own.
    std::vector<std::string> heard;
    AimingUnit gone("gone", heard);
    AimingUnit other("other", heard);
    AINodeList first;
    AINodeList second;
    AINodeList loose;
    AINode* firstHold = appendNewAINode(first)->addChild(&gone);
    AINode* secondHold = appendNewAINode(second)->addChild(&gone);
    loose.emplace_back(new AINode());
    AINode* looseHold = loose.front()->addChild(&gone);
    other.aim = &gone;
    EXPECT_EQ((std::vector<AINode*>{firstHold, secondHold, looseHold}), gone.getAINodes());

    releaseAIUnit(first, &gone);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ((std::vector<AINode*>{secondHold, looseHold}), gone.getAINodes());
    EXPECT_EQ(looseHold, gone.getAINode());
    EXPECT_EQ(std::vector<std::string>{"other"}, heard);

    releaseAIUnit(loose, &gone);
    EXPECT_TRUE(loose.empty());
    EXPECT_EQ(secondHold, gone.getAINode());
    releaseAIUnit(second, &gone);
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(nullptr, gone.getAINode());
    EXPECT_EQ(std::vector<std::string>{"other"}, heard);
}
