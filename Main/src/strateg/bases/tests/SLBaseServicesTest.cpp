/*
 * Checks three services of a base against small worlds built afresh for each case: hearing radio
 * transmitters, drawing a random building task, and putting a person aboard a unit. The radio and
 * boarding cases prepare parameters and occupants, then make one call and compare its result and
 * side effects with a table. The building draw seeds the random table, repeats the expected draws
 * and rewinds the table before the call, so the order of draws is part of what is tested. The last
 * test repeats the radio check on the sample data files.
 */
#include "SLBase.h"

#include "SLBaseBuilderTestSupport.h"
#include "SLBaseStepTestSupport.h"
#include "QMCC.h"
#include "SLPerson.h"

#include <OgreExt/Math.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Receivers: HF (20, sensitivity 2), VHF (40, 1), Edge (exactly 30, 1) and
// Deaf (HF, sensitivity 0).
void addReceivers(BuilderWorld& world)
{
    const char* const receivers[][3] = {
        {"HF", "20", "2"}, {"VHF", "40", "1"}, {"Edge", "30", "1"}, {"Deaf", "20", "0"}};
    for (const auto& receiver : receivers)
    {
        // The receivers are stored under the "Probes." prefix, while most cases name them without
        // it; "HF" and "Probes.HF" must both lead to the same node.
        const std::string path = std::string("Probes.") + receiver[0];
        world.host.params->getOrCreateByPath(AttributePath(path + ".Frequency"), ATTR_FLOAT)->fromString(receiver[1]);
        world.host.params->getOrCreateByPath(AttributePath(path + ".Sensitivity"), ATTR_FLOAT)->fromString(receiver[2]);
    }
    world.host.params->getOrCreateByPath(AttributePath("Buildings.RadioStation.DeviceType"), ATTR_STRING)
        ->fromString("Radio");
}
}

TEST(SLBaseServices, radioStationsHearTransmittersTheirReceiversReach)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> devices;
        float distance;
        float powerHF;
        float powerVHF;
        bool heard;
    };
    // A receiver hears when the power on its band divided by its sensitivity reaches the squared
    // distance. At distance 10 that is 100: HF power 200 / 2 = 100 is heard, 199 / 2 = 99.5 is
    // not. A sensitivity of 0 means deaf, not unlimited reach, and a frequency of exactly 30
    // belongs to the HF side. One hearing station is enough, even when the one before it has no
    // device.
    const Case cases[] = {
        {"no radio station", {}, 0.0f, 1000.0f, 1000.0f, false},
        {"a station without device", {""}, 0.0f, 1000.0f, 1000.0f, false},
        {"an HF receiver just in reach", {"HF"}, 10.0f, 200.0f, 0.0f, true},
        {"an HF receiver just out of reach", {"HF"}, 10.0f, 199.0f, 0.0f, false},
        {"an HF receiver deaf to VHF", {"HF"}, 10.0f, 0.0f, 1000.0f, false},
        {"a VHF receiver", {"VHF"}, 10.0f, 0.0f, 100.0f, true},
        {"a VHF receiver deaf to HF", {"VHF"}, 10.0f, 1000.0f, 0.0f, false},
        {"30 counts as HF", {"Edge"}, 10.0f, 100.0f, 0.0f, true},
        {"30 is deaf to VHF", {"Edge"}, 10.0f, 0.0f, 1000.0f, false},
        {"a receiver without sensitivity", {"Deaf"}, 10.0f, 1.0f, 1.0f, false},
        {"a receiver named as a store item", {"Probes.HF"}, 10.0f, 200.0f, 0.0f, true},
        {"an unknown receiver", {"Nothing"}, 0.0f, 1000.0f, 1000.0f, false},
        {"the second station hears", {"", "VHF"}, 10.0f, 0.0f, 100.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BuilderWorld world;
        addReceivers(world);
        SLBase& base = world.base();
        for (std::size_t index = 0; index < c.devices.size(); ++index)
            BuilderWorld::addBuilding(base, "RadioStation", std::to_string(index), c.devices[index]);
        const Ogre::Vector2 transmitter = base.getPosition() + Ogre::Vector2(c.distance, 0.0f);
        EXPECT_EQ(c.heard, base.canHearRadio(transmitter, c.powerHF, c.powerVHF));
    }
}

namespace
{
std::int32_t countLines(const BuilderWorld& world, const std::string& part)
{
    std::int32_t found = 0;
    for (const std::string& line : world.env.log.lines)
        found += line.find(part) != std::string::npos ? 1 : 0;
    return found;
}
}

