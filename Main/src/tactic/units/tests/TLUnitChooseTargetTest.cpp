/*
 * Tests how a unit picks its target among the enemies of a battle. A test unit answers attack
 * questions from a table, so each test states exactly who can be attacked and at what value, while
 * the choice itself runs in the code under test. The fixture puts a chooser under a parent ship,
 * whose target, enemy list and class preferences steer the chooser. choose() reports both the
 * target and the number of draws from the shared random stream, because battles stay in step only
 * if equal situations use equal draws.
 */
#include "OgreExt/Math.h"
#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace
{
// A kind whose attack answers and values come from a table; units not in
// the table cannot be attacked.
class ChoosingTestUnit : public TLUnit
{
public:
    ChoosingTestUnit(const std::string& name, Ogre::SceneNode* node)
        : TLUnit(name, makeObjectAttribute("plain"), node)
    {
        Flags = UF_UPDATEABLE;
    }
    // Counts the question even when the answer is no. The range is checked only when a value is
    // wanted, over x and z alone, and a unit exactly at the range is accepted. On refusal value is
    // left as it was.
    bool canAttackUnit(TLUnit* target, float& value, bool computeValue) override
    {
        ++asked;
        const auto it = answers.find(target);
        if (it == answers.end())
            return false;
        if (computeValue && range >= 0.0f)
        {
            const Ogre::Vector3 apart = target->getPosition() - getPosition();
            if (Ogre::Vector2(apart.x, apart.z).length() > range)
                return false;
        }
        if (computeValue)
            value = it->second;
        return true;
    }
    bool isCannon() const override { return cannon; }
    // A negative reach makes the search walk the whole battle. The range in canAttackUnit() still
    // applies then, so switching gridSearch changes who is asked and not who can be chosen.
    float targetSearchReach() const override { return gridSearch ? range : -1.0f; }

    std::map<TLUnit*, float> answers;
    // Beyond it (level distance) every unit is refused; negative: no limit.
    float range = -1.0f;
    // Whether the search may use the range to ask the unit grid.
    bool gridSearch = false;
    bool cannon = false;
    int asked = 0;
};

// The chooser C (player 0) under a ship P, and enemies made on demand.
class TLUnitChooseTargetTest : public UnitManagerFixture
{
protected:
    TLUnitChooseTargetTest()
    {
        // The manager has to exist before add() can hand it units.
        make();
        parent = add("P", 0);
        parent->IsShip = true;
        chooser = add("C", 0);
        // Makes P the parent that the chooser consults for its target, activity, enemy names and
        // preferences.
        parent->addSubUnit(chooser);
    }

    ChoosingTestUnit* add(const std::string& name, std::int32_t player, std::uint32_t flags = TLUnit::UF_UPDATEABLE,
                          const Ogre::Vector3& position = Ogre::Vector3::ZERO)
    {
        auto* built = new ChoosingTestUnit(name, world.root());
        // Replaces the flags set by the constructor rather than adding to them: a unit made with
        // UF_IS_PLANE has that flag alone.
        built->Flags = flags;
        built->PlayerID = player;
        built->setPosition(position);
        manager->add(TLUnitRef(built));
        return built;
    }
    // An enemy ship the chooser can attack at `value`.
    ChoosingTestUnit* enemyShip(const std::string& name, float value)
    {
        ChoosingTestUnit* ship = add(name, 1);
        ship->IsShip = true;
        chooser->answers[ship] = value;
        return ship;
    }
    // The chooser's target and how far the synchronised stream moved.
    std::pair<TLUnit*, int> choose()
    {
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        chooser->chooseTarget();
        // The cast back to 16 bits keeps the difference right when the position wraps: from 65535
        // to 1 gives 2, not a negative number.
        return {chooser->Target, static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before)};
    }

    ChoosingTestUnit* parent = nullptr;
    ChoosingTestUnit* chooser = nullptr;
};
}

TEST_F(TLUnitChooseTargetTest, aGunsBarrelLeavesTheChoiceToItsGun)
{
    ChoosingTestUnit* barrel = add("Barrel", 0);
    chooser->cannon = true;
    chooser->addSubUnit(barrel);
    barrel->IsStvol = true;
    TLUnit* enemy = enemyShip("E", 1.0f);
    // The barrel could attack this enemy, so only its being the barrel of a gun keeps it from
    // choosing.
    barrel->answers[enemy] = 1.0f;
    // A recognisable old target: it must still be there afterwards, neither replaced nor cleared.
    barrel->Target = parent;
    barrel->chooseTarget();
    EXPECT_EQ(parent, barrel->Target);
    EXPECT_EQ(0, barrel->asked);
}

