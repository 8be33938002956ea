/*
 * Compares the searches of the unit grid with a plain walk over all units, which is slow but
 * obviously right. Units are placed at random from seeded tables, then moved, removed, enrolled
 * again or given new owners, and after each round both must give the same units in the same order.
 * Some tests go through the manager, where a move reaches the grid by filing or at the update
 * step. The others drive a grid of their own and keep a record of what was filed.
 */
#include "OgreExt/Math.h"
#include "UnitManagerTestSupport.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
class TLUnitGridTest : public UnitManagerFixture
{
protected:
    TLUnitGridTest() { make(); }
    // The manager goes before the base fixture takes down what it stands on.
    ~TLUnitGridTest() override { manager.reset(); }

    // What a walk over the whole update list finds, in its order.
    std::vector<TLUnit*> walk(const Ogre::Vector3& centre, float radius) const
    {
        std::vector<TLUnit*> found;
        for (const TLUnitRef& listed : manager->getUpdateList())
        {
            const Ogre::Vector3 d = listed->getPosition() - centre;
            if (d.x * d.x + d.z * d.z <= radius * radius)
                found.push_back(listed.get());
        }
        return found;
    }
    Ogre::Vector3 randomPlace() const
    {
        return Ogre::Vector3(OgreExt::Math::RangeRandomNoNet(-5000, 5000), 0,
                             OgreExt::Math::RangeRandomNoNet(-5000, 5000));
    }
};

// Units filed in a grid of their own with the places they were filed at,
// so that a walk over them tells what every search must answer.
struct FiledWorld
{
    TLUnitGrid grid;
    std::vector<TLUnitRef> units;
    std::vector<Ogre::Vector3> places;
    std::vector<bool> present;

    void enrol(const TLUnitRef& made, const Ogre::Vector3& place)
    {
        units.push_back(made);
        places.push_back(place);
        present.push_back(true);
        grid.enrol(made.get(), place);
    }
    // The entry stays in the lists, marked as absent, so that the unit can come back later.
    void remove(std::size_t i)
    {
        grid.remove(units[i].get());
        present[i] = false;
    }
    // For a unit that is present. Filing again keeps its number, so its place in the order does
    // not change.
    void move(std::size_t i, const Ogre::Vector3& place)
    {
        places[i] = place;
        grid.file(units[i].get(), place);
    }
    // Enrolled again: it takes the next number, so it now comes last.
    void enrolAgain(std::size_t i, const Ogre::Vector3& place)
    {
        grid.enrol(units[i].get(), place);
        places[i] = place;
        present[i] = true;
        const auto at = static_cast<std::ptrdiff_t>(i);
        // Takes entry i to the end and moves the later ones down: with i = 1, a b c d becomes a c
        // d b. All three lists must turn together.
        std::rotate(units.begin() + at, units.begin() + at + 1, units.end());
        std::rotate(places.begin() + at, places.begin() + at + 1, places.end());
        std::rotate(present.begin() + at, present.begin() + at + 1, present.end());
    }
    std::vector<TLUnit*> walk(const Ogre::Vector3& centre, float radius) const
    {
        std::vector<TLUnit*> found;
        for (std::size_t i = 0; i < units.size(); ++i)
        {
            const Ogre::Vector3 d = places[i] - centre;
            if (present[i] && d.x * d.x + d.z * d.z <= radius * radius)
                found.push_back(units[i].get());
        }
        return found;
    }
    // Every search around `centre` answers as the walk does; a test only
    // the unit `wanted` passes says yes only while that unit is in range.
    void expectSearchesAgree(const Ogre::Vector3& centre, float radius, std::size_t wanted) const
    {
        const std::vector<TLUnit*> expected = walk(centre, radius);
        std::vector<TLUnit*> found;
        // The lists are compared as they stand, so a right set in a wrong order fails too.
        grid.findNear(centre, radius, found, nullptr);
        EXPECT_EQ(expected, found) << "radius " << radius;
        EXPECT_EQ(!expected.empty(), grid.anyNear(centre, radius, nullptr)) << "radius " << radius;
        // The remainder keeps the index in range; there must be at least one unit. The unit may be
        // a removed one, and then the answer has to be no.
        const TLUnit* only = units[wanted % units.size()].get();
        const bool inRange = std::find(expected.begin(), expected.end(), only) != expected.end();
        EXPECT_EQ(inRange, grid.anyNear(centre, radius, [only](const TLUnit& u) { return &u == only; }))
            << "radius " << radius;
    }
    // Being held and being found are separate matters: this checks membership and count without
    // any search.
    void expectHeldAsFiled() const
    {
        std::size_t held = 0;
        for (std::size_t i = 0; i < units.size(); ++i)
        {
            EXPECT_EQ(present[i], grid.contains(units[i].get()));
            held += present[i] ? 1 : 0;
        }
        EXPECT_EQ(held, grid.size());
    }
};

}

