/*
 * Checks how a base forms, disbands, joins and merges the formations lying on it. The tests follow
 * units as they move between the base's unformed set and a formation, and check that the formation
 * manager, the units and the docks agree with the base afterwards. FormingWorld supplies the base,
 * its owner and the recording docks; MergingWorld adds the hierarchy levels and ship groups for
 * the merging tests. Merging also draws from the synchronised random stream, which one test has to
 * seed.
 */
#include "SLBase.h"

#include "SLBaseTestSupport.h"
#include "SLCargoTestSupport.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeValues.h"

#include <OgreExt/Math.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace
{
// Base A of the user with recording docks; "Division_usa" takes two
// cruisers and a fighter.
struct FormingWorld : BaseFormationWorld
{
    // The call is qualified because the member base hides the inherited function of the same name.
    FormingWorld() : ai(makeFormationTestPlayers(*this)), base(BaseFormationWorld::base("A"))
    {
        const ObjectAttributeRef contents =
            getChildObject(getChildObject(host.params, "FormationsContents", true), "Division_usa", true);
        writeChildValue<IntegerAttribute>(getChildObject(contents, "Cruiser", true), "Count", 2);
        writeChildValue<IntegerAttribute>(getChildObject(contents, "Fighter", true), "Count", 1);
        base.setOwner(0);
        base.setDocks(&docks);
    }
    // The docks are a member and die before the inherited world, so the base has to drop its
    // pointer to them first.
    ~FormingWorld() { base.setDocks(nullptr); }
    std::int32_t unformed(const std::string& model)
    {
        const std::int32_t id = unit(model);
        base.addUnformedUnit(id);
        return id;
    }
    // A formation of the user lying on the base with the units.
    SLFormation& lying(std::initializer_list<std::int32_t> unitIds, const std::string& type = "Division_usa")
    {
        SLFormation& made = formation(type);
        made.setOwner(0);
        for (std::int32_t id : unitIds)
            made.addUnit(id, false);
        made.updateParams();
        // The link has two sides: the formation's base id, which joinFormations compares, and the
        // base's own list. Setting only one would leave a formation that does not really lie here.
        made.setBaseId(base.getId());
        base.addFormation(made.getId(), false);
        return made;
    }

    std::unique_ptr<SLMainAI> ai;
    SLBase& base;
    RecordingDocks docks;
};
}

TEST(SLBase, formPlacesTheUnformedUnitsTheContentsTakeAndTheDocksSupplyTheAircraft)
{
    FormingWorld world;
    const std::int32_t fighter = world.unformed("Airplanes.Fighter");
    const std::int32_t first = world.unformed("Ships.Cruiser");
    const std::int32_t second = world.unformed("Ships.Cruiser");
    const std::int32_t third = world.unformed("Ships.Cruiser");
    const std::int32_t spare = world.unformed("Airplanes.Fighter");

    // The contents ask for two cruisers and one fighter, while three and two are waiting. The ones
    // created first are taken and the rest stay unformed.
    SLFormation* made = world.base.form("Division_usa");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(world.base.getId(), made->getBaseId());
    EXPECT_TRUE(world.base.getFormations().contains(made));
    EXPECT_EQ(0, made->getPlayerId());
    EXPECT_TRUE(formationTestForces(*world.ai, 0).getFormations().contains(made));
    EXPECT_EQ((std::set<std::int32_t>{fighter, first, second}), made->getUnitsId());
    EXPECT_EQ((std::set<std::int32_t>{third, spare}), world.base.getUnformedUnits());
    // Only the fighter passes through the docks' supply; the two cruisers join the formation
    // without an entry.
    const std::vector<std::pair<std::int32_t, std::int32_t>> supplied = {{fighter, 0}};
    EXPECT_EQ(supplied, world.docks.supplied);
}

