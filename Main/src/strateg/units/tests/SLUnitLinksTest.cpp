/*
 * Checks the links between units and the things around them: the formation a unit belongs to, the
 * persons aboard, the airplanes a carrier takes and the base a unit joins. One world supplies
 * formations, persons and message lists that record what is posted, so a test can compare both the
 * state and the log after each call. Crew losses are partly random; those tests send many persons
 * through the same ship or airplane one at a time and compare shares with a tolerance. The random
 * table is rebuilt with a fixed number before the world is made.
 */
#include "SLBase.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLMen.h"
#include "SLMessageManager.h"
#include "SLMessageTestSupport.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLUnit.h"
#include "SLUnitCrewTestSupport.h"
#include "TrackedObject.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Units, formations, persons and a message log that records.
struct SLLinksTestWorld : SLCrewTestWorld
{
    SLLinksTestWorld()
    {
        // Ownership of both lists moves into the message manager, so the raw pointers are taken
        // before the move. They stay valid as long as `messages` does.
        auto logList = std::make_unique<RecordingMessageList>();
        auto importantList = std::make_unique<RecordingMessageList>();
        log = logList.get();
        important = importantList.get();
        messages = std::make_unique<SLMessageManager>(std::move(logList), std::move(importantList));
        // The texts are short enough to tell the outcomes apart. The persons made below have a
        // rank but no name of their own, so %name% becomes "Captain " and the whole line "Dead
        // Captain ", with the space at the end.
        host.texts = {{"IDS_MSG_OnPersonDeath", "Dead %name%"}, {"IDS_MSG_OnPersonMissing", "Missing %name%"},
                      {"IDS_Rank_Captain", "Captain"}};
    }
    // A formation holding the units, owned by `owner`.
    SLFormation& formationOf(std::initializer_list<SLUnit*> units, std::uint8_t owner = USA)
    {
        // The owner is set before the first unit is added, and updateParams() runs once after the
        // last one, when the formation is complete.
        SLFormation* formation = formations.createEmptyFormation(ObjectAttributeRef());
        formation->setOwner(owner);
        for (SLUnit* unit : units)
            EXPECT_TRUE(formation->addUnit(unit->getId(), false));
        formation->updateParams();
        return *formation;
    }
    // `count` persons "P000"…, of the rank and charisma given.
    void makePersons(int count, int rank, int charisma)
    {
        // The nodes come first because the person manager is built from them; the rank number is
        // set afterwards through the finished persons. A second call would replace the manager and
        // with it the earlier persons.
        const ObjectAttributeRef node = makeObjectAttribute("Persons");
        for (int i = 0; i < count; ++i)
        {
            const ObjectAttributeRef person = getChildObject(node, personName(i), true);
            person->addChild(AttributeRef(new StringAttribute("Rank", "IDS_Rank_Captain")));
            person->addChild(AttributeRef(new IntegerAttribute("Charisma", charisma)));
        }
        persons = std::make_unique<SLPersonManager>(node);
        for (int i = 0; i < count; ++i)
            persons->getPerson(personName(i))->setRank(static_cast<std::uint8_t>(rank));
    }
    static std::string personName(int i)
    {
        // Adding 1000 and dropping the first digit pads to three digits: 7 gives "1007", then
        // "007", then "P007". Names are unique for 0 to 999; 1000 would give "P000" again.
        return "P" + std::to_string(1000 + i).substr(1);
    }
    // Needs at least one logged line, since back() of an empty list is undefined.
    std::string lastLogText() const { return utf16ToUtf8(log->lines.back().text); }

    SLFormationManager formations;
    // Not owned; the list belongs to `messages`.
    RecordingMessageList* log = nullptr;
    RecordingMessageList* important = nullptr;
    std::unique_ptr<SLMessageManager> messages;
    std::unique_ptr<SLPersonManager> persons;
};

// Tallies of the three ways a person can end when the unit is lost.
struct LossCount
{
    int rescued = 0;
    int missing = 0;
    int dead = 0;
};