TEST_F(TLUnitGridTest, findsWhatAWalkOverTheUpdateListFinds)
{
    OgreExt::Math::buildRandTableNoNet(77);
    std::vector<TLUnitRef> units;
    for (int i = 0; i < 500; ++i)
    {
        // Names out of insertion order: the answer must follow the list, not the names.
        const TLUnitRef made = unit("u" + std::to_string((i * 7919) % 500));
        made->setPosition(randomPlace());
        manager->add(made);
        units.push_back(made);
    }
    for (int layout = 0; layout < 4; ++layout)
    {
        SCOPED_TRACE(layout);
        for (const TLUnitRef& moved : units)
        {
            moved->setPosition(randomPlace());
            // Setting the position does not tell the grid; it has to be filed at the new place.
            manager->getUnitGrid().file(moved.get(), moved->getPosition());
        }
        // From radius 0 up to one that takes in the whole field, whose diagonal is about 14142.
        for (const float radius : {0.0f, 300.0f, 1234.5f, 20000.0f})
            for (int probe = 0; probe < 25; ++probe)
            {
                // The first probe stands exactly on a unit, so even radius 0 has something to
                // find.
                const Ogre::Vector3 centre = probe == 0 ? units[3]->getPosition() : randomPlace();
                std::vector<TLUnit*> found;
                manager->getUnitGrid().findNear(centre, radius, found, nullptr);
                EXPECT_EQ(walk(centre, radius), found) << "radius " << radius;
            }
    }
}

TEST_F(TLUnitGridTest, forgetsRemovedUnitsAndFollowsMovesAtTheStep)
{
    const TLUnitRef a = unit("a");
    const TLUnitRef b = unit("b");
    manager->add(a);
    manager->add(b);
    // The grid still has the old place: the search below must come back empty until the manager's
    // update files the unit anew.
    b->setPosition(Ogre::Vector3(1000, 0, 0));
    std::vector<TLUnit*> found;
    manager->getUnitGrid().findNear(Ogre::Vector3(1000, 0, 0), 10.0f, found, nullptr);
    EXPECT_TRUE(found.empty());
    manager->update(0.03f);
    manager->getUnitGrid().findNear(Ogre::Vector3(1000, 0, 0), 10.0f, found, nullptr);
    EXPECT_EQ(std::vector<TLUnit*>{b.get()}, found);
    // The local reference keeps the unit alive, so its pointer can still be asked about after the
    // removal.
    manager->remove("b");
    manager->update(0.03f);
    EXPECT_FALSE(manager->getUnitGrid().contains(b.get()));
    EXPECT_TRUE(manager->getUnitGrid().contains(a.get()));
}

TEST_F(TLUnitGridTest, staysExactThroughCrowdedCellsAndRemovals)
{
    // Crowded cells hold more units than fit beside their key, and removals
    // empty cells and free their places in the cell index.
    OgreExt::Math::buildRandTableNoNet(78);
    FiledWorld world;
    auto crowdedPlace = [] {
        return Ogre::Vector3(OgreExt::Math::RangeRandomNoNet(-400, 400), 0, OgreExt::Math::RangeRandomNoNet(-400, 400));
    };
    // Every second unit goes into the small square in the middle, the rest over the whole field.
    for (int i = 0; i < 300; ++i)
        world.enrol(unit("g" + std::to_string(i), 0), i % 2 == 0 ? crowdedPlace() : randomPlace());
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE(round);
        for (std::size_t i = 0; i < world.units.size(); ++i)
        {
            // One draw decides for each unit. A present one is removed below 0.3, moved into the
            // crowd below 0.75 and moved anywhere above that; an absent one comes back below 0.5.
            const float draw = OgreExt::Math::UnitRandomNoNet();
            if (world.present[i] && draw < 0.3f)
                world.remove(i);
            else if (!world.present[i] && draw < 0.5f)
                world.enrolAgain(i--, crowdedPlace());
            else if (world.present[i])
                world.move(i, draw < 0.75f ? crowdedPlace() : randomPlace());
        }
        world.expectHeldAsFiled();
        for (const float radius : {50.0f, 300.0f, 900.0f, 20000.0f})
            for (std::size_t probe = 0; probe < 10; ++probe)
                world.expectSearchesAgree(probe % 2 == 0 ? crowdedPlace() : randomPlace(), radius, probe * 31);
    }
    world.grid.clear();
    EXPECT_EQ(0u, world.grid.size());
    EXPECT_FALSE(world.grid.contains(world.units.front().get()));
}