TEST(SLBase, formTakesOnlyTheNamedUnitsAndRefusesAnUnknownType)
{
    FormingWorld world;
    const std::int32_t cruiser = world.unformed("Ships.Cruiser");
    // An id that matches no unformed unit, so the filter rules out the waiting cruiser.
    const std::set<std::int32_t> none = {cruiser + 100};

    SLFormation* empty = world.base.form("Division_usa", &none);
    // Finding no units is not a failure: form still returns a formation, empty but listed at the
    // base. Null is the answer to an unknown type, and there the waiting cruiser stays untouched
    // as well.
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, empty->getUnitsCount());
    EXPECT_TRUE(world.base.getFormations().contains(empty));
    EXPECT_EQ(1u, world.base.getUnformedUnits().size());

    EXPECT_EQ(nullptr, world.base.form("Nothing_usa"));
    EXPECT_TRUE(world.env.log.contains("WARNING Invalid formType in SLBase::form(Nothing_usa)"));
    EXPECT_EQ(1u, world.base.getUnformedUnits().size());
}

TEST(SLBase, disbandingWithDelayTurnsTheUnitsIntoUnformedUnitsAndPutsTheFormationOff)
{
    FormingWorld world;
    const std::vector<std::int32_t> ids = {world.unit("Ships.Cruiser"), world.unit("Ships.Cruiser"),
                                           world.unit("Ships.Cruiser")};
    SLFormation& formation = world.lying({ids[0], ids[1], ids[2]});
    const std::int32_t formationId = formation.getId();
    // An id that is unformed beforehand has to survive when the formation's units are added to the
    // set.
    world.base.addUnformedUnit(99);

    world.base.disbandFormation(&formation, true);
    EXPECT_EQ((std::set<std::int32_t>{ids[0], ids[1], ids[2], 99}), world.base.getUnformedUnits());
    // With the delay the formation is only noted for later destruction, yet the base's lists, the
    // docks and the units must let go of it at once.
    EXPECT_EQ(1u, world.formations->getDelayedDestroy().count(formationId));
    EXPECT_FALSE(world.base.getFormations().contains(&formation));
    EXPECT_FALSE(world.base.getRegFormations().contains(&formation));
    EXPECT_EQ(std::vector<SLFormation*>{&formation}, world.docks.removed);
    EXPECT_EQ(std::vector<const SLFormation*>{&formation}, world.docks.ordersRemoved);
    for (std::int32_t id : ids)
        EXPECT_EQ(-1, world.get(id)->getFormationId()) << id;
    EXPECT_TRUE(world.env.log.contains("SLBase::disbandFormation " + std::to_string(formationId)));
}

TEST(SLBase, disbandingATransportFormationEmptiesItWithoutDestroyingIt)
{
    FormingWorld world;
    const std::int32_t fighter = world.unit("Airplanes.Fighter");
    SLFormation& transport = world.lying({fighter}, "TransUnitFormation");
    const std::int32_t transportId = transport.getId();

    world.base.disbandFormation(&transport, false);
    // An assertion that stops the test, since the reference is used on the next line and would
    // dangle if the formation had been destroyed.
    ASSERT_EQ(&transport, world.formations->getFormation(transportId));
    EXPECT_EQ(0, transport.getUnitsCount());
    EXPECT_EQ(0u, world.formations->getDelayedDestroy().count(transportId));
    EXPECT_EQ(std::set<std::int32_t>{fighter}, world.base.getUnformedUnits());
}

TEST(SLBase, aFormationWhoseAncestorIsGoneIsOnlyDroppedFromTheBase)
{
    FormingWorld world;
    const std::int32_t cruiser = world.unit("Ships.Cruiser");
    SLFormation& parent = world.lying({});
    SLFormation& child = world.child(parent, {cruiser});
    // The child is linked straight into the base's list, so that the base holds a formation that
    // is not a root.
    world.base.getFormations().link(&child);
    // The child outlives its parent here and is left naming an ancestor that can no longer be
    // found.
    world.formations->destroyFormation(parent.getId(), true);

    world.base.disbandFormation(&child, false);
    EXPECT_FALSE(world.base.getFormations().contains(&child));
    // The units are not released in this case: the cruiser stays in the child and does not become
    // unformed.
    EXPECT_TRUE(world.base.getUnformedUnits().empty());
    EXPECT_TRUE(child.hasUnit(cruiser));
}

