/*
 * Checks a player's general commander over his whole term: appointment, replacement, death, saving
 * and loading, and his periodic report of unseen enemies. The persons come from a small parsed
 * text and live in a manager beside the query world, while the players and formations belong to
 * that world. Loading tests save player 0, alter the saved section and load it into player 1, so a
 * commander found there can only have come from the section. Report tests read the modal boxes and
 * the log line that a recording message manager has caught.
 */
#include "SLMessageTestSupport.h"
#include "SLStrategistQueryWorld.h"

#include "QMCC.h"
#include "SLMessageManager.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLPlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Three persons of the USA; Spruance is clever, Fletcher is not.
const char* const COMMANDER_PERSONS = "<root><object name=\"Persons\">"
                                      "<object name=\"Spruance\"><integer name=\"Intellect\" value=\"100\"/>"
                                      "<integer name=\"Country\" value=\"1\"/></object>"
                                      "<object name=\"Fletcher\"><integer name=\"Intellect\" value=\"0\"/>"
                                      "<integer name=\"Country\" value=\"1\"/></object>"
                                      "<object name=\"Kinkaid\"><integer name=\"Country\" value=\"1\"/></object>"
                                      "</object></root>";

// Records the modal boxes and keeps the message log on a recording list.
class ModalRecorder : public SLMessageManager
{
public:
    // Delegates because the list is needed twice: the base class takes ownership of it, and lines
    // keeps a reference to the same object. That reference is good only as long as the base class
    // holds on to the list.
    ModalRecorder() : ModalRecorder(new RecordingMessageList) {}
    void showModalMessage(const StringW& text, const std::string& picture) override
    {
        boxes.push_back(text);
        pictures.push_back(picture);
    }
    RecordingMessageList& lines;
    std::vector<StringW> boxes;
    std::vector<std::string> pictures;

private:
    explicit ModalRecorder(RecordingMessageList* log)
        : SLMessageManager(std::unique_ptr<SLMessageList>(log), std::make_unique<RecordingMessageList>()), lines(*log)
    {
    }
};

struct CommanderWorld : QueryWorld
{
    CommanderWorld() { persons = std::make_unique<SLPersonManager>(ObjectAttributeRef(QMCC::parseText(COMMANDER_PERSONS))); }
    // The persons go while the players and formations of QueryWorld still exist, the reverse of
    // the order in which they were made.
    ~CommanderWorld() { persons.reset(); }
    // The name must be one from COMMANDER_PERSONS, as the result is dereferenced without a check.
    SLPerson& person(const std::string& name) const { return *persons->getPerson(name); }
    SLPlayer& usaPlayer() const { return *ai->getPlayer(0); }

    std::unique_ptr<SLPersonManager> persons;
};
}

TEST(SLPlayerCommander, appointingRaisesTheNewCommanderAndRetiresTheOld)
{
    CommanderWorld world;
    SLPlayer& usa = world.usaPlayer();
    SLFormation& fleet = world.at(100.0f, 100.0f, 0);
    SLPerson& spruance = world.person("Spruance");
    SLPerson& fletcher = world.person("Fletcher");
    // Fletcher starts with a fleet so that his later appointment has a command to take away.
    fleet.setCommander(&fletcher);
    ASSERT_EQ(fleet.getId(), fletcher.getFormationId());

    usa.appointGeneralCommander(&spruance);
    EXPECT_EQ(&spruance, usa.getGeneralCommander());
    // Rank 4 comes with the post, and losing the post puts the rank back to 0, whether a successor
    // follows or nobody does.
    EXPECT_EQ(4, spruance.getRank());

    usa.appointGeneralCommander(&fletcher);
    EXPECT_EQ(&fletcher, usa.getGeneralCommander());
    EXPECT_EQ(0, spruance.getRank());
    EXPECT_EQ(4, fletcher.getRank());
    // Both ends of the link must be cut: the person no longer names the fleet, and the fleet no
    // longer points to him.
    EXPECT_EQ(-1, fletcher.getFormationId());
    EXPECT_EQ(nullptr, fleet.getCommander().getTarget());

    usa.appointGeneralCommander(nullptr);
    EXPECT_EQ(nullptr, usa.getGeneralCommander());
    EXPECT_EQ(0, fletcher.getRank());
}

TEST(SLPlayerCommander, theCommandersDeathLeavesThePostEmpty)
{
    CommanderWorld world;
    world.usaPlayer().appointGeneralCommander(&world.person("Kinkaid"));
    ASSERT_TRUE(world.persons->removePerson("Kinkaid"));
    // The player must not keep a pointer to the removed person; the post reads as null without
    // anyone calling appointGeneralCommander.
    EXPECT_EQ(nullptr, world.usaPlayer().getGeneralCommander());
}