TEST_F(TLUnitGridTest, aSearchForSomePlayersPassesOverTheOthersUnreadThroughEveryChangeOfOwner)
{
    // Crowded, so that owners change in overflow places too; the players
    // include none (-1) and one beyond those a search tells apart (70).
    OgreExt::Math::buildRandTableNoNet(79);
    // Repeated along the units, so each of the six starts with 20 of the 120.
    const std::int32_t owners[] = {0, 1, 2, 3, -1, 70};
    std::vector<TLUnitRef> units;
    for (int i = 0; i < 120; ++i)
    {
        units.push_back(unit("p" + std::to_string(i)));
        units.back()->setPlayerId(owners[i % 6], false);
        units.back()->setPosition(Ogre::Vector3(OgreExt::Math::RangeRandomNoNet(-700, 700), 0,
                                                OgreExt::Math::RangeRandomNoNet(-700, 700)));
        manager->add(units.back());
    }
    // One bit for each player to look for. The test below must still be passed in, because the
    // bits only narrow down which units are read.
    const TLUnitGrid::Players wanted = TLUnitGrid::playerBit(1) | TLUnitGrid::playerBit(3);
    auto isWanted = [](const TLUnit& u) { return u.getPlayerId() == 1 || u.getPlayerId() == 3; };
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        for (const float radius : {200.0f, 600.0f, 5000.0f})
        {
            const Ogre::Vector3 centre(OgreExt::Math::RangeRandomNoNet(-500, 500), 0,
                                       OgreExt::Math::RangeRandomNoNet(-500, 500));
            std::vector<TLUnit*> expected;
            for (TLUnit* near : walk(centre, radius))
                if (isWanted(*near))
                    expected.push_back(near);
            // Filled by the test itself, so it holds exactly the units the grid looked at.
            std::vector<const TLUnit*> read;
            std::vector<TLUnit*> found;
            manager->getUnitGrid().findNear(
                centre, radius, found,
                [&](const TLUnit& u) {
                    read.push_back(&u);
                    return isWanted(u);
                },
                wanted);
            EXPECT_EQ(expected, found) << "radius " << radius;
            // Only the wanted players' units and those the mask cannot tell
            // apart were read.
            for (const TLUnit* u : read)
                EXPECT_TRUE(isWanted(*u) || u->getPlayerId() < 0 || u->getPlayerId() >= 64) << u->getNameRef();
        }
        // New owners, told to the grid by the unit alone: no filing between.
        for (std::size_t i = 0; i < units.size(); ++i)
            if (OgreExt::Math::UnitRandomNoNet() < 0.4f)
                units[i]->setPlayerId(owners[(i + static_cast<std::size_t>(round) + 1) % 6], false);
    }
}

