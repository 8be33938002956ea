/*
 * Checks how a unit exchanges its state with the campaign: takeStrategicRecord copies health,
 * fuel, crew, speed and cargo out of a record tree, and writeBattleResult puts the outcome back
 * into the same tree. The tests mostly build a record from text, hang it on the unit's
 * StrategicRecord, take it, change the unit as a battle would, then write and read the keys again.
 * The hosts, the side modifications and the person manager are reached through shared state, so
 * the fixture installs and resets them around each test. A cargo test must also supply the game
 * parameters before the record is taken, since the holds weigh their pieces by them.
 */
#include "CargoHold.h"
#include "DeathTestSupport.h"
#include "QMCC.h"
#include "SLAmmoLoadout.h"
#include "SLLevelHost.h"
#include "SLMen.h"
#include "SLPersonManager.h"
#include "StringTable.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLCannonUnit.h"
#include "TLPlaneUnitData.h"
#include "TLUnitAmmo.h"
#include "TLUnitRecords.h"
#include "TLUnitSceneComponent.h"
#include "TreeValues.h"
#include "UnitSaveTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace
{
// A person's one-line name is the key itself, so a title reads
// "<rank key> <person>".
class PersonTexts : public SLLevelHost
{
public:
    // The host is installed by address, so this object has to stay alive while units or holds may
    // ask it. The destructor puts null back for that reason.
    PersonTexts() { SLLevelHost::install(this); }
    ~PersonTexts() override { SLLevelHost::install(nullptr); }
    StringW getTextString(const std::string& key) const override { return utf8ToUtf16(key); }
    // The holds weigh their pieces by the battle's game parameters.
    ObjectAttributeRef getGameParams() const override { return params; }
    // Stays null until a test sets it. Tests that load a cargo hold assign it before
    // takeStrategicRecord.
    ObjectAttributeRef params;
};

// The battle the campaign handed over, as the level answers it.
class CampaignHost : public DeathTestHost
{
public:
    // findUnitRecordOfPlayer searches this tree for a unit's record, so replacing `battle` changes
    // what a later load finds.
    AttributeRef getInterModuleData() const override { return battle; }
    AttributeRef battle;
};

// A crew of ten seamen whose record says common experience 0.7 and mood 0.6.
const char* const SEAMEN_CREW = "<object name=\"Men\"><integer name=\"Total\" value=\"10\"/>"
                                "<float name=\"Mood\" value=\"0.6\"/><float name=\"CommonExp\" value=\"0.7\"/>"
                                "<string name=\"TotalInKind\" value=\"10_0_0_0_\"/>"
                                "<object name=\"People\"><string name=\"0\" value=\"0_0_10_0_0_\"/></object></object>";
// Ten pilots, six of them Elite and four Veterans: their experience is 0.9.
const char* const PILOT_CREW = "<object name=\"Men\"><integer name=\"Total\" value=\"10\"/>"
                               "<float name=\"Mood\" value=\"0.8\"/><float name=\"CommonExp\" value=\"0.7\"/>"
                               "<string name=\"TotalInKind\" value=\"0_10_0_0_\"/>"
                               "<object name=\"People\"><string name=\"1\" value=\"0_0_0_4_6_\"/></object></object>";

// Each call parses a new tree, so what one case writes into its record cannot show up in another.
// The root's name is the same for every unit, because these tests assign the record directly
// instead of looking it up by name.
ObjectAttributeRef record(const std::string& body)
{
    return ObjectAttributeRef(QMCC::parseText(treeText("Unit_1", body)));
}

// Compared as the unit's own single-precision values.
float realIn(const ObjectAttributeRef& node, const char* key)
{
    // The fallback of -99 is a value no test expects, so a missing key fails the comparison
    // instead of passing by chance.
    return static_cast<float>(readChildValue<FloatAttribute>(node, key, -99.0, false, "test"));
}

class TLUnitStrategicTest : public DeathFixture
{
protected:
    // Replaces the host for the length of one test. The members are already built when this body
    // runs, so `campaign` is complete before its address is handed out.
    TLUnitStrategicTest() { TLUnitHost::install(&campaign); }
    // The body runs before the members are destroyed, so the units go while `campaign`, `texts`
    // and `persons` still exist. The host is switched back to deathHost last, before `campaign`
    // itself disappears. The side modifications are static and would otherwise reach the next
    // test.
    ~TLUnitStrategicTest() override
    {
        TLAISupervisor::clearSideModifications();
        kept.clear();
        manager.reset();
        TLUnitHost::install(&deathHost);
    }

    // A registered unit of player 1 at full health 100 with two top-level
    // parts, the first of them carrying a part of its own.
    TLUnit& ship(const std::string& name, std::int32_t player = 1)
    {
        // The name must be unique among the units alive in a test, which is why the table tests
        // append a running index.
        TLUnit& made = living(name, player);
        made.setHealth(100.0f);
        made.IsShip = true;
        for (const char* partName : {"Hull", "Bridge"})
        {
            auto* part = new TLUnitSceneComponent(makeObjectAttribute(partName));
            part->mName = partName;
            made.addComponent(part);
        }
        // The mast hangs below Components[0], not beside it. It lets a test tell an effect on the
        // top-level parts from one that reaches the whole part tree.
        auto* mast = new TLUnitSceneComponent(makeObjectAttribute("Mast"));
        mast->mName = "Mast";
        made.Components[0]->addSubComponent(mast);
        return made;
    }
    // Registers units that a test constructs itself, such as guns and aircraft, and returns them
    // under their own type. Unlike ship() it adds no parts and does not set IsShip.
    template <class U>
    U& registered(U* made, std::int32_t player)
    {
        // The reference is taken first, so the new object has an owner before anything else
        // handles it. Afterwards both the manager and `kept` hold the unit, and a test that wants
        // it destroyed must release both.
        const TLUnitRef ref(made);
        made->Flags |= TLUnit::UF_UPDATEABLE;
        made->setMaxHealth(100.0f);
        made->setHealth(100.0f);
        made->setPlayerId(player, false);
        manager->add(ref);
        kept.push_back(ref);
        return *made;
    }
    // The campaign's persons: an admiral and a captain.
    void makePersons()
    {
        const char* const body =
            "<object name=\"Person_Halvard\"><string name=\"Rank\" value=\"IDS_Rank_Admiral\"/></object>"
            "<object name=\"Person_Norcott\"><string name=\"Rank\" value=\"IDS_Rank_Captain\"/></object>";
        // Units find the persons without being given this object, so building it is enough to make
        // them known. A repeated call brings back persons removed by an earlier death. The new
        // manager is constructed before the assignment destroys the old one.
        persons = std::make_unique<SLPersonManager>(ObjectAttributeRef(QMCC::parseText(treeText("Persons", body))));
    }

    CampaignHost campaign;
    PersonTexts texts;
    // Null until a test fills it, which stands for a battle without a campaign's persons.
    std::unique_ptr<SLPersonManager> persons;
};
}