// Each person in turn boards `lost` and is lost with it.
LossCount loseOneByOne(SLLinksTestWorld& world, SLUnit& lost, SLUnit* rescuer, int count, std::int32_t formationId)
{
    // Persons go one at a time so that each outcome can be read from the last log line. The
    // rescuer may be null, in which case nobody can count as rescued.
    LossCount result;
    for (int i = 0; i < count; ++i)
    {
        SLPerson* person = world.persons->getPerson(SLLinksTestWorld::personName(i));
        // The formation is set on the person, apart from the formation of the unit, so a caller
        // can pass an id that leads nowhere.
        person->setFormationId(formationId);
        lost.getPersons().link(person);
        // Counted before the loss, because a rescue is recognised partly by the log not growing.
        const std::size_t lines = world.log->lines.size();
        lost.applyCrewLosses();
        EXPECT_TRUE(lost.getPersons().empty());
        // The person may already be removed here, so the pointer is followed only after the
        // rescuer turns out to hold it. Otherwise the person is looked up again by name.
        if (rescuer != nullptr && rescuer->getPersons().contains(person))
        {
            EXPECT_EQ(person->getUnitId(), rescuer->getId());
            EXPECT_EQ(world.log->lines.size(), lines) << "a rescue is not reported";
            ++result.rescued;
            continue;
        }
        EXPECT_EQ(world.persons->getPerson(SLLinksTestWorld::personName(i)), nullptr) << "a lost person is removed";
        const std::string text = world.lastLogText();
        // A line with any other text adds to neither count, so callers that check the sum against
        // `count` notice an unexpected message.
        result.missing += text == "Missing Captain " ? 1 : 0;
        result.dead += text == "Dead Captain " ? 1 : 0;
    }
    return result;
}
}

TEST(SLUnitLinks, SetFormationRefusesAnIdWithoutFormation)
{
    // A refused call must leave the old link in place. There is a single formation in this world,
    // so 99 names none: the call returns false, logs, and the boat stays where it was. The id -1
    // is different, as it means no formation and is accepted.
    SLLinksTestWorld world;
    SLUnit& boat = world.make("Ships.Boat", SLCrewTestWorld::USA);
    SLFormation& formation = world.formationOf({&boat});
    ASSERT_EQ(boat.getFormationId(), formation.getId());
    EXPECT_FALSE(boat.setFormation(99));
    EXPECT_EQ(boat.getFormationId(), formation.getId());
    EXPECT_TRUE(world.env.log.contains("SLUnit::setFormation"));
    EXPECT_EQ(boat.getFormation(), &formation);
    EXPECT_TRUE(boat.setFormation(-1));
    EXPECT_EQ(boat.getFormation(), nullptr);
    // The boat can come back by id after it was taken out, because the formation itself still
    // exists.
    EXPECT_TRUE(boat.setFormation(formation.getId()));
    EXPECT_EQ(boat.getFormationId(), formation.getId());
}

TEST(SLUnitLinks, FormationAndRootFollowTheTree)
{
    // The boat sits in the child, so the two getters differ: one gives the direct formation, the
    // other climbs to the top of the tree.
    SLLinksTestWorld world;
    SLUnit& boat = world.make("Ships.Boat", SLCrewTestWorld::USA);
    SLFormation& child = world.formationOf({&boat});
    SLFormation& root = world.formationOf({});
    root.attachChild(&child);
    EXPECT_EQ(boat.getFormation(), &child);
    EXPECT_EQ(boat.getRootFormation(), &root);
    // The root takes its children along.
    world.formations.destroyFormation(root.getId(), false);
    // Only the root was destroyed by id. That the boat has no formation at all shows that the
    // child went with it and that the unit does not keep a dead link.
    EXPECT_EQ(boat.getFormation(), nullptr);
    EXPECT_EQ(boat.getRootFormation(), nullptr);
}

