/*
 * Drives an enemy finder against small test worlds and checks two things that must stay in step:
 * the set of formations it has found and the visible-for-enemy count on each of them. A typical
 * test places the finder's owner and an enemy, calls update, then forgetAll or forgetDistant, and
 * reads the set and the count. The random table is shared through static calls, so tests that
 * depend on chance rebuild it from a chosen seed just before the search. Further tests cover
 * saving and loading, the static search findEnemyNear, and the camera move and message that a
 * first sighting gives the local player.
 */
#include "SLEnemyFinder.h"

#include "SLFormationMapTestSupport.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "SLMessageTestSupport.h"
#include "SLOptionSource.h"

#include <OgreExt/Math.h>

#include <gtest/gtest.h>

#include <algorithm>

// Both distances are kept as given, and the larger one is squared for the search: 3 and 5 give 25,
// 7 and 2 give 49. The finder is built on two null pointers because none of these calls needs an
// owner.
TEST(SLEnemyFinder, theSearchRadiusIsTheLargerDistance)
{
    struct Case { float visual; float radar; float squared; };
    const Case cases[] = {{3.0f, 5.0f, 25.0f}, {7.0f, 2.0f, 49.0f}, {0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SLEnemyFinder finder(nullptr, nullptr);
        finder.setDistance(c.visual, c.radar);
        EXPECT_FLOAT_EQ(c.squared, finder.getSearchRadiusSquared()) << c.visual << "/" << c.radar;
        EXPECT_FLOAT_EQ(c.visual, finder.getVisualDistance());
        EXPECT_FLOAT_EQ(c.radar, finder.getRadarDistance());
    }
}

// The enemies are linked straight into the set, so their counts are whatever the test gave them.
// Forgetting lowers 2 to 1 but leaves a count of 0 at 0, so a count never drops below zero here.
TEST(SLEnemyFinder, forgetAllLowersEachFoundCountAndEmptiesTheSet)
{
    SLFormationTestWorld world;
    SLFormation& owner = world.formation();
    SLFormation& seen = world.formation();
    SLFormation& unseen = world.formation();
    seen.setVisibleForEnemy(2);
    owner.getEnemyFinder().getFound().link(&seen);
    owner.getEnemyFinder().getFound().link(&unseen);

    owner.getEnemyFinder().forgetAll();
    EXPECT_EQ(1, seen.getVisibleForEnemy());
    EXPECT_EQ(0, unseen.getVisibleForEnemy());
    EXPECT_TRUE(owner.getEnemyFinder().getFound().empty());

    owner.getEnemyFinder().getFound().link(&seen);
    // Once the host reports the game as destroyed, forgetAll must do nothing at all: the link made
    // just above stays and the count remains 1.
    world.host.gameDestroyed = true;
    owner.getEnemyFinder().forgetAll();
    EXPECT_EQ(1, seen.getVisibleForEnemy());
    EXPECT_EQ(1u, owner.getEnemyFinder().getFound().size());
}

// Covers both directions of a link when a formation is destroyed. The finder it owns gives back
// the sighting of the enemy, taking that count from 1 to 0, and the set of another finder that
// held the destroyed formation loses it without any call on that finder.
TEST(SLEnemyFinder, aFormationGoingForgetsWhatItsFinderSawAndLeavesOtherFinders)
{
    SLFormationTestWorld world;
    SLFormation& owner = world.formation();
    SLFormation& watcher = world.formation();
    SLFormation& enemy = world.formation();
    enemy.setVisibleForEnemy(1);
    owner.getEnemyFinder().getFound().link(&enemy);
    watcher.getEnemyFinder().getFound().link(&owner);

    world.formations->destroyFormation(owner.getId(), false);
    EXPECT_EQ(0, enemy.getVisibleForEnemy());
    EXPECT_TRUE(watcher.getEnemyFinder().getFound().empty());
}

namespace
{
// A finder of player 0 at (10, 10) in zone 0 that sees 50 far.
SLFormation& finderOwner(SLFormationMapWorld& world)
{
    SLFormation& owner = world.placed(10.0f, 10.0f, 0);
    owner.addUnit(world.unit("Ships.Cruiser"), false);
    owner.updateParams();
    owner.getEnemyFinder().setPlayerId(0);
    // The radar distance is the larger, so the search radius is 50. The 5 matters only where a
    // target is judged by the visual distance, as the jammer test does.
    owner.getEnemyFinder().setDistance(5.0f, 50.0f);
    return owner;
}

// Places a formation of player 1 at the same y as the finder's owner, so the distance between them
// is simply x - 10: an x of 40 is 30 away. A null model leaves the formation without units, which
// the submarine test uses as a case of its own.
SLFormation& enemyWith(SLFormationMapWorld& world, const char* model, float x, const std::string& type = "Division_usa")
{
    SLFormation& enemy = world.placed(x, 10.0f, 1, type);
    if (model != nullptr)
    {
        enemy.addUnit(world.unit(model), false);
        enemy.updateParams();
    }
    return enemy;
}

// Every map option on.
class AllOptionsOn : public SLOptionSource
{
public:
    // The object is the installed option source for exactly as long as it lives. The destructor
    // installs null again, so nothing later asks a source that is gone, but two of these must not
    // overlap, since the first to go would uninstall the other.
    AllOptionsOn() { install(this); }
    ~AllOptionsOn() override { install(nullptr); }
    bool getOption(const std::string&) const override { return true; }
};

// The first draw a seed gives.
float firstDrawOf(std::uint32_t seed)
{
    // Rebuilding the table restarts the shared sequence, and the draw then moves it on by one. A
    // caller that wants a search to start at the first draw has to rebuild the table again after
    // calling this.
    OgreExt::Math::buildRandTable(seed);
    return OgreExt::Math::UnitRandom();
}

// Seeds whose first draw lies below (lucky) and above the chance of 0.01.
struct ChanceSeeds
{
    // Zero stands for a seed not found yet, which is why the search for seeds starts at 1.
    std::uint32_t lucky = 0;
    std::uint32_t unlucky = 0;
};

// Tries seeds in turn until there is one of each kind. If none turns up below 100000 the field
// stays 0, so callers check the lucky seed before using it. The table is left at the last seed
// tried.
ChanceSeeds chanceSeeds()
{
    ChanceSeeds seeds;
    // Each seed overwrites the earlier one of its kind, so the result holds the last of each. If
    // seeds 1 to 40 were unlucky and 41 lucky, the loop would end with 41 and 40.
    for (std::uint32_t seed = 1; seed < 100000 && (seeds.lucky == 0 || seeds.unlucky == 0); ++seed)
        (firstDrawOf(seed) <= 0.01f ? seeds.lucky : seeds.unlucky) = seed;
    return seeds;
}
}

// Each case differs from a normal sighting in a single point that must rule the formation out. The
// target carries a jammer, so examining it would take a random draw. An untouched sequence
// therefore shows that it was dropped before that stage, and not merely judged out of reach.
TEST(SLEnemyFinder, updateSkipsWithoutDrawingWhatItMustNotLookAt)
{
    struct Case { const char* what; int baseId; std::uint8_t player; bool alreadyFound; std::int32_t zone; };
    const Case cases[] = {
        {"outside every zone", -1, 1, false, -1},
        {"on a base", 4, 1, false, 0},
        {"of the finder's player", -1, 0, false, 0},
        {"already found", -1, 1, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationMapWorld world;
        SLFormation& owner = finderOwner(world);
        SLFormation& other = enemyWith(world, "Airplanes.Fighter", 20.0f, "Fighter_Group");
        other.setOwner(c.player);
        other.setBaseId(c.baseId);
        if (c.alreadyFound)
            owner.getEnemyFinder().getFound().link(&other);
        // The table is rebuilt after the world is set up, so draws taken during the setup cannot
        // shift the sequence that is compared below.
        OgreExt::Math::buildRandTable(3);
        owner.getEnemyFinder().update(c.zone, Ogre::Vector2(10.0f, 10.0f));
        // The next draw is taken before the expectation rebuilds the table.
        const float next = OgreExt::Math::UnitRandom();
        EXPECT_EQ(firstDrawOf(3), next);
        EXPECT_EQ(0, other.getVisibleForEnemy());
        EXPECT_EQ(c.alreadyFound, owner.getEnemyFinder().getFound().contains(&other));
    }
}

// An enemy in a battle is linked like any other, but its count stays 0. At x = 60 the enemy is
// exactly 50 away and is still not found, so the radius itself lies outside the search.
TEST(SLEnemyFinder, aFoundEnemyIsCountedOnceAndNotInABattle)
{
    struct Case { const char* what; int battleId; float x; bool found; int count; };
    const Case cases[] = {
        {"near", -1, 40.0f, true, 1},
        {"in a battle", 2, 40.0f, true, 0},
        {"beyond the radius", -1, 60.0f, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationMapWorld world;
        SLFormation& owner = finderOwner(world);
        SLFormation& enemy = enemyWith(world, "Ships.Cruiser", c.x);
        enemy.setBattleId(c.battleId);
        owner.getEnemyFinder().update(0, Ogre::Vector2(10.0f, 10.0f));
        // The second update meets an enemy that is already in the set and must pass it over, or
        // the count would reach 2.
        owner.getEnemyFinder().update(0, Ogre::Vector2(10.0f, 10.0f));
        EXPECT_EQ(c.found, owner.getEnemyFinder().getFound().contains(&enemy));
        EXPECT_EQ(c.count, enemy.getVisibleForEnemy());
    }
}

// A finder without an owning formation, as a base has, does not find a submarine even with a lucky
// draw. A formation's finder finds one only when the draw is at most 0.01. A formation without
// units follows the same rule as a submarine, in both kinds of finder.
TEST(SLEnemyFinder, submarinesAreFoundOnlyByFormationsAndByChance)
{
    const auto [lucky, unlucky] = chanceSeeds();
    ASSERT_NE(0u, lucky);
    struct Case { const char* what; bool baseFinder; const char* model; std::uint32_t seed; bool found; };
    const Case cases[] = {
        {"a base's finder, empty formation", true, nullptr, lucky, false},
        {"a base's finder, submarine", true, "Ships.Sub", lucky, false},
        {"a formation's finder in luck", false, "Ships.Sub", lucky, true},
        {"a formation's finder out of luck", false, "Ships.Sub", unlucky, false},
        {"a formation's finder, empty formation in luck", false, nullptr, lucky, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationMapWorld world;
        SLFormation& owner = finderOwner(world);
        // A null owner is what makes this finder a base's. Player and distances match those of the
        // formation's finder, so the owner is the only difference between the two.
        SLEnemyFinder baseFinder(nullptr, nullptr);
        baseFinder.setPlayerId(0);
        baseFinder.setDistance(5.0f, 50.0f);
        SLEnemyFinder& finder = c.baseFinder ? baseFinder : owner.getEnemyFinder();
        SLFormation& enemy = enemyWith(world, c.model, 20.0f);
        OgreExt::Math::buildRandTable(c.seed);
        finder.update(0, Ogre::Vector2(10.0f, 10.0f));
        EXPECT_EQ(c.found, finder.getFound().contains(&enemy));
        finder.forgetAll();
    }
}

// Both targets stand 10 away, which is beyond the visual distance of 5 but well within the radar
// distance of 50. Only the jammed one is missed, so the smaller radius applies to that target
// alone and not to the whole search.
TEST(SLEnemyFinder, jammersShrinkTheRadiusToTheVisualDistance)
{
    SLFormationMapWorld world;
    SLFormation& owner = finderOwner(world);
    // One jammer of one unit: the draw always lies below 1.25.
    SLFormation& jammed = enemyWith(world, "Airplanes.Fighter", 20.0f, "Fighter_Group");
    SLFormation& plain = enemyWith(world, "Ships.Cruiser", 20.0f);
    // Without a jammer in the sample data the radius would not shrink, so this is checked before
    // the search.
    ASSERT_EQ(1, jammed.getJammerCount());
    owner.getEnemyFinder().update(0, Ogre::Vector2(10.0f, 10.0f));
    EXPECT_FALSE(owner.getEnemyFinder().getFound().contains(&jammed));
    EXPECT_TRUE(owner.getEnemyFinder().getFound().contains(&plain));
}

// The radius is 50 around (10, 10). The near root is 10 away and stays, while the far one is 60
// away, is unlinked and drops from 2 to 1. The dying formation is just as far off but keeps both
// its link and its count. The child goes because it is no root, although its parent stands only 10
// away.
TEST(SLEnemyFinder, forgetDistantKeepsNearRootsAndDyingFormations)
{
    SLFormationMapWorld world;
    SLFormation& owner = finderOwner(world);
    SLFormation& nearRoot = enemyWith(world, "Ships.Cruiser", 20.0f);
    SLFormation& farRoot = enemyWith(world, "Ships.Cruiser", 70.0f);
    SLFormation& dying = enemyWith(world, "Ships.Cruiser", 70.0f);
    SLFormation& parent = enemyWith(world, "Ships.Cruiser", 20.0f);
    SLFormation& child = world.child(parent, {world.unit("Ships.Cruiser")});
    dying.setDestroyed(true);
    SLEnemyFinder& finder = owner.getEnemyFinder();
    for (SLFormation* found : {&nearRoot, &farRoot, &dying, &child})
    {
        found->setVisibleForEnemy(2);
        finder.getFound().link(found);
    }
    finder.forgetDistant(Ogre::Vector2(10.0f, 10.0f));
    struct Expect { SLFormation* formation; bool kept; int count; };
    for (const Expect& e : {Expect{&nearRoot, true, 2}, Expect{&farRoot, false, 1}, Expect{&dying, true, 2},
                            Expect{&child, false, 1}})
    {
        SCOPED_TRACE(e.formation->getId());
        EXPECT_EQ(e.kept, finder.getFound().contains(e.formation));
        EXPECT_EQ(e.count, e.formation->getVisibleForEnemy());
    }
}

// The enemy is 60 away, so forgetDistant would drop it if it were still linked. Because forgetAll
// has already emptied the set, the count goes from 2 to 1 and not on to 0.
TEST(SLEnemyFinder, forgetAllThenForgetDistantLowersEachCountOnce)
{
    SLFormationMapWorld world;
    SLFormation& owner = finderOwner(world);
    SLFormation& enemy = enemyWith(world, "Ships.Cruiser", 70.0f);
    enemy.setVisibleForEnemy(2);
    owner.getEnemyFinder().getFound().link(&enemy);
    owner.getEnemyFinder().forgetAll();
    owner.getEnemyFinder().forgetDistant(Ogre::Vector2(10.0f, 10.0f));
    EXPECT_EQ(1, enemy.getVisibleForEnemy());
}

// The camera and the message need three things at once: nobody had seen the enemy before, the
// finder belongs to the local player, and its radius is more than 10. The enemy is 5 away and is
// found in every case, so each later case takes away one of the three conditions and nothing else.
TEST(SLEnemyFinder, theLocalPlayerLooksAtAnEnemyNobodySawBefore)
{
    struct Case { const char* what; float radar; int countBefore; std::uint8_t finderPlayer; bool centred; };
    const Case cases[] = {
        {"first seen", 50.0f, 0, 0, true},
        {"already seen by another finder", 50.0f, 1, 0, false},
        {"a finder that sees no farther than 10", 10.0f, 0, 0, false},
        {"another player's finder", 50.0f, 0, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationMapWorld world;
        // The player list is an in-memory resource that the config entry points to. Both are in
        // place before the players named in it are created. USA comes first and is player 0, which
        // is why the finder player 0 counts as the local one.
        world.env.provider.resources["SLPlayers.xml"] =
            "<root><object name=\"Players\"><object name=\"usa\"/><object name=\"japan\"/>"
            "<object name=\"third\"/></object></root>";
        world.host.config->getOrCreateByPath(AttributePath("StrategLevel.PlayersConfig"), ATTR_STRING)
            ->fromString("res://SLPlayers.xml");
        SLMainAI ai;
        ai.createPlayer("USA");
        ai.createPlayer("Japan");
        ai.createPlayer("Third");
        ai.setMyPlayer("USA");
        AllOptionsOn options;
        auto log = std::make_unique<RecordingMessageList>();
        // The reference is taken before the list is moved into the message manager. Moving the
        // pointer does not move the list itself, so the reference stays good as long as the
        // manager lives.
        const RecordingMessageList& lines = *log;
        SLMessageManager messages(std::move(log), std::make_unique<RecordingMessageList>());
        world.host.specTexts["IDS_MSG_OnEnemyDetection"] = u"enemy near %name%";
        SLFormation& owner = finderOwner(world);
        owner.getEnemyFinder().setPlayerId(c.finderPlayer);
        owner.getEnemyFinder().setDistance(5.0f, c.radar);
        SLFormation& enemy = enemyWith(world, "Ships.Cruiser", 15.0f);
        // Player 2 is neither of the two searching players, so the formation is also an enemy in
        // the case where player 1 searches.
        enemy.setOwner(2);
        enemy.setVisibleForEnemy(c.countBefore);
        owner.getEnemyFinder().update(0, Ogre::Vector2(10.0f, 10.0f));
        ASSERT_TRUE(owner.getEnemyFinder().getFound().contains(&enemy));
        using Centres = std::vector<std::pair<float, float>>;
        // The camera goes to the enemy at (15, 10), not to the finder at (10, 10).
        const Centres expected = c.centred ? Centres{{15.0f, 10.0f}} : Centres();
        EXPECT_EQ(expected, world.host.cameraCentres);
        const std::vector<StringW> texts = lines.texts();
        EXPECT_EQ(c.centred, std::find(texts.begin(), texts.end(), StringW(u"enemy near IDS_Zone1")) != texts.end());
    }
}

// The saved distance is the larger of 3 and 4, so the loaded radius squared is 16. The ids are
// written with an underscore after each one, and come out as "1_2_" although the second formation
// was linked first.
TEST(SLEnemyFinder, saveAndLoadKeepThePlayerTheRadiusAndTheFoundFormations)
{
    SLFormationTestWorld world;
    SLFormation& owner = world.formation();
    SLFormation& first = world.formation();
    SLFormation& second = world.formation();
    second.setVisibleForEnemy(1);
    SLEnemyFinder& finder = owner.getEnemyFinder();
    finder.setPlayerId(1);
    finder.setDistance(3.0f, 4.0f);
    finder.getFound().link(&second);
    finder.getFound().link(&first);

    const ObjectAttributeRef parent = makeObjectAttribute("Formation0");
    EXPECT_TRUE(finder.save(parent));
    const ObjectAttributeRef section = getChildObject(parent, "EnemyFinder", false);
    ASSERT_TRUE(section);
    EXPECT_EQ("1_2_", section->getChild("Enemies")->toString());

    // Loading restores the links but must not raise any count, since each formation carries its
    // own. Raising them again would count the same sighting twice.
    SLEnemyFinder loaded(&owner, nullptr);
    EXPECT_TRUE(loaded.load(parent));
    EXPECT_EQ(1, loaded.getPlayerId());
    EXPECT_FLOAT_EQ(16.0f, loaded.getSearchRadiusSquared());
    EXPECT_EQ(2u, loaded.getFound().size());
    // The formations keep their own counts.
    EXPECT_EQ(1, second.getVisibleForEnemy());
    EXPECT_EQ(0, first.getVisibleForEnemy());
    // The links are dropped on the set itself and not through forgetAll, which is the call that
    // lowers counts.
    loaded.getFound().unlinkAll();

    // Nothing found writes no list.
    SLEnemyFinder empty(&owner, nullptr);
    const ObjectAttributeRef emptyParent = makeObjectAttribute("Formation0");
    empty.save(emptyParent);
    EXPECT_FALSE(getChildObject(emptyParent, "EnemyFinder", false)->getChild("Enemies"));
}

// Loading succeeds in every case; what differs is which values survive. With no usable section
// everything stays as it was. In a proper section a missing key gives 0, while a key of the wrong
// type or out of range, such as a player of 300 that does not fit in 8 bits, keeps the earlier
// value.
TEST(SLEnemyFinder, aDamagedSectionLeavesTheFinderUsable)
{
    struct Case
    {
        const char* what;
        const char* section;
        std::uint8_t player;
        float radiusSquared;
        std::size_t found;
    };
    const Case cases[] = {
        {"no section", "", 7, 16.0f, 0},
        {"a section of another type", "<string name=\"EnemyFinder\" value=\"x\"/>", 7, 16.0f, 0},
        {"keys missing", "<object name=\"EnemyFinder\"/>", 0, 0.0f, 0},
        {"wrong types and ranges",
         "<object name=\"EnemyFinder\"><integer name=\"PlayerId\" value=\"300\"/>"
         "<float name=\"Distance\" value=\"-5\"/><object name=\"Enemies\"/></object>",
         7, 16.0f, 0},
        {"ids of nothing", "<object name=\"EnemyFinder\"><string name=\"Enemies\" value=\"1_99_x_\"/></object>", 0,
         0.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        SLFormation& owner = world.formation();
        // This second formation is the one that id 1 in the last case refers to. There is no 99,
        // and "x" is no number, so of "1_99_x_" exactly one link remains.
        world.formation();
        SLEnemyFinder& finder = owner.getEnemyFinder();
        // These values differ from the zeros that missing keys give, so the checks can tell a kept
        // value (7 and 4 squared, 16) from a default.
        finder.setPlayerId(7);
        finder.setDistance(4.0f, 0.0f);
        const ObjectAttributeRef parent(
            QMCC::parseText(std::string("<root><object name=\"Formation0\">") + c.section + "</object></root>"));

        EXPECT_TRUE(finder.load(parent));

        EXPECT_EQ(c.player, finder.getPlayerId());
        EXPECT_FLOAT_EQ(c.radiusSquared, finder.getSearchRadiusSquared());
        EXPECT_EQ(c.found, finder.getFound().size());
    }
}

// The search is given zone 0, but the enemy is 40 away in zone 1, so it can be reached only
// through the neighbour list. The message must name the zone in which the enemy was found,
// IDS_Zone2 for zone 1, and not the zone passed to update.
TEST(SLEnemyFinder, theSearchReachesIntoTheNeighbouringZonesAndNamesTheZoneSearched)
{
    struct Case { const char* what; std::vector<std::int32_t> neighbours; bool found; };
    const Case cases[] = {
        {"zone 1 is a neighbour", {1}, true},
        {"no neighbours", {}, false},
        {"a neighbour that does not exist is passed over", {7, 1}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationMapWorld world;
        world.env.provider.resources["SLPlayers.xml"] =
            "<root><object name=\"Players\"><object name=\"usa\"/><object name=\"japan\"/></object></root>";
        world.host.config->getOrCreateByPath(AttributePath("StrategLevel.PlayersConfig"), ATTR_STRING)
            ->fromString("res://SLPlayers.xml");
        SLMainAI ai;
        ai.createPlayer("USA");
        ai.createPlayer("Japan");
        ai.setMyPlayer("USA");
        AllOptionsOn options;
        auto log = std::make_unique<RecordingMessageList>();
        const RecordingMessageList& lines = *log;
        SLMessageManager messages(std::move(log), std::make_unique<RecordingMessageList>());
        world.host.specTexts["IDS_MSG_OnEnemyDetection"] = u"enemy near %name%";
        // Only the list of zone 0 is replaced. The search follows the list of the zone it is
        // given, so zone 1 need not name zone 0 in return.
        world.zones->getZone(0)->getNeighbourList() = c.neighbours;
        // The finder stands in zone 0, 40 from an enemy across the border.
        SLFormation& owner = finderOwner(world);
        owner.setPosition(100.0f, 10.0f);
        owner.updateZone();
        SLFormation& enemy = enemyWith(world, "Ships.Cruiser", 140.0f);
        // If the enemy stood in zone 0 it would be found without any neighbour, and the cases
        // would prove nothing.
        ASSERT_EQ(1, enemy.getZoneId());
        owner.getEnemyFinder().update(0, Ogre::Vector2(100.0f, 10.0f));
        EXPECT_EQ(c.found, owner.getEnemyFinder().getFound().contains(&enemy));
        EXPECT_EQ(c.found ? 1 : 0, enemy.getVisibleForEnemy());
        const std::vector<StringW> texts = lines.texts();
        EXPECT_EQ(c.found, std::find(texts.begin(), texts.end(), StringW(u"enemy near IDS_Zone2")) != texts.end());
    }
}

// The enemy stands at x = 10 and the radius is 20: a point at 20 is 10 away and finds it, a point
// at 45 is 35 away and does not. A draw is taken only for a submarine, and only with the check
// switched on; without the check it is found like any other ship. The count stays 0 throughout,
// because this search links nothing.
TEST(SLEnemyFinder, findEnemyNearTakesTheFirstOtherPlayersFormationAtSeaAndCountsNothing)
{
    const auto [lucky, unlucky] = chanceSeeds();
    ASSERT_NE(0u, lucky);
    struct Case
    {
        const char* what;
        float pointX;
        const char* model;
        std::uint8_t player;
        std::int32_t baseId;
        bool submarineCheck;
        std::uint32_t seed;
        bool found;
        bool draws;
    };
    const Case cases[] = {
        {"near, at sea", 20.0f, "Ships.Cruiser", 1, -1, true, unlucky, true, false},
        {"beyond the radius", 45.0f, "Ships.Cruiser", 1, -1, true, unlucky, false, false},
        {"outside every zone", 300.0f, "Ships.Cruiser", 1, -1, true, lucky, false, false},
        {"on a base", 20.0f, "Ships.Cruiser", 1, 3, true, unlucky, false, false},
        {"of the searching player", 20.0f, "Ships.Cruiser", 0, -1, true, unlucky, false, false},
        {"a submarine in luck", 20.0f, "Ships.Sub", 1, -1, true, lucky, true, true},
        {"a submarine out of luck", 20.0f, "Ships.Sub", 1, -1, true, unlucky, false, true},
        {"a submarine without the check", 20.0f, "Ships.Sub", 1, -1, false, unlucky, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationMapWorld world;
        SLFormation& enemy = enemyWith(world, c.model, 10.0f);
        enemy.setOwner(c.player);
        enemy.setBaseId(c.baseId);
        const float firstDraw = firstDrawOf(c.seed);
        // Reading the first draw has moved the sequence on, so the table is built again to let the
        // search start from that same draw.
        OgreExt::Math::buildRandTable(c.seed);

        SLFormation* found = SLEnemyFinder::findEnemyNear(0, Ogre::Vector2(c.pointX, 10.0f), 20.0f, c.submarineCheck);
        EXPECT_EQ(c.found ? &enemy : nullptr, found);
        EXPECT_EQ(0, enemy.getVisibleForEnemy());
        // The next draw tells whether the search took one.
        const float nextDraw = OgreExt::Math::UnitRandom();
        // An unchanged first draw means that the search took none. This relies on the second draw
        // of each seed being different from its first.
        EXPECT_EQ(c.draws, nextDraw != firstDraw);
    }
}

// Two finders see the same enemy and each adds one, giving 2. The fighting formation is linked by
// both, but its battle keeps them from raising its count, so they have nothing to give back later.
TEST(SLEnemyFinder, aFinderLowersOnlyTheCountsItRaised)
{
    SLFormationMapWorld world;
    SLFormation& owner = finderOwner(world);
    SLFormation& other = world.placed(10.0f, 10.0f, 0);
    other.addUnit(world.unit("Ships.Cruiser"), false);
    other.updateParams();
    other.getEnemyFinder().setPlayerId(0);
    other.getEnemyFinder().setDistance(5.0f, 50.0f);
    SLFormation& enemy = enemyWith(world, "Ships.Cruiser", 40.0f);
    SLFormation& fighting = enemyWith(world, "Ships.Cruiser", 40.0f);
    fighting.setBattleId(4);

    owner.getEnemyFinder().update(0, Ogre::Vector2(10.0f, 10.0f));
    other.getEnemyFinder().update(0, Ogre::Vector2(10.0f, 10.0f));
    ASSERT_EQ(2, enemy.getVisibleForEnemy());
    ASSERT_EQ(0, fighting.getVisibleForEnemy());
    // Out of its battle something else sees it, and goes on seeing it.
    fighting.setBattleId(-1);
    // Raises the count to 1 on behalf of some other observer. A finder that lowered the count for
    // every link it holds would wrongly take this one away.
    fighting.changeDetection(true, false);

    owner.getEnemyFinder().forgetAll();
    EXPECT_EQ(1, enemy.getVisibleForEnemy());
    EXPECT_EQ(1, fighting.getVisibleForEnemy());
    // From x = 500 the enemy is 460 away, so the other finder drops it and gives back the last of
    // the two sightings.
    other.getEnemyFinder().forgetDistant(Ogre::Vector2(500.0f, 10.0f));
    EXPECT_EQ(0, enemy.getVisibleForEnemy());
}

// The save keeps two lists: the links, and those among them whose count this finder raised.
// Without the second list every link is treated as raised, so forgetting also lowers the fighting
// formation, from 1 to 0. With the list it stays at 1.
TEST(SLEnemyFinder, theRaisedCountsSurviveASaveAndAnOlderSaveCountsEveryLinkAsRaised)
{
    struct Case
    {
        const char* what;
        bool dropRaised;
        int fightingAfter;
    };
    const Case cases[] = {{"with the raised list", false, 1}, {"a save without it", true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationMapWorld world;
        SLFormation& owner = finderOwner(world);
        SLFormation& enemy = enemyWith(world, "Ships.Cruiser", 40.0f);
        SLFormation& fighting = enemyWith(world, "Ships.Cruiser", 40.0f);
        fighting.setBattleId(4);
        owner.getEnemyFinder().update(0, Ogre::Vector2(10.0f, 10.0f));
        fighting.setBattleId(-1);
        // The sighting set here by hand belongs to something other than the finder, which linked
        // this formation during its battle without counting it.
        fighting.setVisibleForEnemy(1);
        const ObjectAttributeRef parent = makeObjectAttribute("Formation0");
        ASSERT_TRUE(owner.getEnemyFinder().save(parent));
        const ObjectAttributeRef section = getChildObject(parent, "EnemyFinder", false);
        EXPECT_EQ(std::to_string(enemy.getId()) + "_", section->getChild("Raised")->toString());
        if (c.dropRaised)
            section->removeChild("Raised");

        SLEnemyFinder loaded(&owner, nullptr);
        ASSERT_TRUE(loaded.load(parent));
        ASSERT_EQ(2u, loaded.getFound().size());
        // The enemy still has the 1 that the original finder gave it, as loading adds nothing. The
        // loaded finder takes over that sighting and gives it back.
        loaded.forgetAll();
        EXPECT_EQ(0, enemy.getVisibleForEnemy());
        EXPECT_EQ(c.fightingAfter, fighting.getVisibleForEnemy());
        // The original finder still holds links to both formations, but the loaded one has already
        // settled the count. The links are therefore removed directly and not forgotten a second
        // time.
        owner.getEnemyFinder().getFound().unlinkAll();
    }
}