TEST(SLPlayerCommander, theCommanderIsSavedByNameAndLoadedWithTheRankHeHas)
{
    struct Case
    {
        const char* what;
        const char* saved;   // null: no commander
        const char* loaded;  // null: none after the load
        bool warned;
    };
    const Case cases[] = {
        {"a person of the campaign", "Spruance", "Spruance", false},
        {"a name no person has", "Nimitz", nullptr, true},
        {"no commander", nullptr, nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CommanderWorld world;
        const ObjectAttributeRef players = makeObjectAttribute("Players");
        if (c.saved != nullptr)
            world.usaPlayer().appointGeneralCommander(&world.person("Spruance"));
        world.usaPlayer().save(players);
        const ObjectAttributeRef section = getChildObject(players, "0", false);
        const SharedRef<StringAttribute> name = getChildAttribute<StringAttribute>(section, "GeneralCommander", false);
        // The entry is written only when there is a commander, so its absence is how an empty post
        // is saved.
        ASSERT_EQ(c.saved != nullptr, bool(name));
        // Spruance is the one appointed in both cases with a commander; overwriting his name here
        // produces the entry that fits no person.
        if (name)
            name->setValue(c.saved);
        // Appointing raised him to 4. With 2 set after the save, a load that went through the
        // appointment would show up as 4 again.
        world.person("Spruance").setRank(2);

        SLPlayer& loaded = *world.ai->getPlayer(1);
        loaded.load(section);
        EXPECT_EQ(c.loaded != nullptr ? &world.person(c.loaded) : nullptr, loaded.getGeneralCommander());
        EXPECT_EQ(2, world.person("Spruance").getRank());
        EXPECT_EQ(c.warned, world.env.log.contains("general commander 'Nimitz'"));
    }
}

TEST(SLPlayerCommander, aCleverCommanderReportsUnseenEnemiesEvery40000Minutes)
{
    struct Case
    {
        const char* what;
        const char* commander;   // null: none
        std::uint32_t minute;
        bool mission;
        bool enemy;
        bool reported;
    };
    // The minute has to be a multiple of 40000, so 80000 reports and 39999 does not. The other
    // refusals keep minute 40000 and change one condition each, so that each condition is seen to
    // block the report by itself.
    const Case cases[] = {
        {"intellect 100 on minute 40000", "Spruance", 40000, false, true, true},
        {"and on minute 80000", "Spruance", 80000, false, true, true},
        {"not on minute 39999", "Spruance", 39999, false, true, false},
        {"intellect 0 never", "Fletcher", 40000, false, true, false},
        {"no commander", nullptr, 40000, false, true, false},
        {"in a mission never", "Spruance", 40000, true, true, false},
        {"nothing unseen to report", "Spruance", 40000, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CommanderWorld world;
        world.host.missionMode = c.mission;
        world.host.specTexts["IDS_MSG_OnEnemyActivity"] = u"Enemy seen near %name%";
        // It is handed to nobody: its mere existence is enough for the player's messages to reach
        // it, so it has to be there before update() runs.
        ModalRecorder messages;
        // Zone index 3 is the one reported as IDS_Zone4. It belongs to the player, and the enemy
        // at x 3600 is placed there.
        world.zones->getZone(3)->setPlayer(0);
        world.drawCentres({500.0f, 1500.0f, 2500.0f, 3500.0f});
        if (c.enemy)
            world.at(3600.0f, 100.0f, 1);
        SLPlayer& usa = world.usaPlayer();
        if (c.commander != nullptr)
            usa.appointGeneralCommander(&world.person(c.commander));
        usa.update(c.minute);

        const std::vector<StringW> expected =
            c.reported ? std::vector<StringW>{u"Enemy seen near IDS_Zone4"} : std::vector<StringW>{};
        EXPECT_EQ(expected, messages.boxes);
        if (!c.reported)
            continue;
        EXPECT_EQ(std::vector<std::string>{"FoundEnemy"}, messages.pictures);
        ASSERT_FALSE(messages.lines.lines.empty());
        EXPECT_EQ(u"Enemy seen near IDS_Zone4", messages.lines.lines.back().text);
        // The report is the newest line of the log, hence the last index.
        const SLMessageHandler* handler = messages.getHandlerOfLine(messages.lines.getItemCount() - 1);
        ASSERT_NE(nullptr, handler);
        EXPECT_EQ(SLMessageHandler::KIND_POINT, handler->mType);
        // The line leads to the zone's drawn centre at x 3500, not to the enemy himself at 3600,
        // so his exact place is not given away.
        EXPECT_FLOAT_EQ(3500.0f, handler->x);
        EXPECT_FLOAT_EQ(100.0f, handler->y);
    }
}

TEST(SLPlayerCommander, aGarbledCommanderEntryLoadsNoneAndSaysWhy)
{
    struct Case
    {
        const char* what;
        AttributeRef entry;
        const char* logged;
    };
    // One entry has the wrong type and the other is a string that fits no person; each has its own
    // log text.
    const Case cases[] = {
        {"a number", AttributeRef(new IntegerAttribute("GeneralCommander", 7)), "attribute 'GeneralCommander' is"},
        {"an empty name", AttributeRef(new StringAttribute("GeneralCommander", "")), "general commander ''"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CommanderWorld world;
        SLPlayer& usa = world.usaPlayer();
        // The appointment makes save() write an entry, which is then swapped for the garbled one.
        usa.appointGeneralCommander(&world.person("Spruance"));
        const ObjectAttributeRef players = makeObjectAttribute("Players");
        usa.save(players);
        const ObjectAttributeRef section = getChildObject(players, "0", false);
        section->removeChild("GeneralCommander");
        section->addChild(c.entry);
        SLPlayer& loaded = *world.ai->getPlayer(1);
        // A bad commander entry costs only the commander; the load of the player as a whole still
        // succeeds.
        EXPECT_TRUE(loaded.load(section));
        EXPECT_EQ(nullptr, loaded.getGeneralCommander());
        EXPECT_TRUE(world.env.log.contains(c.logged));
    }
}