TEST(SLUnitLinks, FreeAirplanePlacesTable)
{
    // The expected places are the 20 of the model less the airplanes of the air group and of the
    // cargo, but not below zero.
    struct Case
    {
        const char* name;
        int airGroup;
        int cargo;
        bool airGroupGone;
        std::int32_t places;
    };
    // Worked out: 20 - 12 - 5 = 3; 20 - 12 - 8 = 0; 18 + 5 = 23 exceeds 20 and gives 0, not -3.
    // With the air group destroyed only the cargo counts, 20 - 5 = 15, and with nothing aboard all
    // 20 are free.
    const Case cases[] = {{"air group and cargo", 12, 5, false, 3},
                          {"full", 12, 8, false, 0},
                          {"more aboard than places", 18, 5, false, 0},
                          {"air group gone", 12, 5, true, 15},
                          {"nothing aboard", 0, 0, true, 20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLLinksTestWorld world;
        SLUnit& carrier = world.make("Ships.Carrier", SLCrewTestWorld::USA);
        // Makes a formation even for a count of zero, so the last case has a cargo formation that
        // exists but is empty.
        auto planes = [&](int count) {
            SLFormation& formation = world.formationOf({});
            for (int i = 0; i < count; ++i)
                formation.addUnit(world.make("Airplanes.Plane", SLCrewTestWorld::USA).getId(), false);
            formation.updateParams();
            return formation.getId();
        };
        const std::int32_t airGroup = planes(c.airGroup);
        carrier.setAirgroupId(airGroup);
        carrier.setTransUnitFormId(planes(c.cargo));
        // Destroyed only after its id was given to the carrier, so the count has to cope with an
        // air group that has disappeared.
        if (c.airGroupGone)
            world.formations.destroyFormation(airGroup, false);
        EXPECT_EQ(carrier.getFreeAirplanePlaces(), c.places);
    }
    SLLinksTestWorld world;
    // Neither model has an AirplanesCount, which must read as no places.
    EXPECT_EQ(world.make("Ships.Boat").getFreeAirplanePlaces(), 0);
    EXPECT_EQ(world.make("Airplanes.Plane").getFreeAirplanePlaces(), 0);
}

TEST(SLUnitLinks, ShipPersonsSurviveIntoTheFirstOtherShipByNation)
{
    // The expected share of rescued persons depends on the owner's nation.
    struct Case
    {
        std::uint8_t owner;
        double share;
    };
    for (const Case& c : {Case{SLCrewTestWorld::USA, 0.8}, Case{SLCrewTestWorld::JAPAN, 0.5}})
    {
        SCOPED_TRACE(int(c.owner));
        // Rebuilt for each case, so the second does not depend on how many draws the first has
        // used.
        OgreExt::Math::buildRandTable(17);
        SLLinksTestWorld world;
        SLUnit& lost = world.make("Ships.Boat", c.owner);
        SLUnit& plane = world.make("Airplanes.Plane", c.owner);
        SLUnit& rescuer = world.make("Ships.Boat", c.owner);
        SLUnit& later = world.make("Ships.Boat", c.owner);
        // The order matters. The search has to pass over the lost ship itself and the airplane,
        // and then stop at the first remaining ship, so `rescuer` stands before `later`.
        SLFormation& formation = world.formationOf({&lost, &plane, &rescuer, &later}, c.owner);
        const int count = 400;
        world.makePersons(count, 0, 0);
        const LossCount result = loseOneByOne(world, lost, &rescuer, count, formation.getId());
        // With 400 persons the standard deviation of the share is 0.02 at 0.8 and 0.025 at 0.5, so
        // a tolerance of 0.07 is nearly three deviations or more.
        EXPECT_NEAR(double(result.rescued) / count, c.share, 0.07);
        EXPECT_EQ(result.rescued + result.missing + result.dead, count);
        // Neither the second ship nor the airplane may receive anybody, however many persons are
        // lost.
        EXPECT_TRUE(later.getPersons().empty());
        EXPECT_TRUE(plane.getPersons().empty());
    }
}

TEST(SLUnitLinks, PersonsOfAFormationThatIsGoneGoToTheRootOfTheUnit)
{
    OgreExt::Math::buildRandTable(5);
    SLLinksTestWorld world;
    SLUnit& lost = world.make("Ships.Boat", SLCrewTestWorld::USA);
    SLUnit& rescuer = world.make("Ships.Boat", SLCrewTestWorld::USA);
    SLFormation& formation = world.formationOf({&lost, &rescuer});
    const int count = 50;
    world.makePersons(count, 0, 0);
    // The world has one formation, so its id plus 10 names none. A rescue can then come about only
    // through the formation of the lost unit.
    const LossCount result = loseOneByOne(world, lost, &rescuer, count, formation.getId() + 10);
    // The share is not measured here. At the 0.8 of this nation, 50 persons without a single
    // rescue would be practically impossible.
    EXPECT_GT(result.rescued, 0);
}

TEST(SLUnitLinks, AirplanePilotsAreNeverRescuedAndSometimesMissing)
{
    OgreExt::Math::buildRandTable(23);
    SLLinksTestWorld world;
    SLUnit& plane = world.make("Airplanes.Plane", SLCrewTestWorld::USA);
    SLUnit& ship = world.make("Ships.Boat", SLCrewTestWorld::USA);
    // The ship is in the same formation and could take persons aboard, so zero rescues comes from
    // the lost unit being an airplane and not from the lack of a rescuer.
    SLFormation& formation = world.formationOf({&plane, &ship});
    const int count = 400;
    world.makePersons(count, 0, 0);
    const LossCount result = loseOneByOne(world, plane, &ship, count, formation.getId());
    EXPECT_EQ(result.rescued, 0);
    EXPECT_EQ(result.missing + result.dead, count);
    // About 0.3 of the pilots are reported missing and the rest dead; over 400 persons the
    // tolerance is about three standard deviations.
    EXPECT_NEAR(double(result.missing) / count, 0.3, 0.07);
}

TEST(SLUnitLinks, LostCommanderChangesEveryMoodAndPostsAnImportantMessage)
{
    // The bounds enclose the change of mood, not the mood itself. Both are positive: from 0.5,
    // rank 4 must end between 0.6 and 0.7, rank 1 between 0.515 and 0.55.
    struct Case
    {
        const char* name;
        int rank;
        float low;
        float high;
    };
    // Charisma 50: u = 0.5.
    for (const Case& c : {Case{"rank 4", 4, 0.1f, 0.2f}, Case{"rank 1", 1, 0.015f, 0.05f}})
    {
        SCOPED_TRACE(c.name);
        OgreExt::Math::buildRandTable(3);
        SLLinksTestWorld world;
        SLUnit& plane = world.make("Airplanes.Plane", SLCrewTestWorld::USA);
        SLUnit& enemy = world.make("Ships.Boat", SLCrewTestWorld::JAPAN);
        SLFormation& formation = world.formationOf({&plane});
        // Both units start from the same mood, so equal moods afterwards mean an equal change,
        // although the enemy has another owner and is not in the formation.
        for (SLUnit* unit : {&plane, &enemy})
            unit->getMen().setMood(0.5f);
        world.makePersons(1, c.rank, 50);
        // No formation is set on the person here; the airplane's own formation is what makes the
        // loss count as that of a commander.
        plane.getPersons().link(world.persons->getPerson("P000"));
        plane.applyCrewLosses();
        const float change = plane.getMen().getMood() - 0.5f;
        EXPECT_GE(change, c.low);
        EXPECT_LE(change, c.high);
        EXPECT_FLOAT_EQ(enemy.getMen().getMood(), plane.getMen().getMood()) << "every unit of the game";
        ASSERT_EQ(world.important->lines.size(), 1u);
        const StringW text = world.important->lines.front().text;
        EXPECT_EQ(text, world.log->lines.back().text);
        float x = 0.0f;
        float y = 0.0f;
        // The message must point to the place of the formation, so the expected handler is built
        // from its position with no unit or other id attached.
        formation.getPosition(x, y);
        const SLMessageHandler point(SLMessageHandler::KIND_POINT, x, y, -1, -1);
        EXPECT_EQ(world.messages->getImportantMessages().at(text), point);
        // The handlers are found by line index, and the last line has the index size - 1. The null
        // check must come first because the next line dereferences the result.
        ASSERT_NE(world.messages->getHandlerOfLine(int(world.log->lines.size()) - 1), nullptr);
        EXPECT_EQ(*world.messages->getHandlerOfLine(int(world.log->lines.size()) - 1), point);
    }
}

TEST(SLUnitLinks, LossWithoutFormationIsOnlyLogged)
{
    OgreExt::Math::buildRandTable(9);
    SLLinksTestWorld world;
    // The same rank and charisma as in the strong case above, but the airplane is in no formation.
    // The mood must therefore stay at exactly 0.5 and the important list empty.
    SLUnit& plane = world.make("Airplanes.Plane", SLCrewTestWorld::USA);
    plane.getMen().setMood(0.5f);
    world.makePersons(1, 4, 50);
    plane.getPersons().link(world.persons->getPerson("P000"));
    plane.applyCrewLosses();
    EXPECT_FLOAT_EQ(plane.getMen().getMood(), 0.5f);
    EXPECT_TRUE(world.important->lines.empty());
    EXPECT_EQ(world.log->lines.size(), 2u);
    // Even without a formation the lost person is removed from the manager.
    EXPECT_EQ(world.persons->size(), 0u);
}

TEST(SLUnitLinks, JoiningABaseLeavesTheUnitUnformedThereAndItsPersonsWithTheBase)
{
    SLLinksTestWorld world;
    SLUnit& ship = world.make("Ships.Boat", SLCrewTestWorld::USA);
    SLUnit& other = world.make("Ships.Boat", SLCrewTestWorld::USA);
    world.makePersons(3, 0, 0);
    // Both sides of the link are set by hand: the unit's set of persons and the unit id kept in
    // the person. Joining the base has to change both.
    for (int i = 0; i < 2; ++i)
    {
        SLPerson* person = world.persons->getPerson(SLLinksTestWorld::personName(i));
        ship.getPersons().link(person);
        person->setUnitId(ship.getId());
    }
    // The third person is aboard another ship and serves as a check that only the joining ship's
    // persons move.
    SLPerson* elsewhere = world.persons->getPerson(SLLinksTestWorld::personName(2));
    other.getPersons().link(elsewhere);
    elsewhere->setUnitId(other.getId());
    // Declared after the world, so the base is destroyed while the persons it holds still exist.
    SLBase base(0, makeObjectAttribute("Harbour"));

    ship.joinBase(base);
    EXPECT_EQ(std::set<std::int32_t>{ship.getId()}, base.getUnformedUnits());
    EXPECT_TRUE(ship.getPersons().empty());
    ASSERT_EQ(2, base.getPersonsCount());
    for (int i = 0; i < 2; ++i)
    {
        SLPerson* person = world.persons->getPerson(SLLinksTestWorld::personName(i));
        EXPECT_TRUE(base.getPersons().contains(person)) << i;
        // A person with the base is aboard no unit, which is written as -1.
        EXPECT_EQ(-1, person->getUnitId()) << i;
    }
    EXPECT_TRUE(other.getPersons().contains(elsewhere));
    EXPECT_EQ(other.getId(), elsewhere->getUnitId());
}

TEST(SLUnitLinks, AShipTakesAirplanesAboardInItsTransportFormation)
{
    // `prototype` tells whether the parameters contain the formation type that a transport
    // formation is made from.
    struct Case
    {
        const char* name;
        bool prototype;
        int airGroup;
        bool taken;
    };
    // With 18 airplanes in the group exactly two places are free, enough for `first` and `second`.
    // The last case has all 20 places free, so its refusal can only come from the missing type.
    const Case cases[] = {{"free places", true, 18, true},
                          {"no free place", true, 20, false},
                          {"no transport formation type", false, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLLinksTestWorld world;
        // Passing true creates the nodes on the way, which is enough for the type to exist.
        if (c.prototype)
            getChildObject(getChildObject(world.host.params, "Formations", true), "TransUnitFormation", true);
        SLUnit& carrier = world.make("Ships.Carrier", SLCrewTestWorld::USA);
        SLFormation& airGroup = world.formationOf({});
        for (int i = 0; i < c.airGroup; ++i)
            airGroup.addUnit(world.make("Airplanes.Plane", SLCrewTestWorld::USA).getId(), false);
        airGroup.updateParams();
        carrier.setAirgroupId(airGroup.getId());
        SLUnit& first = world.make("Airplanes.Plane", SLCrewTestWorld::USA);
        SLUnit& second = world.make("Airplanes.Plane", SLCrewTestWorld::USA);
        // Taken after the setup has made its own formation, so a refused attempt that left a
        // formation behind would show as a changed count.
        const std::size_t slots = world.formations.getSlotCount();

        EXPECT_EQ(c.taken, carrier.createTransportFormation(first.getId()));
        // The first call has to make the transport formation, the second has to find and reuse it;
        // both airplanes are compared with the same formation below.
        EXPECT_EQ(c.taken, carrier.createTransportFormation(second.getId()));

        if (!c.taken)
        {
            // A refusal must leave no trace: no transport id on the carrier, no formation for the
            // airplane and no additional slot.
            EXPECT_EQ(-1, carrier.getTransUnitFormId());
            EXPECT_EQ(nullptr, first.getFormation());
            EXPECT_EQ(slots, world.formations.getSlotCount());
            continue;
        }
        const SLFormation* transport = SLFormation::find(carrier.getTransUnitFormId());
        ASSERT_NE(nullptr, transport);
        EXPECT_EQ(transport, first.getFormation());
        EXPECT_EQ(transport, second.getFormation());
        EXPECT_EQ(carrier.getId(), transport->getParentUnitId());
        EXPECT_EQ(2u, transport->getAllUnits().size());
        // 18 in the air group and 2 in transport fill the 20 places, so a third airplane is
        // refused although the transport formation now exists.
        EXPECT_EQ(0, carrier.getFreeAirplanePlaces());
        EXPECT_FALSE(carrier.createTransportFormation(world.make("Airplanes.Plane").getId()));
    }
}