TEST_F(TLUnitStrategicTest, theRecordGivesHealthAndFuel)
{
    struct Case
    {
        const char* label;
        const char* body;
        float health;
        float maxFuel;
        float fuelPercent;
    };
    // An absent, mistyped or non-finite health falls back to 100, and an absent or non-finite fuel
    // counts as a full tank. Otherwise the share is Fuel / MaxFuel held to at most 1: 250 / 500
    // gives 0.5, while 750 / 500 would be 1.5 and gives 1. With a MaxFuel of 0 the share is 0,
    // whatever Fuel says.
    const Case cases[] = {
        {"damaged", "<float name=\"Health\" value=\"80\"/>", 80.0f, 0.0f, 0.0f},
        {"no health", "", 100.0f, 0.0f, 0.0f},
        {"health mistyped", "<string name=\"Health\" value=\"full\"/>", 100.0f, 0.0f, 0.0f},
        {"health no number", "<float name=\"Health\" value=\"nan\"/>", 100.0f, 0.0f, 0.0f},
        {"fuel no number", "<float name=\"MaxFuel\" value=\"500\"/><float name=\"Fuel\" value=\"inf\"/>", 100.0f,
         500.0f, 1.0f},
        {"full tank", "<float name=\"MaxFuel\" value=\"500\"/>", 100.0f, 500.0f, 1.0f},
        {"half tank", "<float name=\"MaxFuel\" value=\"500\"/><float name=\"Fuel\" value=\"250\"/>", 100.0f, 500.0f,
         0.5f},
        {"overfull", "<float name=\"MaxFuel\" value=\"500\"/><float name=\"Fuel\" value=\"750\"/>", 100.0f, 500.0f,
         1.0f},
        {"no tank", "<float name=\"MaxFuel\" value=\"0\"/><float name=\"Fuel\" value=\"10\"/>", 100.0f, 0.0f, 0.0f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& unit = ship("ship" + std::to_string(index++));
        // The starting values 30 and 0.3 are not the expected result of any case, so a value left
        // untouched by the record is noticed. The mast's 20 is the one that must survive.
        unit.Components[0]->mHealth = 30.0;
        unit.Components[0]->mSubComponents[0]->mHealth = 20.0;
        unit.FuelPercent = 0.3f;
        unit.StrategicRecord = record(c.body);
        unit.takeStrategicRecord();
        EXPECT_FLOAT_EQ(c.health, unit.getHealth());
        // The unit remembers the health it was given apart from its current health, because the
        // write-back needs it after damage has changed the latter.
        EXPECT_FLOAT_EQ(c.health, unit.StrategicHealth);
        EXPECT_DOUBLE_EQ(c.health, unit.Components[0]->mHealth);
        EXPECT_DOUBLE_EQ(c.health, unit.Components[1]->mHealth);
        // Only the top-level parts take the campaign's health.
        EXPECT_DOUBLE_EQ(20.0, unit.Components[0]->mSubComponents[0]->mHealth);
        EXPECT_FLOAT_EQ(c.maxFuel, unit.MaxFuel);
        EXPECT_FLOAT_EQ(c.fuelPercent, unit.FuelPercent);
    }
}

TEST_F(TLUnitStrategicTest, theCruisingSpeedComesFromTheSidesModificationsOnly)
{
    const ObjectAttributeRef fast = ObjectAttributeRef(
        QMCC::parseText(treeText("AvailableModifications", "<float name=\"Speed\" value=\"12\"/>")));
    struct Case
    {
        std::int32_t player;
        ObjectAttributeRef side;
        float speed;
    };
    // With player 1 or 0 the side's 12 replaces the unit's own 7, but player 3 keeps 7 although
    // modifications were set for it. An existing list without a Speed key gives 0, while no list
    // at all leaves the 7 alone. Empty and null are therefore different inputs here.
    const Case cases[] = {
        {1, fast, 12.0f},
        {0, fast, 12.0f},
        {3, fast, 7.0f},
        {1, makeObjectAttribute("AvailableModifications"), 0.0f},
        {1, ObjectAttributeRef(), 7.0f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index);
        // The modifications outlive a single unit, so each case starts from none and sees only
        // what it sets itself.
        TLAISupervisor::clearSideModifications();
        TLAISupervisor::setSideModifications(c.player, c.side);
        TLUnit& unit = ship("speed" + std::to_string(index++), c.player);
        unit.CrSpeed = 7.0f;
        // An empty record is still a record. With a null one the unit would not look at the side's
        // modifications at all.
        unit.StrategicRecord = record("");
        unit.takeStrategicRecord();
        EXPECT_FLOAT_EQ(c.speed, unit.CrSpeed);
    }
}

TEST_F(TLUnitStrategicTest, withoutARecordTheUnitTakesNothing)
{
    const std::string side = treeText("AvailableModifications", "<float name=\"Speed\" value=\"12\"/>");
    // The side does offer a speed of 12, so a CrSpeed that stays at 7 shows that the missing
    // record alone stops the whole step.
    TLAISupervisor::setSideModifications(1, ObjectAttributeRef(QMCC::parseText(side)));
    TLUnit& unit = ship("plain");
    unit.CrSpeed = 7.0f;
    unit.MaxFuel = 40.0f;
    unit.FuelPercent = 0.25f;
    const float professionalism = unit.ProfessionalismPercent;
    unit.takeStrategicRecord();
    EXPECT_FLOAT_EQ(7.0f, unit.CrSpeed);
    EXPECT_FLOAT_EQ(40.0f, unit.MaxFuel);
    EXPECT_FLOAT_EQ(0.25f, unit.FuelPercent);
    // -1 marks that no health has been taken from a campaign.
    EXPECT_FLOAT_EQ(-1.0f, unit.StrategicHealth);
    EXPECT_FALSE(unit.Men);
    EXPECT_FLOAT_EQ(professionalism, unit.ProfessionalismPercent);
    EXPECT_FLOAT_EQ(1.0f, unit.Mood);
}

TEST_F(TLUnitStrategicTest, theCrewGivesProfessionalismMoodAndExperienceAndItsGunnersServeAsWell)
{
    TLUnit& carrier = ship("carrier");
    // The gun belongs to the carrier both in the scene and as a sub-unit, while the loose gun
    // hangs from the world's root and has no carrier to take a crew from.
    auto& gun = registered(new TLCannonUnit("carrier_gun", makeObjectAttribute("gun"), carrier.getSceneNode()), 1);
    carrier.addSubUnit(&gun);
    auto& loose = registered(new TLCannonUnit("loose_gun", makeObjectAttribute("gun"), world.root()), 1);
    const float looseProfessionalism = loose.ProfessionalismPercent;
    carrier.StrategicRecord = record(SEAMEN_CREW);
    // The position in the random table is compared before and after. Taking a record must draw no
    // random number, or every later draw in the battle would shift.
    const std::uint16_t table = OgreExt::Math::GetRandomPos();
    // The carrier goes first, so that its crew values are in place when the gun, which has no
    // record of its own, derives its value from them.
    carrier.takeStrategicRecord();
    gun.takeStrategicRecord();
    loose.takeStrategicRecord();
    ASSERT_TRUE(carrier.Men);
    EXPECT_EQ(10, carrier.Men->getKindCount(0));
    EXPECT_FLOAT_EQ(0.7f, carrier.ProfessionalismPercent);
    EXPECT_FLOAT_EQ(0.6f, carrier.Mood);
    EXPECT_FLOAT_EQ(0.7f, carrier.Experience);
    // The gun serves with the carrier's professionalism times its mood: 0.7 * 0.6 = 0.42. The
    // carrier's own professionalism is not lowered by the mood.
    EXPECT_FLOAT_EQ(0.7f * 0.6f, gun.ProfessionalismPercent);
    EXPECT_FLOAT_EQ(looseProfessionalism, loose.ProfessionalismPercent);
    EXPECT_EQ(table, OgreExt::Math::GetRandomPos());
}

TEST_F(TLUnitStrategicTest, aCrewRecordThatCannotBeReadLeavesTheUnitWithoutCrew)
{
    struct Case
    {
        const char* label;
        const char* body;
        bool logged;
    };
    // A record without a crew is normal and stays silent. A crew entry that exists but cannot be
    // read costs one warning, and in both situations the unit keeps its defaults.
    const Case cases[] = {
        {"no crew", "", false},
        {"no people", "<object name=\"Men\"><integer name=\"Total\" value=\"10\"/></object>", true},
        {"not an object", "<string name=\"Men\" value=\"ten\"/>", true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& unit = ship("crewless" + std::to_string(index++));
        unit.StrategicRecord = record(c.body);
        // The log keeps growing over the cases, so only the difference from this count belongs to
        // the current one.
        const int warnings = world.log.countContaining("has no crew");
        const float professionalism = unit.ProfessionalismPercent;
        unit.takeStrategicRecord();
        EXPECT_FALSE(unit.Men);
        EXPECT_FLOAT_EQ(professionalism, unit.ProfessionalismPercent);
        EXPECT_FLOAT_EQ(1.0f, unit.Mood);
        EXPECT_EQ(warnings + (c.logged ? 1 : 0), world.log.countContaining("has no crew"));
        unit.writeBattleResult();
        // In the two logged cases the unreadable entry remains in the record, and in the first
        // case none is created.
        EXPECT_EQ(c.logged, static_cast<bool>(unit.StrategicRecord->getChild("Men")))
            << "a crew that was not read is not written back";
    }
}

TEST_F(TLUnitStrategicTest, anAircraftFliesWithItsPilotsExperience)
{
    auto& plane = registered(new TLAirUnit("plane", makeObjectAttribute("plane"), world.root()), 1);
    // The flight data has to be present before the record is taken, because that step also
    // computes the handling from handlingBase.
    plane.PlaneData = new TLPlaneUnitData();
    plane.PlaneData->staticValues.handlingBase = Ogre::Vector3(10.0f, 10.0f, 10.0f);
    plane.StrategicRecord = record(PILOT_CREW);
    plane.takeStrategicRecord();
    // The pilots' levels give 0.9 here, although the same record says a common experience of 0.7.
    // The two numbers differ so that mixing them up would fail.
    EXPECT_FLOAT_EQ(0.9f, plane.ProfessionalismPercent);
    // The flight data took the crew's common experience.
    EXPECT_FLOAT_EQ(10.0f * (0.1f * 0.7f + 0.5f), plane.PlaneData->staticValues.handling.x);
}

TEST_F(TLUnitStrategicTest, theBattleResultIsWrittenIntoTheRecord)
{
    struct Case
    {
        const char* label;
        const char* body;
        // The unit's health at the end (of 100), or none: it died.
        std::optional<float> health;
        std::uint32_t flags;
        float writtenHealth;
        bool inFighting;
    };
    const char* const keys = "<float name=\"Health\" value=\"80\"/><float name=\"MaxFuel\" value=\"500\"/>"
                             "<float name=\"Fuel\" value=\"400\"/><boolean name=\"InFighting\" value=\"false\"/>";
    // InFighting starts as false in the record, so the expected true has to be written actively,
    // even for a dead unit. Only the unit flagged as having left the battle writes false. A unit
    // that took 80 and ends at 40 writes 40, and one that died writes 0.
    const Case cases[] = {
        {"no damage", keys, 80.0f, 0, 80.0f, true},
        {"half of what it took", keys, 40.0f, 0, 40.0f, true},
        {"dead", keys, std::nullopt, 0, 0.0f, true},
        {"left the battle", keys, 60.0f, TLUnit::UF_LEFT_BATTLE, 60.0f, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& unit = ship("result" + std::to_string(index++));
        unit.StrategicRecord = record(c.body);
        unit.takeStrategicRecord();
        // The record gave 400 of 500. The write-back must return the remaining amount, 100, and
        // not the share of 0.2 that the unit works with.
        unit.setFuel(100.0f);
        unit.Flags |= c.flags;
        if (c.health)
            unit.setHealth(*c.health);
        else
            unit.makeMeDead(false, "test", -1, 0);
        // Twice, as a battle ended and then left writes it: the second
        // write must not compound the first.
        for (int write = 0; write < 2; ++write)
        {
            unit.writeBattleResult();
            EXPECT_FLOAT_EQ(c.writtenHealth, realIn(unit.StrategicRecord, "Health"));
            EXPECT_FLOAT_EQ(100.0f, realIn(unit.StrategicRecord, "Fuel"));
            EXPECT_FLOAT_EQ(500.0f, realIn(unit.StrategicRecord, "MaxFuel"));
            // The fallback is the opposite of the expected answer, so a missing or mistyped key
            // cannot pass for a correct one.
            const bool fighting =
                readChildValue<BooleanAttribute>(unit.StrategicRecord, "InFighting", !c.inFighting, false, "test");
            EXPECT_EQ(c.inFighting, fighting);
        }
    }
}

// Without parts to lower it, the unit itself must take the record's health,
// or it would write back more than the campaign gave it.
TEST_F(TLUnitStrategicTest, aUnitWithoutPartsWritesBackTheHealthItTookWhenUndamaged)
{
    // Uses living() directly, because ship() would add the parts this test has to do without.
    TLUnit& unit = living("partless", 1);
    unit.setMaxHealth(100.0f);
    unit.setHealth(100.0f);
    unit.StrategicRecord = record("<float name=\"Health\" value=\"80\"/>");
    unit.takeStrategicRecord();
    EXPECT_FLOAT_EQ(80.0f, unit.getHealth());
    unit.writeBattleResult();
    EXPECT_FLOAT_EQ(80.0f, realIn(unit.StrategicRecord, "Health"));
}

TEST_F(TLUnitStrategicTest, onlyTheKeysTheRecordHasAreWrittenAndAnUntakenHealthIsTheRecordsOwn)
{
    TLUnit& unit = ship("sparse");
    unit.StrategicRecord = record("");
    // The unit has a fuel limit, but the record has no key for it. A write-back that created
    // missing keys would be caught by the loop below.
    unit.MaxFuel = 300.0f;
    unit.writeBattleResult();
    for (const char* key : {"Health", "Fuel", "MaxFuel", "InFighting", "Men"})
        EXPECT_FALSE(unit.StrategicRecord->getChild(key)) << key;
    // A record set without taking it: its own value stands for the taken one.
    unit.StrategicRecord = record("<float name=\"Health\" value=\"60\"/>");
    unit.setHealth(50.0f);
    unit.writeBattleResult();
    // Nothing was taken, so the record's 60 is scaled by the unit's 50 of 100: 60 * 0.5 = 30.
    EXPECT_FLOAT_EQ(30.0f, realIn(unit.StrategicRecord, "Health"));
    // Without a record nothing is written anywhere.
    const ObjectAttributeRef kept = unit.StrategicRecord;
    unit.StrategicRecord = ObjectAttributeRef();
    unit.writeBattleResult();
    EXPECT_FLOAT_EQ(30.0f, realIn(kept, "Health"));
}

// Under AddressSanitizer a record still bound to the unit or its crew
// would read freed memory here.
TEST_F(TLUnitStrategicTest, theCrewAfterItsLossesIsWrittenBackAndTheRecordOutlivesTheUnit)
{
    ObjectAttributeRef kept;
    {
        TLUnit& unit = ship("lossy");
        unit.StrategicRecord = record(SEAMEN_CREW);
        kept = unit.StrategicRecord;
        unit.takeStrategicRecord();
        ASSERT_TRUE(unit.Men);
        // Removes four men of kind 0 at level 2, the third place in "0_0_10_0_0_", which leaves
        // six of the ten.
        unit.Men->removeMen(0, 2, 4, true);
        unit.writeBattleResult();
        // Both holders of the unit are released here, so everything below reads the tree after the
        // unit and its crew are gone. `this->` is needed because the local record has the same
        // name as the fixture's list.
        manager->remove("lossy");
        this->kept.clear();
    }
    const ObjectAttributeRef men = getChildObject(kept, "Men", false);
    ASSERT_TRUE(men);
    EXPECT_EQ(6, readChildValue<IntegerAttribute>(men, "Total", -1, false, "test"));
    SLMen read(0.5f);
    // load takes the unit's record and finds the "Men" child itself, so it is given `kept` and not
    // `men`.
    ASSERT_TRUE(read.load(kept));
    EXPECT_EQ(6, read.getMen(0, 2));
    EXPECT_FLOAT_EQ(0.6f, read.getMood());
    EXPECT_NE(std::string::npos, QMCC::saveTreeToText(AttributeRef(kept)).find("0_0_6_0_0_"));
}

TEST_F(TLUnitStrategicTest, theVisibleNameIsTheRecordsWhenAskedFor)
{
    struct Case
    {
        const char* label;
        const char* body;
        // The campaign writes the name as a wide text.
        const char* wideName;
        bool useRecord;
        const wchar_t* name;
    };
    // The record's name counts only if it is asked for and is a text, wide or narrow. In the other
    // cases the unit's own VisibleName is the answer, including when the key holds an integer.
    const Case cases[] = {
        {"wide name", "", "Resolute", true, L"Resolute"},
        {"narrow name", "<string name=\"Name\" value=\"Valiant\"/>", nullptr, true, L"Valiant"},
        {"not asked", "", "Resolute", false, L"DD-7"},
        {"no name", "", nullptr, true, L"DD-7"},
        {"mistyped", "<integer name=\"Name\" value=\"7\"/>", nullptr, true, L"DD-7"},
    };
    // One unit serves all the cases, which also shows that a name read from one record is not kept
    // for the next.
    TLUnit& unit = ship("named");
    unit.VisibleName = L"DD-7";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        unit.StrategicRecord = record(c.body);
        if (c.wideName != nullptr)
            writeChildValue<WideStringAttribute>(unit.StrategicRecord, "Name", utf8ToUtf16(c.wideName));
        std::wstring out;
        unit.getVisibleName(out, c.useRecord);
        EXPECT_EQ(c.name, out);
    }
    unit.StrategicRecord = ObjectAttributeRef();
    std::wstring out;
    unit.getVisibleName(out, true);
    EXPECT_EQ(L"DD-7", out);
}

TEST_F(TLUnitStrategicTest, theCrewTextListsTheKnownPersonsInNameOrder)
{
    // Norcott stands before Halvard here, so the expected order cannot come from the record's own
    // order. "Stranger" is not among the campaign's persons and must be left out without leaving
    // an empty line.
    const char* const aboard = "<object name=\"Persons\"><object name=\"Person_Norcott\"/><object name=\"Stranger\"/>"
                               "<object name=\"Person_Halvard\"/></object>";
    TLUnit& unit = ship("manned");
    unit.StrategicRecord = record(aboard);
    EXPECT_EQ(StringW(), unit.getCrewText()) << "no campaign knows anyone";
    makePersons();
    // Every line ends with a line break, the last one too.
    EXPECT_EQ(utf8ToUtf16("IDS_Rank_Admiral Person_Halvard\nIDS_Rank_Captain Person_Norcott\n"), unit.getCrewText());
    unit.StrategicRecord = record("");
    EXPECT_EQ(StringW(), unit.getCrewText());
    unit.StrategicRecord = ObjectAttributeRef();
    EXPECT_EQ(StringW(), unit.getCrewText());
}

TEST_F(TLUnitStrategicTest, theExperienceBelowOneIsTheCrewsOrASeasonedCrews)
{
    struct Case
    {
        const char* label;
        float experience;
        const char* crew;
        float answer;
    };
    const char* const crew = "<object name=\"Men\"><integer name=\"Total\" value=\"10\"/>"
                             "<float name=\"CommonExp\" value=\"0.8\"/>"
                             "<string name=\"TotalInKind\" value=\"10_0_0_0_\"/>"
                             "<object name=\"People\"><string name=\"0\" value=\"0_10_0_0_0_\"/></object></object>";
    // An experience of 0.5 is replaced by the crew's 0.8, or by 2.5 when there is no crew. A value
    // of 1.0 is not below one and is returned as it is, even with a crew aboard.
    const Case cases[] = {
        {"no crew", 0.5f, nullptr, 2.5f},
        {"crew", 0.5f, crew, 0.8f},
        {"seasoned", 1.0f, crew, 1.0f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& unit = ship("experienced" + std::to_string(index++));
        if (c.crew != nullptr)
        {
            unit.StrategicRecord = record(c.crew);
            unit.takeStrategicRecord();
        }
        // Set after the record is taken, because taking a crew overwrites Experience with the
        // crew's own.
        unit.Experience = c.experience;
        EXPECT_FLOAT_EQ(c.answer, unit.getExperience());
        // getExperience is not a pure query: it stores its answer in the field, so a second call
        // starts from the replaced value.
        EXPECT_FLOAT_EQ(c.answer, unit.Experience);
    }
}

TEST_F(TLUnitStrategicTest, aShipThatDiesTakesItsKnownPersonsWithItAndABombReportsNone)
{
    makePersons();
    const char* const aboard = "<float name=\"Health\" value=\"90\"/>"
                               "<object name=\"Persons\"><object name=\"Person_Halvard\"/><object name=\"Stranger\"/>"
                               "</object>";
    struct Case
    {
        const char* label;
        std::int32_t owner;
        bool bomb;
        const char* line;
    };
    const Case cases[] = {
        {"enemy", 1, false, "IDS_ENEMY_PERSON_KILL IDS_Rank_Admiral Person_Halvard"},
        {"ours", 0, false, "IDS_OUR_PERSON_KILL IDS_Rank_Admiral Person_Halvard"},
        {"bomb", 1, true, nullptr},
    };
    // With side 0 as the player's own, owner 1 counts as the enemy and owner 0 as ours, which
    // selects the key of the message.
    campaign.mySide = 0;
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The previous case removed Halvard from the campaign, so the persons are built anew
        // before each death.
        makePersons();
        campaign.messages.clear();
        TLUnit& unit = ship("dying" + std::to_string(index++), c.owner);
        unit.VisibleName = L"Ship";
        if (c.bomb)
        {
            // A dropped round must not be taken for a ship, so the mark set by ship() is withdrawn
            // before the flag goes on.
            unit.IsShip = false;
            unit.Flags |= TLUnit::UF_DROPPED_ROUND;
        }
        unit.StrategicRecord = record(aboard);
        unit.makeMeDead(false, "test", -1, 0);
        // Dying writes the result by itself: neither takeStrategicRecord nor writeBattleResult is
        // called here, yet the 90 has become 0.
        EXPECT_FLOAT_EQ(0.0f, realIn(unit.StrategicRecord, "Health"));
        if (c.line == nullptr)
        {
            EXPECT_TRUE(campaign.messages.empty());
            EXPECT_NE(nullptr, persons->getPerson("Person_Halvard"));
            continue;
        }
        // The person's line is the second message. There is no third one, because "Stranger" is
        // unknown to the campaign and gets no line.
        ASSERT_EQ(2u, campaign.messages.size());
        EXPECT_EQ(utf8ToUtf16(c.line), campaign.messages[1].text);
        EXPECT_EQ(-1, campaign.messages[1].lineId);
        EXPECT_EQ(Ogre::ColourValue::Red, campaign.messages[1].colour);
        // The dead person leaves the campaign's list, while Norcott, who was not aboard, stays in
        // it.
        EXPECT_EQ(nullptr, persons->getPerson("Person_Halvard"));
        EXPECT_NE(nullptr, persons->getPerson("Person_Norcott"));
    }
}

TEST_F(TLUnitStrategicTest, aBattleSavedAfterDamageAndLoadedWritesTheSameRecord)
{
    const std::string battle = treeText(
        "Battle", std::string("<object name=\"Formations\"><object name=\"Player_1\"><object name=\"Task\">"
                              "<object name=\"Units\"><object name=\"Cruiser\"><float name=\"Health\" value=\"80\"/>"
                              "<float name=\"MaxFuel\" value=\"500\"/><float name=\"Fuel\" value=\"400\"/>")
                      + SEAMEN_CREW + "</object></object></object></object></object>");
    // Each call replaces the campaign's tree with a newly parsed one, so the record it returns
    // carries none of the results written earlier. The search relies on the path from Formations
    // through Player_1 and its Units down to "Cruiser".
    const auto recordOf = [&]() {
        campaign.battle = QMCC::parseText(battle);
        return findUnitRecordOfPlayer(1, "Cruiser");
    };
    TLUnit& unit = ship("Cruiser");
    unit.StrategicRecord = recordOf();
    ASSERT_TRUE(unit.StrategicRecord);
    unit.takeStrategicRecord();
    unit.setHealth(60.0f);
    unit.setFuel(120.0f);
    unit.Men->removeMen(0, 2, 3, true);
    // The save is made before the result is written, so the loaded unit has to reach the same
    // result from its own saved state.
    const ObjectAttributeRef node = writtenUnitNode(unit);
    unit.writeBattleResult();
    const std::string unsaved = QMCC::saveTreeToText(AttributeRef(unit.StrategicRecord));
    EXPECT_FLOAT_EQ(60.0f, realIn(unit.StrategicRecord, "Health"));
    // The first cruiser must be gone before a second one is registered under the same name.
    manager->remove("Cruiser");
    kept.clear();

    // The loaded battle finds a fresh copy of the campaign's record.
    const ObjectAttributeRef fresh = recordOf();
    TLUnit& loaded = ship("Cruiser");
    ASSERT_TRUE(loaded.load(node));
    ASSERT_TRUE(loaded.StrategicRecord);
    // The unit is bound to the very node inside the campaign's tree and not to a copy, so its
    // write-back lands where the campaign can read it.
    EXPECT_EQ(fresh.get(), loaded.StrategicRecord.get());
    ASSERT_TRUE(loaded.Men);
    EXPECT_EQ(7, loaded.Men->getTotal());
    loaded.writeBattleResult();
    // The whole text is compared, so a health base, fuel amount or crew loss that the save dropped
    // would show as a difference. The crew, for instance, must again be 10 - 3 = 7.
    EXPECT_EQ(unsaved, QMCC::saveTreeToText(AttributeRef(loaded.StrategicRecord)));
    EXPECT_EQ(0, world.log.countContaining("left unread"));
}

TEST_F(TLUnitStrategicTest, aSaveWithoutTheTakenHealthOrWithABrokenCrewLoadsWithoutThem)
{
    TLUnit& unit = ship("older");
    unit.StrategicRecord = record(SEAMEN_CREW);
    unit.takeStrategicRecord();
    const ObjectAttributeRef node = writtenUnitNode(unit);
    node->removeChild("StrategicHealth");
    // The crew entry stays in the save but lacks its people, which makes it unreadable rather than
    // absent and so calls for the warning.
    getChildObject(node, "Men", false)->removeChild("People");
    // A value that differs from -1 is put in first, so the check shows that load resets the field
    // and does not merely leave it alone.
    unit.StrategicHealth = 55.0f;
    ASSERT_TRUE(unit.load(node));
    EXPECT_FLOAT_EQ(-1.0f, unit.StrategicHealth);
    EXPECT_FALSE(unit.Men);
    EXPECT_EQ(1, world.log.countContaining("the saved 'Men' cannot be read"));
}

// The sample base battle's transport as the campaign hands it over, with
// the persons of the sample game parameters.
TEST_F(TLUnitStrategicTest, theSampleBattlesTransportComesDamagedWithItsCrewAndItsAdmiral)
{
    const ObjectAttributeRef battle(QMCC::restoreObject(QM_DATA_DIR "/modules/tl/sampleBaseBattle.xml"));
    const ObjectAttributeRef params(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
    ASSERT_TRUE(battle);
    ASSERT_TRUE(params);
    persons = std::make_unique<SLPersonManager>(getChildObject(params, "Persons", false));
    TLUnit& transport = ship("Transport_1", 0);
    // The dotted path is followed from the battle's root. If a step were missing, the assertion
    // below would stop the test before the record is used.
    transport.StrategicRecord =
        ObjectAttributeRef(battle->findByDottedPath("Formations.Player_0.LandingForce.Units.Transport_1"));
    ASSERT_TRUE(transport.StrategicRecord);
    transport.takeStrategicRecord();
    EXPECT_FLOAT_EQ(85.0f, transport.getHealth());
    EXPECT_FLOAT_EQ(3000.0f, transport.MaxFuel);
    EXPECT_FLOAT_EQ(0.75f, transport.FuelPercent);
    ASSERT_TRUE(transport.Men);
    EXPECT_EQ(280, transport.Men->getTotal());
    EXPECT_FLOAT_EQ(0.6f, transport.Mood);
    EXPECT_EQ(utf8ToUtf16("IDS_Rank_Admiral Person_Halvard\n"), transport.getCrewText());
    // The hold is read only when the unit has one, and then holds the
    // record's shells by kind and its generic ammunition by weight.
    EXPECT_EQ(nullptr, transport.findAmmo());
    TLUnit& escort = ship("Escort_2", 0);
    escort.getAmmo()->setCargoStore(new CargoHold(CargoHold::DRY, -1.0f));
    escort.StrategicRecord =
        ObjectAttributeRef(battle->findByDottedPath("Formations.Player_0.LandingForce.Units.Escort_2"));
    // The hold and the parameters both have to be in place before the record is taken, as the
    // shells are read into the hold during that call.
    texts.params = params;
    escort.takeStrategicRecord();
    EXPECT_FLOAT_EQ(0.5f, escort.getAmmo()->getCargoStore()->getAmount("Ammos", "Ammo"));
    EXPECT_EQ(6, escort.getAmmo()->getCargoStore()->getCount("Ammos", "sample_shell_HE"));
    EXPECT_EQ(4, escort.getAmmo()->getCargoStore()->getCount("Ammos", "sample_shell_AP"));
    // The lines that tell of the persons lost read as texts of the battle.
    const StringTable battleTexts(QM_DATA_DIR "/arch0000/gui/TacticLevel.st", false);
    for (const char* key : {"IDS_OUR_PERSON_KILL", "IDS_ENEMY_PERSON_KILL"})
        EXPECT_FALSE(battleTexts.get(key).empty()) << key;
}

namespace
{
// One saved cargo record of kind "Ammos": pieces when `pieces`, else weight.
std::string cargoText(const std::string& id, double amount, bool pieces)
{
    const std::string weight = std::to_string(amount);
    return "<object name=\"" + id + "\"><string name=\"Type\" value=\"Ammos\"/><string name=\"Id\" value=\"" + id
           + "\"/><float name=\"Weight\" value=\"" + weight + "\"/><float name=\"OneWeight\" value=\"1\"/>"
           + "<integer name=\"Amount\" value=\"" + std::to_string(pieces ? static_cast<int>(amount) : 0)
           + "\"/><boolean name=\"IsInt\" value=\"" + (pieces ? "true" : "false") + "\"/></object>";
}

// The records land under the kind "Ammos", which must match the Type inside each of them and the
// kind the tests ask the hold for.
std::string cargoStoreText(const std::string& records)
{
    return "<object name=\"CargoStore\"><integer name=\"Type\" value=\"0\"/>"
           "<float name=\"CapacityLimit\" value=\"-1\"/><float name=\"Capacity\" value=\"-1\"/>"
           "<object name=\"Cargos\"><object name=\"Ammos\">"
           + records + "</object></object></object>";
}

// "wb_bomb" and "wb_lost" are kept as pieces, "wb_rocket" by 50 of "Ammo".
const char* const WRITE_BACK_AMMOS =
    "<object name=\"Ammos\">"
    "<object name=\"wb_bomb\"><boolean name=\"Production\" value=\"true\"/><float name=\"Weight\" value=\"1\"/></object>"
    "<object name=\"wb_lost\"><boolean name=\"Production\" value=\"true\"/><float name=\"Weight\" value=\"1\"/></object>"
    "<object name=\"wb_rocket\"><float name=\"Weight\" value=\"50\"/></object></object>";
}

TEST_F(TLUnitStrategicTest, anAircraftBooksWhatLeftItsRackAgainstTheHoldTheCampaignGave)
{
    // Two hosts hand out the parameters, one to the units and one to the holds, so both are given
    // the same tree.
    campaign.gameParams = ObjectAttributeRef(QMCC::parseText(treeText("GameParams", WRITE_BACK_AMMOS)));
    texts.params = campaign.gameParams;
    ObjectAttributeRef kept;
    {
        auto& plane = registered(new TLAirUnit("bomber", makeObjectAttribute("bomber"), world.root()), 1);
        ASSERT_NE(nullptr, plane.getAmmo()->getCargoStore()) << "an aircraft is built with a hold";
        // The rack carries 4 bombs, 2 of "wb_lost" and 3 rockets, beside a hold of 10, 5 and a
        // weight of 500. These are the figures the write-back starts from.
        plane.StrategicRecord = record(
            cargoStoreText(cargoText("wb_bomb", 10, true) + cargoText("wb_lost", 5, true) + cargoText("Ammo", 500, false))
            + "<object name=\"Rack\"><string name=\"Ammo\" value=\"wb_bomb.4.wb_lost.2.wb_rocket.3.\"/>"
              "<boolean name=\"IsNeedReload\" value=\"false\"/><integer name=\"Variant\" value=\"2\"/></object>");
        kept = plane.StrategicRecord;
        plane.takeStrategicRecord();
        EXPECT_EQ(10, plane.getAmmo()->getCargoStore()->getCount("Ammos", "wb_bomb"));
        // The battle: 3 bombs and 1 rocket gone, and the hold touched by
        // releases, which the write-back must not count twice.
        plane.getAmmo()->availableBombs = {{"wb_bomb", 1}, {"wb_rocket", 2}};
        plane.getAmmo()->getCargoStore()->takeCount("Ammos", "wb_bomb", 3);
        plane.writeBattleResult();
        manager->remove("bomber");
        this->kept.clear();
    }
    SLAmmoLoadout rack;
    ASSERT_TRUE(rack.load(getChildObject(kept, "Rack", false)));
    EXPECT_FLOAT_EQ(1.0f, rack.getLoaded("wb_bomb"));
    EXPECT_FLOAT_EQ(0.0f, rack.getLoaded("wb_lost")) << "a type the unit never knew is spent in full";
    EXPECT_FLOAT_EQ(2.0f, rack.getLoaded("wb_rocket"));
    EXPECT_EQ(2, rack.getVariant());
    CargoHold hold(CargoHold::DRY, -1.0f);
    ASSERT_TRUE(hold.load(kept, "CargoStore"));
    // Of 4 racked bombs 1 is left, so 3 are booked: 10 - 3 = 7. Booking them against the live
    // hold, already reduced by 3, would give 4.
    EXPECT_EQ(7, hold.getCount("Ammos", "wb_bomb"));
    // Both racked pieces count as spent: 5 - 2 = 3.
    EXPECT_EQ(3, hold.getCount("Ammos", "wb_lost"));
    // A rocket is not stocked by pieces but paid in "Ammo" by weight: one gone at 50 each leaves
    // 500 - 50 = 450.
    EXPECT_FLOAT_EQ(450.0f, hold.getAmount("Ammos", "Ammo"));
}

TEST_F(TLUnitStrategicTest, aShipWritesItsHoldAsItLeftIt)
{
    campaign.gameParams = ObjectAttributeRef(QMCC::parseText(treeText("GameParams", WRITE_BACK_AMMOS)));
    texts.params = campaign.gameParams;
    TLUnit& unit = ship("holder");
    unit.getAmmo()->setCargoStore(new CargoHold(CargoHold::DRY, -1.0f));
    // There is no Rack in this record, so nothing is booked from one. The ship's live hold is
    // itself the result.
    unit.StrategicRecord = record(cargoStoreText(cargoText("wb_bomb", 6, true) + cargoText("Ammo", 200, false)));
    unit.takeStrategicRecord();
    unit.writeBattleResult();
    CargoHold unchanged(CargoHold::DRY, -1.0f);
    ASSERT_TRUE(unchanged.load(unit.StrategicRecord, "CargoStore"));
    EXPECT_EQ(6, unchanged.getCount("Ammos", "wb_bomb"));
    EXPECT_FLOAT_EQ(200.0f, unchanged.getAmount("Ammos", "Ammo"));

    // A second write after 2 more pieces have gone must give 6 - 2 = 4, so the store written
    // before is replaced and not added to.
    unit.getAmmo()->getCargoStore()->takeCount("Ammos", "wb_bomb", 2);
    unit.writeBattleResult();
    CargoHold fired(CargoHold::DRY, -1.0f);
    ASSERT_TRUE(fired.load(unit.StrategicRecord, "CargoStore"));
    EXPECT_EQ(4, fired.getCount("Ammos", "wb_bomb"));
}

// The record comes from a file: a rack of more pieces than a count holds
// empties the hold's type and nothing more.
TEST_F(TLUnitStrategicTest, aRackOfAnEndlessCountEmptiesTheHoldsTypeAndNoMore)
{
    campaign.gameParams = ObjectAttributeRef(QMCC::parseText(treeText("GameParams", WRITE_BACK_AMMOS)));
    texts.params = campaign.gameParams;
    auto& plane = registered(new TLAirUnit("greedy", makeObjectAttribute("greedy"), world.root()), 1);
    // The bomb count is the largest a signed 32-bit integer holds. The rockets would cost
    // 2000000000 * 50 = 100000000000 of "Ammo", far beyond that range, against a stock of 500.
    plane.StrategicRecord =
        record(cargoStoreText(cargoText("wb_bomb", 10, true) + cargoText("Ammo", 500, false))
               + "<object name=\"Rack\"><string name=\"Ammo\" value=\"wb_bomb.2147483647.wb_rocket.2000000000.\"/></object>");
    plane.takeStrategicRecord();
    // With 2 bombs left, 2147483645 count as gone, and the rockets are all spent because they are
    // not listed.
    plane.getAmmo()->availableBombs = {{"wb_bomb", 2}};
    plane.writeBattleResult();
    CargoHold hold(CargoHold::DRY, -1.0f);
    ASSERT_TRUE(hold.load(plane.StrategicRecord, "CargoStore"));
    // The loss is limited to what the hold has, so both stocks end at 0 instead of turning
    // negative or wrapping round to a large number.
    EXPECT_EQ(0, hold.getCount("Ammos", "wb_bomb"));
    EXPECT_FLOAT_EQ(0.0f, hold.getAmount("Ammos", "Ammo"));
}