TEST(SLBase, aShipJoiningTheBaseBringsTheAirplanesItCarriesAsCargo)
{
    FormingWorld world;
    const std::int32_t carrier = world.unit("Ships.Carrier");
    const std::int32_t fighter = world.unit("Airplanes.Fighter");
    SLFormation& cargo = world.formation("TransUnitFormation");
    cargo.addUnit(fighter, false);
    // The carrier knows its cargo only by the formation's id. Joining the base must empty that
    // formation and reset the id to -1, or the fighter would be both cargo and unformed.
    world.get(carrier)->setTransUnitFormId(cargo.getId());

    world.get(carrier)->joinBase(world.base);
    EXPECT_EQ((std::set<std::int32_t>{carrier, fighter}), world.base.getUnformedUnits());
    EXPECT_EQ(-1, world.get(carrier)->getTransUnitFormId());
    EXPECT_EQ(0, cargo.getUnitsCount());
}

TEST(SLBase, joinFormationsRefusesWhatDoesNotLieHereAsARoot)
{
    struct Case
    {
        const char* what;
        bool fits;
    };
    for (const Case& c : {Case{"itself", false}, Case{"another base's", false}, Case{"a child", false},
                          Case{"a fitting one", true}})
    {
        SCOPED_TRACE(c.what);
        FormingWorld world;
        SLFormation& target = world.lying({world.unit("Ships.Cruiser")});
        SLFormation& joining = world.lying({world.unit("Ships.Cruiser")});
        const std::int32_t joiningId = joining.getId();
        SLFormation* asked = &joining;
        const std::string what = c.what;
        if (what == "itself")
            asked = &target;
        if (what == "another base's")
            joining.setBaseId(world.base.getId() + 1);
        if (what == "a child")
            world.child(joining, {});
        // The child is found by the next id, which relies on formations being numbered in the
        // order they are made, with none made in between.
        SLFormation* child = what == "a child" ? world.formations->getFormation(joiningId + 1) : nullptr;
        if (child != nullptr)
        {
            asked = child;
            // The child gets the right base id so that its having a parent is the only ground left
            // for refusing it.
            child->setBaseId(world.base.getId());
        }

        EXPECT_EQ(c.fits, world.base.joinFormations(&target, asked));
        // A successful join destroys the joining formation after its cruiser has moved, so the
        // target holds 2 units. A refusal leaves both formations as they were, with 1 unit in the
        // target.
        EXPECT_EQ(c.fits, world.formations->getFormation(joiningId) == nullptr);
        EXPECT_EQ(c.fits ? 2 : 1, target.getUnitsCount());
        EXPECT_TRUE(world.base.getFormations().contains(&target));
    }
}

namespace
{
// Tanker divisions hang below divisions when they join.
struct MergingWorld : FormingWorld
{
    MergingWorld()
    {
        // The divisions need a higher level than the tanker divisions for one to take the other as
        // a child.
        writeChildValue<IntegerAttribute>(node("Formations.Division_usa"), "HierarchyLevel", 2);
        writeChildValue<IntegerAttribute>(node("Formations.Tanker_Division_usa"), "HierarchyLevel", 1);
    }
    SLFormation& cruisers(int count)
    {
        SLFormation& made = lying({});
        for (int k = 0; k < count; ++k)
            made.addUnit(unit("Ships.Cruiser"), false);
        // lying has already updated the parameters, but of an empty formation, so they are updated
        // again once the ships are in.
        made.updateParams();
        return made;
    }
    SLFormation& tankerGroup(int tankers)
    {
        SLFormation& made = lying({}, "Tanker_Division_usa");
        for (int k = 0; k < tankers; ++k)
            made.addUnit(unit("Ships.Tanker"), false);
        made.setTransporter(true);
        made.updateParams();
        return made;
    }
    bool exists(const SLFormation* formation, std::int32_t id) const
    {
        // Compares addresses only and does not follow the pointer, so it may be asked about a
        // formation that has been destroyed.
        return formations->getFormation(id) == formation;
    }
};

// Whole parts of draws in [0, 10] of the synchronised stream from `seed`.
std::vector<std::int32_t> mergeDraws(std::uint32_t seed, int count)
{
    // Rebuilding the table restarts the stream, so the same seed gives the same draws again. With
    // a count of 0 the function only rewinds the stream.
    OgreExt::Math::buildRandTable(seed);
    std::vector<std::int32_t> draws;
    for (int k = 0; k < count; ++k)
        draws.push_back(static_cast<std::int32_t>(OgreExt::Math::RangeRandom(0.0f, 10.0f)));
    return draws;
}
}