TEST_F(TLUnitChooseTargetTest, stopsWithoutATargetWhenItMayNotChoose)
{
    enemyShip("E", 1.0f);
    struct Case
    {
        const char* what;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"attack point", [&] { chooser->PointAttack = Ogre::Vector3(1, 2, 3); }},
        {"no fire", [&] { chooser->CanFire = false; }},
        {"passive", [&] { chooser->ActivityType = 1; }},
        {"passive parent", [&] { parent->ActivityType = 1; }},
    };
    for (const Case& c : cases)
    {
        // Each row starts again from a state in which choosing is allowed, so only its own setting
        // can stop the choice.
        chooser->PointAttack = Ogre::Vector3::ZERO;
        chooser->CanFire = true;
        chooser->ActivityType = 3;
        parent->ActivityType = 3;
        c.set();
        // An old target that has to be cleared; without it a chooser that simply returned early
        // would pass as well.
        chooser->Target = parent;
        const auto [target, draws] = choose();
        EXPECT_EQ(nullptr, target) << c.what;
        EXPECT_EQ(0, draws) << c.what;
    }
}

TEST_F(TLUnitChooseTargetTest, takesTheParentsTargetWithoutADraw)
{
    TLUnit* enemy = enemyShip("E", 1.0f);
    enemyShip("F", 2.0f);
    // The parent's target has the lower value of the two, so taking it shows that the parent comes
    // before any ranking, and no draw is used.
    parent->Target = enemy;
    EXPECT_EQ(std::make_pair(enemy, 0), choose());
}

TEST_F(TLUnitChooseTargetTest, theEnemyListDropsWhatCanNoLongerBeFought)
{
    ChoosingTestUnit* dead = enemyShip("Dead", 1.0f);
    dead->setDead(true);
    enemyShip("Gone", 1.0f)->Flags |= TLUnit::UF_LEFT_BATTLE;
    ChoosingTestUnit* friendShip = add("Friend", 0);
    friendShip->IsShip = true;
    // The table would allow an attack on the friend, so it is dropped for its side and not for
    // want of an answer.
    chooser->answers[friendShip] = 1.0f;
    TLUnit* plane = add("Plane", 1, TLUnit::UF_IS_PLANE);
    chooser->answers[plane] = 1.0f;
    add("Buoy", 1);
    parent->EnemiesNames = {"Dead", "Nobody", "Gone", "Friend", "Buoy", "Plane"};
    EXPECT_EQ(std::make_pair(plane, 1), choose());
    // Dead, departed and friendly units are struck from the parent's list. A name without a unit
    // stays, and so does the buoy, which cannot be attacked; the order of the rest is kept.
    EXPECT_EQ((std::vector<std::string>{"Nobody", "Buoy", "Plane"}), parent->EnemiesNames);
}

TEST_F(TLUnitChooseTargetTest, theFullScanSkipsUnitsThatCannotBeTargets)
{
    enemyShip("Dead", 1.0f)->setDead(true);
    enemyShip("Inactive", 1.0f)->Flags |= TLUnit::UF_INACTIVE;
    enemyShip("Gone", 1.0f)->Flags |= TLUnit::UF_LEFT_BATTLE;
    ChoosingTestUnit* nobody = enemyShip("Nobody", 1.0f);
    nobody->PlayerID = -1;
    // Neither a ship nor a plane, so it is passed over although the table gives it a value. The
    // parent on the next line is passed over as a friend.
    chooser->answers[add("Buoy", 1)] = 1.0f;
    chooser->answers[parent] = 1.0f;
    // Finding nobody must leave the random stream where it was, however often it is asked.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::make_pair(static_cast<TLUnit*>(nullptr), 0), choose());
    TLUnit* ship = enemyShip("Ship", 1.0f);
    EXPECT_EQ(std::make_pair(ship, 1), choose());

    // In a network battle another player of the same team is a friend.
    host.netClient = true;
    // The chooser is player 0 and the ship belongs to player 1. With both in team 2 the ship is
    // spared; moving player 1 to team 3 makes it a target again.
    host.teams = {{0, 2}, {1, 2}};
    EXPECT_EQ(std::make_pair(static_cast<TLUnit*>(nullptr), 0), choose());
    host.teams[1] = 3;
    EXPECT_EQ(std::make_pair(ship, 1), choose());
}