TEST(SLBaseServices, aRandomBuildingTaskIsDrawnAmongTheKindsTheBaseCanStart)
{
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
    {
        SCOPED_TRACE(seed);
        BuilderWorld world;
        SLBase& base = taskBase(world);
        // The two draws below follow the order in which the base makes them: first the mounting
        // time, then the choice of kind. Swapping them would predict a different building and time
        // from the same seed.
        OgreExt::Math::buildRandTable(seed);
        const float mounting = OgreExt::Math::RangeRandom(30.0f, 50.0f);
        // The range stays clear of 0 and 2, so the cast yields just 0 or 1: a draw of 0.7 means
        // House, 1.3 means Artillery.
        const bool house = static_cast<int>(OgreExt::Math::RangeRandom(0.001f, 1.999f)) == 0;
        // Seeding again rewinds the table, so the call below meets the same two draws.
        OgreExt::Math::buildRandTable(seed);
        std::string kind;
        std::int32_t time = 0;
        ASSERT_TRUE(base.getRandomValidBuilding(kind, time));
        EXPECT_EQ(house ? "House" : "Artillery", kind);
        // A house takes a flat 100. Artillery adds the mounting time before the cast cuts the
        // fraction: a draw of 37.6 gives 137.
        EXPECT_EQ(house ? 100 : static_cast<std::int32_t>(100.0f + mounting), time);
        EXPECT_TRUE(house || (time >= 130 && time <= 150));
        // Airport, Store and Mine could be built but take no time.
        EXPECT_EQ(3, countLines(world, "!!!! if (ss.Time <= 0) in getRandomValidBuilding"));
    }
}