// The changes build on each other, so each starts from what the earlier ones left.
TEST_F(TLUnitGridTest, aCellOfOtherPlayersIsPassedOverOnlyWhileNoneOfItsUnitsIsWanted)
{
    // One player to a cell, so that a search for player 1 may pass over
    // whole cells; each change below gives a cell a unit of player 1 by
    // another way, and that unit must be found at once.
    const std::int32_t owners[] = {0, 1, 2, -1};
    std::vector<TLUnitRef> units;
    for (int i = 0; i < 12; ++i)
    {
        units.push_back(unit("c" + std::to_string(i)));
        units.back()->setPlayerId(owners[i / 3], false);
        // Three units to an owner, the groups 600 apart in x: player 0 at 300, player 1 at 900,
        // player 2 at 1500 and none at 2100.
        units.back()->setPosition(Ogre::Vector3(300.0f + 600.0f * static_cast<float>(i / 3), 0, 100.0f * (i % 3)));
        manager->add(units.back());
    }
    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"none", [] {}},
        {"a unit of player 0 changes owner", [&] { units[1]->setPlayerId(1, false); }},
        {"a unit of player 1 moves into the cell of player 2",
         [&] {
             units[4]->setPosition(Ogre::Vector3(1500, 0, 250));
             manager->update(0.03f);
         }},
        {"the cell of player 2 empties and fills again with its own",
         [&] {
             // Unit 4, of player 1, leaves with the others and stays away, so afterwards the place
             // holds player 2's units alone.
             for (int i : {4, 6, 7, 8})
                 units[i]->setPosition(Ogre::Vector3(5000, 0, 5000));
             // A step of its own, so that the grid sees the place empty. With one update at the
             // end it would see only the final places.
             manager->update(0.03f);
             for (int i : {6, 7, 8})
                 units[i]->setPosition(Ogre::Vector3(1500, 0, 100));
             manager->update(0.03f);
         }},
        {"a unit of player 2 turns to player 1 and back", [&] {
             // There and back must leave no trace, and the next unit's change must still count.
             units[6]->setPlayerId(1, false);
             units[6]->setPlayerId(2, false);
             units[7]->setPlayerId(1, false);
         }}};
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        change.apply();
        std::vector<TLUnit*> expected;
        for (TLUnit* near : walk(Ogre::Vector3(1200, 0, 0), 8000.0f))
            if (near->getPlayerId() == 1)
                expected.push_back(near);
        std::vector<TLUnit*> found;
        manager->getUnitGrid().findNear(
            Ogre::Vector3(1200, 0, 0), 8000.0f, found, [](const TLUnit& u) { return u.getPlayerId() == 1; },
            TLUnitGrid::playerBit(1));
        EXPECT_EQ(expected, found);
        // Two empty lists would be equal as well; this makes sure there was something to find.
        EXPECT_FALSE(found.empty());
    }
}

TEST_F(TLUnitGridTest, aWideSearchOverASeaOfSeparateFightsFindsExactlyWhatIsInRange)
{
    // Fights 40 km apart, as copies of a battle on a wide sea: a search wide
    // enough to span hundreds of cells goes through the blocks, which must
    // follow every move, removal and return, also across the negative rows.
    OgreExt::Math::buildRandTableNoNet(79);
    FiledWorld world;
    // Eight fights in two rows of four, each up to 4000 from its middle. Fight 5 lies around x =
    // -20000, z = 20000.
    auto fightPlace = [](std::size_t fight) {
        const float cx = static_cast<float>(fight % 4) * 40000.0f - 60000.0f;
        const float cz = static_cast<float>(fight / 4) * 40000.0f - 20000.0f;
        return Ogre::Vector3(cx + OgreExt::Math::RangeRandomNoNet(-4000, 4000), 0,
                             cz + OgreExt::Math::RangeRandomNoNet(-4000, 4000));
    };
    for (std::size_t i = 0; i < 400; ++i)
        world.enrol(unit("w" + std::to_string(i), 0), fightPlace(i % 8));
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        for (std::size_t i = 0; i < world.units.size(); ++i)
        {
            const float draw = OgreExt::Math::UnitRandomNoNet();
            if (world.present[i] && draw < 0.2f)
                world.remove(i);
            else if (!world.present[i] && draw < 0.3f)
            {
                // Drawn before the call, because the order in which arguments are worked out is
                // not fixed, and `i--` beside `i % 8` could give either fight.
                const Ogre::Vector3 place = fightPlace(i % 8);
                world.enrolAgain(i--, place);
            }
            else if (world.present[i])
                world.move(i, fightPlace(i % 8));
        }
        world.expectHeldAsFiled();
        // Up to 9000 a search stays within one fight, since the gaps between them are at least
        // 32000. At 100000 it spans many, yet from a corner it must still leave out the far end of
        // the row, at least 112000 away.
        for (const float radius : {1500.0f, 2600.0f, 5100.0f, 9000.0f, 100000.0f})
            for (std::size_t probe = 0; probe < 16; ++probe)
                world.expectSearchesAgree(fightPlace(probe % 8), radius, probe * 37);
    }
}