TEST_F(TLUnitChooseTargetTest, aSideSpreadsItsFireOverTheFiveBest)
{
    struct Case
    {
        int candidates;
        std::set<float> expected;
    };
    // With six candidates the one worth 1 falls outside the best five and must not be drawn; with
    // five or fewer all of them are in play.
    const Case cases[] = {
        {6, {2, 3, 4, 5, 6}},
        {5, {1, 2, 3, 4, 5}},
        {1, {1}},
    };
    for (const Case& c : cases)
    {
        // Ships of the previous row lose their answers here and were also killed at its end, so
        // they cannot enter this row.
        chooser->answers.clear();
        std::map<TLUnit*, float> valueOf;
        // Added in descending value, so that the ranking is not the order found.
        for (int value = c.candidates; value >= 1; --value)
            valueOf[enemyShip("V" + std::to_string(c.candidates) + "_" + std::to_string(value),
                              static_cast<float>(value))] = static_cast<float>(value);
        std::set<float> chosen;
        // If the five are drawn evenly, the chance of missing a given one in 200 tries is 0.8 to
        // the power of 200, which is practically nil.
        for (int sweep = 0; sweep < 200; ++sweep)
        {
            const auto [target, draws] = choose();
            // One draw is used even when there is a single candidate, so the stream moves alike
            // whatever the number of candidates.
            ASSERT_EQ(1, draws);
            ASSERT_EQ(1u, valueOf.count(target));
            chosen.insert(valueOf[target]);
        }
        EXPECT_EQ(c.expected, chosen) << c.candidates;
        for (const auto& entry : valueOf)
            entry.first->setDead(true);
    }
}

TEST_F(TLUnitChooseTargetTest, equalValuesRankInTheOrderFound)
{
    // Six alike: the one found first ranks lowest and is never drawn.
    std::vector<TLUnit*> ships;
    for (int i = 0; i < 6; ++i)
        ships.push_back(enemyShip("Same" + std::to_string(i), 1.0f));
    // Not a number ranks below everything, so it is never among the best.
    enemyShip("NaN", std::numeric_limits<float>::quiet_NaN());
    std::set<TLUnit*> chosen;
    for (int sweep = 0; sweep < 200; ++sweep)
        chosen.insert(choose().first);
    // Ties are broken by the order found, with later ones ranking higher, so ships 1 to 5 remain
    // and ship 0 drops out.
    EXPECT_EQ(std::set<TLUnit*>(ships.begin() + 1, ships.end()), chosen);
}

TEST_F(TLUnitChooseTargetTest, aClassPreferenceDrawsWithinThePreferredClass)
{
    const TLUnitTemplateInfo cruiser = [] {
        TLUnitTemplateInfo info;
        info.Icon = "Cruiser";
        return info;
    }();
    // Only the sixth entry stands out, and the test expects it to favour the cruisers. It is set
    // on the parent, yet it steers the chooser.
    parent->PriorityTargets = {1, 1, 1, 1, 1, 4, 1, 1};
    std::set<TLUnit*> cruisers;
    for (int i = 0; i < 3; ++i)
    {
        ChoosingTestUnit* ship = enemyShip("Cruiser" + std::to_string(i), 1.0f);
        ship->setTemplateParams(&cruiser);
        cruisers.insert(ship);
    }
    // By value alone the best five would be these four at 10 and a single cruiser at 1. The
    // preference has to outweigh that and leave only cruisers.
    for (int i = 0; i < 4; ++i)
        enemyShip("Other" + std::to_string(i), 10.0f);
    std::set<TLUnit*> chosen;
    for (int sweep = 0; sweep < 200; ++sweep)
    {
        const auto [target, draws] = choose();
        ASSERT_EQ(1, draws);
        chosen.insert(target);
    }
    EXPECT_EQ(cruisers, chosen);
}