TEST(SLBase, mergingALoneSmallFormationDoesNothing)
{
    MergingWorld world;
    SLFormation& lone = world.cruisers(15);
    SLFormation& group = world.tankerGroup(1);
    // The group of one tanker is small enough to be lent, but with a single formation of ships
    // nothing is merged, not even the tankers.
    world.base.mergeSmallFormations(20, 5);
    EXPECT_EQ(-1, group.getParentFormation());
    EXPECT_EQ(15, lone.getUnitsCount());
    EXPECT_EQ(2u, world.base.getFormations().size());
}

TEST(SLBase, mergingJoinsTwoFittingSmallFormationsIntoTheOneOfSmallerKey)
{
    MergingWorld world;
    // Ten keys a ship: the draw below 10 never puts two ships before one.
    SLFormation& one = world.cruisers(1);
    SLFormation& two = world.cruisers(2);
    const std::int32_t oneId = one.getId();
    const std::int32_t twoId = two.getId();

    // With ten keys a ship and a draw below 10, one ship gets 10 to 19 and two ships 20 to 29. The
    // single cruiser therefore comes first whatever the seed, and it takes in the other two.
    world.base.mergeSmallFormations(5, 5);
    EXPECT_TRUE(world.exists(&one, oneId));
    EXPECT_FALSE(world.exists(&two, twoId));
    EXPECT_EQ(3, one.getUnitsCount());
}

TEST(SLBase, mergingLendsATankerGroupToAFormationShortOfTankers)
{
    MergingWorld world;
    SLFormation& big = world.cruisers(15);
    SLFormation& other = world.cruisers(16);
    SLFormation& group = world.tankerGroup(2);
    SLFormation& tooBig = world.tankerGroup(5);
    // The two formations hold 15 + 16 = 31 ships, more than the 20 passed in, and stay apart. The
    // group of 2 tankers goes to the formation of 15, whose key is the smaller; the group of 5 is
    // not below the second limit and stays free.
    world.base.mergeSmallFormations(20, 5);
    EXPECT_EQ(big.getId(), group.getParentFormation());
    EXPECT_EQ(-1, tooBig.getParentFormation());
    EXPECT_EQ(16, other.getUnitsCount());
    EXPECT_EQ(-1, other.getParentFormation());
}

TEST(SLBase, mergingTakesEqualKeysInInsertionOrderAndDropsBothWhenOneVanishes)
{
    // A seed whose first two draws give equal keys to two single cruisers.
    std::uint32_t seed = 1;
    // Both calls rebuild the table from the same seed, so the two draws compared belong to one
    // sequence.
    while (seed < 500 && mergeDraws(seed, 2)[0] != mergeDraws(seed, 2)[1])
        ++seed;
    ASSERT_LT(seed, 500u);
    MergingWorld world;
    SLFormation& first = world.cruisers(1);
    SLFormation& second = world.cruisers(1);
    SLFormation& third = world.cruisers(2);
    const std::int32_t secondId = second.getId();
    // Rewinds the stream after the world is set up, so that merging starts with the two equal
    // draws whatever was drawn before.
    mergeDraws(seed, 0);

    // The two single cruisers share a key, and the first inserted takes in the second. The third
    // could have made 2 + 2 = 4 ships with the result, within the 5 passed in, but the first is no
    // longer among the candidates.
    world.base.mergeSmallFormations(5, 5);
    EXPECT_EQ(2, first.getUnitsCount());
    EXPECT_EQ(nullptr, world.formations->getFormation(secondId));
    // The first's entry went with the second's: the third stays alone.
    EXPECT_EQ(2, third.getUnitsCount());
    EXPECT_EQ(-1, third.getParentFormation());
}