TEST(SLBaseServices, noBuildingTaskOffersAQueuedOrFullKindOrComesWithoutEngineers)
{
    struct Case { const char* what; std::int32_t engineers; bool queueHouse; bool fillArtillery; const char* only; };
    const Case cases[] = {
        {"no engineers", 0, false, false, nullptr},
        {"houses queued", 100, true, false, "Artillery"},
        {"artillery at its most", 100, false, true, "House"},
        {"both out", 100, true, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Several seeds are tried, because with two kinds in the draw a single seed could land on
        // the expected one by chance.
        for (const std::uint32_t seed : {1u, 2u, 3u, 4u})
        {
            BuilderWorld world;
            SLBase& base = taskBase(world, c.engineers);
            if (c.queueHouse)
            {
                ASSERT_TRUE(base.getBuilder().addOrder("House", "building", 0.0f));
            }
            for (int index = 0; c.fillArtillery && index < 4; ++index)
                BuilderWorld::addBuilding(base, "Artillery", "a" + std::to_string(index), "Turrets.GunA");
            // Seeded after the set-up, so that nothing drawn while preparing the base can shift
            // the tested draw.
            OgreExt::Math::buildRandTable(seed);
            std::string kind;
            std::int32_t time = 0;
            EXPECT_EQ(c.only != nullptr, base.getRandomValidBuilding(kind, time));
            if (c.only != nullptr)
            {
                EXPECT_EQ(c.only, kind);
            }
        }
    }
}

namespace
{
// A person of the base whose data names its branch.
struct BasePerson
{
    // The person is built from `data`, so `data` has to stay declared first: members are
    // initialised in declaration order, not in the order of this list. The base is handed the raw
    // pointer, while the unique_ptr here keeps the ownership.
    BasePerson(SLBase& base, const std::string& type)
        : data(makeObjectAttribute("Commander")), person(std::make_unique<SLPerson>(data, 1))
    {
        writeChildValue<StringAttribute>(data, "Type", type);
        base.getPersons().link(person.get());
    }
    ObjectAttributeRef data;
    std::unique_ptr<SLPerson> person;
};

// Ships worth 500 (Cruiser) and 900 (Carrier), a tanker worth 5000 and
// fighters worth 100; every unit has two places for persons.
void pricedModels(BaseStepWorld& world)
{
    const char* const prices[][2] = {{"Ships.Cruiser", "500"}, {"Ships.Carrier", "900"}, {"Ships.Tanker", "5000"},
                                     {"Airplanes.Fighter", "100"}};
    for (const auto& price : prices)
    {
        writeChildValue<FloatAttribute>(world.node(std::string(price[0]) + ".Prototype"), "Money",
                                        std::stof(price[1]));
        writeChildValue<IntegerAttribute>(world.node(price[0]), "Passengers", 2);
    }
}

// A unit of the model whose places are taken by `aboard` dummy persons.
std::int32_t unitWith(BaseStepWorld& world, const std::string& model, int aboard,
                      std::vector<std::unique_ptr<BasePerson>>& dummies)
{
    const std::int32_t id = world.unit(model);
    for (int index = 0; index < aboard; ++index)
    {
        // The dummies are persons of the main base, so they do not mix with the island's list that
        // the test examines. The caller's vector owns them and has to live as long as the unit is
        // used.
        dummies.push_back(std::make_unique<BasePerson>(world.main, "Ships"));
        world.get(id)->getPersons().link(dummies.back()->person.get());
    }
    return id;
}
}

TEST(SLBaseServices, aPersonGoesAboardTheMostValuableUnitOfItsBranchWithRoom)
{
    struct Model { const char* name; int aboard; };
    struct Case
    {
        const char* what;
        const char* type;
        std::vector<Model> units;
        // Position in `units` of the unit that must be taken, or -1 when the person has to stay
        // ashore.
        int chosen;
    };
    // Price decides only among units of the person's own branch: for "Airplanes" the 900 carrier
    // loses to a 100 fighter, and of two equal fighters the first wins. When no unit of the branch
    // has room, the choice falls on the last unit in the list that has some, here the carrier at
    // index 2. The tanker's 5000 counts as 1, so the 500 cruiser beats it.
    const Case cases[] = {
        {"the dearest aircraft", "Airplanes",
         {{"Ships.Carrier", 0}, {"Airplanes.Fighter", 0}, {"Airplanes.Fighter", 1}}, 1},
        {"aircraft full: the last unit with room", "Airplanes",
         {{"Airplanes.Fighter", 2}, {"Ships.Cruiser", 0}, {"Ships.Carrier", 1}, {"Airplanes.Fighter", 2}}, 2},
        {"the dearest ship", "Ships", {{"Ships.Cruiser", 0}, {"Airplanes.Fighter", 0}, {"Ships.Carrier", 0}}, 2},
        {"a tanker counts 1", "Ships", {{"Ships.Tanker", 0}, {"Ships.Cruiser", 0}}, 1},
        {"the first of equals", "Ships", {{"Ships.Cruiser", 0}, {"Ships.Cruiser", 0}}, 0},
        {"no room anywhere", "Ships", {{"Ships.Cruiser", 2}, {"Airplanes.Fighter", 2}}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseStepWorld world;
        pricedModels(world);
        // Declared after the world, so the dummies are destroyed before the units and bases they
        // were linked to.
        std::vector<std::unique_ptr<BasePerson>> dummies;
        std::vector<std::int32_t> ids;
        for (const Model& model : c.units)
            ids.push_back(unitWith(world, model.name, model.aboard, dummies));
        BasePerson commander(world.island, c.type);

        EXPECT_EQ(c.chosen >= 0, world.island.placePersonInUnit(commander.person.get(), &ids, nullptr));
        // A refusal must leave the person as it was: in no unit, and still among the island's
        // persons.
        if (c.chosen < 0)
        {
            EXPECT_EQ(-1, commander.person->getUnitId());
            EXPECT_TRUE(world.island.getPersons().contains(commander.person.get()));
            continue;
        }
        const std::int32_t chosen = ids[std::size_t(c.chosen)];
        EXPECT_EQ(chosen, commander.person->getUnitId());
        EXPECT_TRUE(world.get(chosen)->getPersons().contains(commander.person.get()));
        EXPECT_FALSE(world.island.getPersons().contains(commander.person.get()));
    }
}

TEST(SLBaseServices, aFullUnitSendsOneManAshoreBeforeThePersonBoards)
{
    struct Case
    {
        const char* what;
        std::vector<int> kinds;
        bool baseFull;
        // The kind of man that must leave the ship, or -1 when boarding is refused. Each case
        // drops the kind that went first in the case before: with 0, 1, 3 and 2 aboard kind 2
        // goes, without it kind 3, then 1, then 0.
        int ashore;
    };
    // On a ship: soldiers first, then engineers, then pilots, then seamen.
    const Case cases[] = {
        {"a soldier", {0, 1, 3, 2}, false, 2},
        {"an engineer", {0, 1, 3}, false, 3},
        {"a pilot", {0, 1}, false, 1},
        {"a seaman", {0}, false, 0},
        {"a full base takes nobody", {2}, true, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseStepWorld world;
        pricedModels(world);
        std::vector<std::unique_ptr<BasePerson>> dummies;
        // One place left; the man aboard of each kind fills it.
        const std::int32_t id = unitWith(world, "Ships.Cruiser", 1, dummies);
        SLUnit& ship = *world.get(id);
        for (const int kind : c.kinds)
            ship.getMen().addMen(kind, 1, 1, 0.7f);
        // Filling the base to its capacity leaves the man no place ashore, and then the person may
        // not board either.
        if (c.baseFull)
            world.island.getMen().addMen(0, 0, world.island.getPeopleCapacity(), 0.5f);
        const std::int32_t before = world.island.getMen().getTotal();
        BasePerson commander(world.island, "Ships");
        std::vector<std::int32_t> ids{id};

        EXPECT_EQ(c.ashore >= 0, world.island.placePersonInUnit(commander.person.get(), &ids, nullptr));
        if (c.ashore < 0)
        {
            EXPECT_EQ(before, world.island.getMen().getTotal());
            continue;
        }
        // The man comes ashore with the level 1 he had on the ship.
        EXPECT_EQ(1, world.island.getMen().getMen(c.ashore, 1));
        EXPECT_EQ(0, ship.getMen().getKindCount(c.ashore));
        EXPECT_EQ(static_cast<std::int32_t>(c.kinds.size()) - 1, ship.getMen().getTotal());
        EXPECT_EQ(id, commander.person->getUnitId());
    }
}

TEST(SLBaseServices, aGivenUnitWithoutRoomIsRefused)
{
    struct Case { const char* what; int aboard; int extraMen; bool placed; };
    // The ship has two places. Two persons or two men fill it and the call is refused; with one of
    // each, the man is landed and the person takes his place.
    const Case cases[] = {
        {"room for one", 0, 0, true},
        {"its places taken by persons", 2, 0, false},
        {"its places taken by men", 0, 2, false},
        {"one place and one man, who goes ashore", 1, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseStepWorld world;
        pricedModels(world);
        std::vector<std::unique_ptr<BasePerson>> dummies;
        const std::int32_t id = unitWith(world, "Ships.Cruiser", c.aboard, dummies);
        world.get(id)->getMen().addMen(2, 0, c.extraMen, 0.5f);
        BasePerson commander(world.island, "Ships");
        EXPECT_EQ(c.placed, world.island.placePersonInUnit(commander.person.get(), nullptr, world.get(id).get()));
        EXPECT_EQ(c.placed, world.get(id)->getPersons().contains(commander.person.get()));
    }
    BaseStepWorld world;
    BasePerson commander(world.island, "Ships");
    // With neither a list nor a unit there is nowhere to go, and a null person is refused as well.
    EXPECT_FALSE(world.island.placePersonInUnit(commander.person.get(), nullptr, nullptr));
    EXPECT_FALSE(world.island.placePersonInUnit(nullptr, nullptr, nullptr));
}

namespace
{
ObjectAttributeRef readServicesSample(const std::string& path)
{
    // A file that cannot be opened raises no error here: the text stays empty, and it is left to
    // the test's assertions on the parsed tree to notice.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return ObjectAttributeRef(QMCC::parseText(text.str()));
}
}

TEST(SLBaseServices, theSampleRadioStationsListenOnTheBandOfTheirReceiver)
{
    BaseZoneWorld world;
    world.host.params = readServicesSample(QM_DATA_DIR "/arch0000/params/GameParams.xml");
    world.host.config = readServicesSample(QM_CONFIG_DIR "/gamecfg.xml");
    ASSERT_TRUE(world.host.params);
    ASSERT_TRUE(world.host.config);
    SLBase& base = world.base("PearlHarbor");
    ASSERT_TRUE(base.getBuilder().addBuilding("RadioStation", "Probes.radio_hf"));
    ASSERT_TRUE(base.getBuilder().addBuilding("RadioStation", "Probes.radio_vhf"));
    const Ogre::Vector2 near = base.getPosition() + Ogre::Vector2(10.0f, 0.0f);
    // Sensitivities 0.5 (HF) and 1 (VHF) bring 100 squared map units in reach.
    EXPECT_TRUE(base.canHearRadio(near, 50.0f, 0.0f));
    EXPECT_TRUE(base.canHearRadio(near, 0.0f, 100.0f));
    // 49 / 0.5 = 98 and 99 / 1 = 99 both fall short of 100; two near misses on different bands do
    // not add up to a reception.
    EXPECT_FALSE(base.canHearRadio(near, 49.0f, 99.0f));
}