TEST_F(TLUnitChooseTargetTest, twoRunsChooseAlike)
{
    // Builds a fleet, makes 200 choices with losses on the way, and returns the targets together
    // with the final stream position. Two runs agree only if both the choices and the number of
    // draws are the same.
    const auto run = [this](const std::string& prefix) {
        manager->getUnits();
        std::vector<ChoosingTestUnit*> fleet;
        for (int i = 0; i < 40; ++i)
        {
            // Odd numbers belong to player 1 and are the enemies; even ones are on the chooser's
            // side and must be passed over although they have values.
            ChoosingTestUnit* unit = add(prefix + std::to_string(i), i % 2);
            unit->IsShip = true;
            chooser->answers[unit] = static_cast<float>(i % 7);
            fleet.push_back(unit);
        }
        // Seeded after the fleet is built, so both runs make their choices from the same table.
        OgreExt::Math::buildRandTable(1234);
        std::vector<std::string> targets;
        for (int call = 0; call < 200; ++call)
        {
            // Calls 9, 19, 29 and 39 kill units 23, 13, 3 and 33 (9 * 7 = 63, and 63 % 40 = 23),
            // all of them enemies. Later calls hit the same four again, so 16 enemies remain to
            // the end.
            if (call % 10 == 9)
                fleet[static_cast<std::size_t>((call * 7) % 40)]->setDead(true);
            chooser->chooseTarget();
            // The prefix is cut off so that a3 and b3 compare as equal; no target is recorded as
            // an empty name.
            targets.push_back(chooser->Target != nullptr ? chooser->Target->getNameRef().substr(prefix.size()) : "");
        }
        // Takes this fleet out of the battle, so the next run chooses only among its own units.
        for (ChoosingTestUnit* unit : fleet)
            unit->setDead(true);
        return std::make_pair(targets, OgreExt::Math::GetRandomPos());
    };
    const auto first = run("a");
    const auto second = run("b");
    EXPECT_EQ(first, second);
    EXPECT_EQ(200u, first.first.size());
}

TEST_F(TLUnitChooseTargetTest, theGridSearchWithinReachChoosesAsTheWalkOverTheWholeBattle)
{
    // In reach are C at 1999, F at 1900, A at about 1749, B at about 1628, E at about 1414 and D
    // at about 424. JustOut at 2100 is refused by the range despite its high value.
    chooser->range = 2000.0f;
    struct Placed
    {
        const char* name;
        std::int32_t player;
        Ogre::Vector3 at;
        float value;
    };
    // Joined in an order unlike the grid's cells; equal values among those
    // in reach, and the most valuable ones out of it.
    const Placed placed[] = {
        {"Far", 1, {9000, 0, 0}, 9.0f},       {"InReachC", 1, {0, 0, 1999}, 5.0f},
        {"JustOut", 1, {2100, 0, 0}, 8.0f},   {"InReachA", 1, {1500, 0, -900}, 3.0f},
        {"Friend", 0, {100, 0, 100}, 7.0f},   {"InReachF", 1, {-1900, 0, 0}, 4.0f},
        {"InReachB", 1, {-1200, 0, 1100}, 3.0f}, {"DeadNear", 1, {200, 0, 0}, 7.0f},
        {"InReachD", 1, {-300, 0, -300}, 5.0f},  {"InReachE", 1, {1000, 0, 1000}, 1.0f},
        {"FarBehind", 1, {-4000, 0, -6000}, 9.0f},
    };
    for (const Placed& p : placed)
    {
        ChoosingTestUnit* unit = add(p.name, p.player, TLUnit::UF_UPDATEABLE, p.at);
        unit->IsShip = true;
        chooser->answers[unit] = p.value;
        if (std::string(p.name) == "DeadNear")
            unit->setDead(true);
    }
    constexpr int CHOICES = 10;
    std::set<std::string> chosen;
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(seed);
        std::vector<std::string> targets[2];
        std::vector<int> draws[2];
        int asked[2] = {0, 0};
        // Pass 0 walks the whole battle and pass 1 asks the grid.
        for (int grid = 0; grid < 2; ++grid)
        {
            // Both passes start from the same seed, so any difference in targets or draws comes
            // from the way of searching.
            OgreExt::Math::buildRandTable(seed);
            chooser->gridSearch = grid == 1;
            chooser->asked = 0;
            for (int i = 0; i < CHOICES; ++i)
            {
                const auto [target, drawn] = choose();
                ASSERT_NE(nullptr, target);
                targets[grid].push_back(target->getNameRef());
                draws[grid].push_back(drawn);
            }
            asked[grid] = chooser->asked;
        }
        // Equal values rank by the order found, so the grid must bring its candidates back into
        // the order of the battle; otherwise the ties at 5 and at 3 could give other targets for
        // the same draw.
        EXPECT_EQ(targets[0], targets[1]);
        EXPECT_EQ(draws[0], draws[1]);
        // The grid left the far ones unasked.
        EXPECT_LT(asked[1], asked[0]);
        chosen.insert(targets[1].begin(), targets[1].end());
    }
    // The five best in reach are drawn from, none out of reach.
    EXPECT_EQ((std::set<std::string>{"InReachC", "InReachD", "InReachF", "InReachA", "InReachB"}), chosen);
}
