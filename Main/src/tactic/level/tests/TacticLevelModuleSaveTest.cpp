// The module's own part of a battle save, on a module with no battle built:
// its values, the players' slots, the message log, the technologies and the
// synchronised sequences, and what a damaged section does.

#include "TLLevelTestSupport.h"

#include "QMCC.h"
#include "TLPlaneUnitData.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Gives each test its own level environment, in which a module exists only after make() or
// remake(). The module is driven directly through its save and load calls, with no battle behind
// it.
class TacticLevelModuleSaveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the tests can call env.make()
        // without asking for the display again.
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    // The null check covers a skipped test: googletest still runs TearDown then, though no module
    // was made.
    void TearDown() override
    {
        // A module that loaded "Activated" would tear down a battle it never built.
        if (env.module)
            env.module->serializeState(idleSection(), true);
    }
    // Holds "Deactivated" and nothing else. Loading it also clears "Activated", because a value
    // the section lacks takes its type's empty value, false for a boolean.
    static ObjectAttributeRef idleSection()
    {
        const ObjectAttributeRef section = makeObjectAttribute("Idle");
        writeChildValue<BooleanAttribute>(section, "Deactivated", true);
        return section;
    }
    RecordingSink& log() { return env.level.env.log; }
    // A new module in place of the last, as the next battle finds it.
    TacticLevelModule& remake()
    {
        // The old module is destroyed before the new one is made, so the two do not exist side by
        // side. A reference taken from an earlier make() must not be used after this; a saved
        // section stays usable because its ref holds it.
        env.module.reset();
        return env.make();
    }

    LevelEnvironment env;
};

// One module value of the save, set to something no new module holds.
struct SavedValue
{
    const char* name;
    int type;
    // The value in text form, converted by putValue() according to the type. A boolean counts as
    // true only when spelled "true", and an integer must be something std::stoi accepts, which
    // throws otherwise.
    std::string text;
};

// One table serves both directions: savedModuleValues() writes each row and the round-trip test
// compares each row by name. A new row is therefore covered without further code, provided its
// value differs from what a new module holds; otherwise a load that skips it would go unnoticed.
const std::vector<SavedValue>& moduleValues()
{
    static const std::vector<SavedValue> values{
        {"GameFramesCount", ATTR_INTEGER, "1234"},
        {"ActivationMode", ATTR_INTEGER, "2"},
        {"PlayerCount", ATTR_INTEGER, "3"},
        {"OnlyDirectAction", ATTR_BOOLEAN, "true"},
        {"MyPlayerNum", ATTR_INTEGER, "2"},
        {"Mode", ATTR_INTEGER, "5"},
        {"MyNation", ATTR_INTEGER, "2"},
        {"MissionDescr", ATTR_WIDESTRING, "Hold the strait"},
        {"LastMessage", ATTR_WIDESTRING, "Enemy in sight"},
        {"CountEntrance", ATTR_INTEGER, "4"},
        {"Deactivated", ATTR_BOOLEAN, "false"},
        {"PreviousPlayerUnitName", ATTR_STRING, "u7"},
        {"MapName", ATTR_STRING, "sample_isle"},
        {"Paused", ATTR_BOOLEAN, "true"},
        {"MapToLoad", ATTR_STRING, "isle_map"},
        {"MissionToLoad", ATTR_STRING, "res://m.mis"},
        {"ActivateThis", ATTR_STRING, "StrategLevel"},
        {"ContPlayAfterWinMis", ATTR_BOOLEAN, "true"},
        {"OnFrameStartedCount", ATTR_INTEGER, "4321"},
        {"FrameCounter", ATTR_INTEGER, "-3"},
        {"UpdateAI", ATTR_BOOLEAN, "true"},
        {"Activated", ATTR_BOOLEAN, "true"},
        {"ForceEnvironment", ATTR_BOOLEAN, "true"},
        {"EnvName", ATTR_STRING, "sunset"},
        {"LandingWindowEnabled", ATTR_BOOLEAN, "false"},
        {"KamikazeModeEnabled", ATTR_BOOLEAN, "false"},
        {"IsInterfaceDisabledByScript", ATTR_BOOLEAN, "true"},
        {"BaseOwner", ATTR_INTEGER, "1"},
        {"RetreatingDisabled", ATTR_BOOLEAN, "true"},
    };
    return values;
}

void putValue(const ObjectAttributeRef& section, const SavedValue& value)
{
    switch (value.type)
    {
    case ATTR_INTEGER:
        writeChildValue<IntegerAttribute>(section, value.name, std::stoi(value.text));
        break;
    case ATTR_BOOLEAN:
        writeChildValue<BooleanAttribute>(section, value.name, value.text == "true");
        break;
    case ATTR_WIDESTRING:
        writeChildValue<WideStringAttribute>(section, value.name, utf8ToUtf16(value.text));
        break;
    // Takes ATTR_STRING and also any type without a case of its own, so a row of a new type needs
    // a case here or it is written as a string.
    default:
        writeChildValue<StringAttribute>(section, value.name, value.text);
        break;
    }
}

// Every value of the table, the deploy flags of players 1, 4 and 7, two
// directions no battle starts with and a mission record.
ObjectAttributeRef savedModuleValues()
{
    const ObjectAttributeRef section = makeObjectAttribute(TacticLevelModule::SAVE_SECTION);
    for (const SavedValue& value : moduleValues())
        putValue(section, value);
    const ObjectAttributeRef deploy = getChildObject(section, "IsDeployMode", true);
    for (int player = 0; player < TacticLevelModule::PLAYER_SLOTS; ++player)
        writeChildValue<BooleanAttribute>(deploy, std::to_string(player), player % 3 == 1);
    // Halves and quarters are exact in binary floating point, so these directions can be compared
    // for equality after the load.
    section->addChild(writeVector3("AttackersWithdrawingDirection", Ogre::Vector3(0.5f, 0.0f, -2.0f)));
    section->addChild(writeVector3("DefendersWithdrawingDirection", Ogre::Vector3(-1.0f, 0.25f, 3.0f)));
    const ObjectAttributeRef mission = getChildObject(section, "InfoMission", true);
    writeChildValue<StringAttribute>(mission, "MissionName", "strait");
    writeChildValue<IntegerAttribute>(mission, "BasePlayer", 1);
    // 0.65 has no exact binary form, so the equality checked later holds only if the very same
    // float comes back from the section.
    writeChildValue<FloatAttribute>(getChildObject(section, "WeatherInfluence", true), "ShipCoefVelocity", 0.65f);
    return section;
}

// A path that leads nowhere gives "<missing>", which keeps an absent value apart from one saved as
// empty text. When two sections are compared, the path must exist in the first, since two absent
// values would read the same.
std::string savedText(const ObjectAttributeRef& section, const std::string& path)
{
    const AttributeRef& found = section->findByDottedPath(path);
    return found ? found->toString() : "<missing>";
}

// Writes a log record under its index as the save lays it out, but without a "Colour" child. The
// load takes "Brightness" as the line's countdown and "ID" as its slot.
ObjectAttributeRef logLine(const ObjectAttributeRef& log, int index, int brightness, int id, const std::string& text)
{
    const ObjectAttributeRef line = getChildObject(log, std::to_string(index), true);
    writeChildValue<IntegerAttribute>(line, "Brightness", brightness);
    writeChildValue<IntegerAttribute>(line, "ID", id);
    writeChildValue<WideStringAttribute>(line, "Text", utf8ToUtf16(text));
    return line;
}
}

TEST_F(TacticLevelModuleSaveTest, everyModuleValueComesBackAndIsSavedAgainAsItWasRead)
{
    TacticLevelModule& module = env.make();
    const ObjectAttributeRef saved = savedModuleValues();
    module.serializeState(saved, true);
    detachTree(AttributeRef(saved));

    // The getters check the load by itself. The comparison of the two sections further down also
    // reaches the values that have no getter here, such as "FrameCounter".
    EXPECT_EQ("sample_isle", module.getMapName());
    EXPECT_EQ(2, module.getMyPlayerNum());
    EXPECT_EQ(4321, module.getOnFrameStartedCount());
    EXPECT_TRUE(module.isRetreatingDisabled());
    EXPECT_EQ("strait", module.getMissionRecord().missionName);
    EXPECT_EQ(Ogre::Vector3(0.5f, 0.0f, -2.0f), module.getAttackersWithdrawingDirection());
    EXPECT_EQ(Ogre::Vector3(-1.0f, 0.25f, 3.0f), module.getDefendersWithdrawingDirection());
    for (int player = 0; player < TacticLevelModule::PLAYER_SLOTS; ++player)
        EXPECT_EQ(player % 3 == 1, module.isDeployMode(player)) << player;

    // Saving into a fresh section makes sure that whatever is found there was written by this save
    // and not left over from the loaded one.
    const ObjectAttributeRef again = makeObjectAttribute(TacticLevelModule::SAVE_SECTION);
    module.serializeState(again, false);
    detachTree(AttributeRef(again));
    for (const SavedValue& value : moduleValues())
        EXPECT_EQ(savedText(saved, value.name), savedText(again, value.name)) << value.name;
    for (int player = 0; player < TacticLevelModule::PLAYER_SLOTS; ++player)
        EXPECT_EQ(savedText(saved, "IsDeployMode." + std::to_string(player)),
                  savedText(again, "IsDeployMode." + std::to_string(player)));
    // A direction is saved as an object with three children, so each component is compared under
    // its own path.
    for (const char* component : {"X", "Y", "Z"})
    {
        EXPECT_EQ(savedText(saved, std::string("AttackersWithdrawingDirection.") + component),
                  savedText(again, std::string("AttackersWithdrawingDirection.") + component));
        EXPECT_EQ(savedText(saved, std::string("DefendersWithdrawingDirection.") + component),
                  savedText(again, std::string("DefendersWithdrawingDirection.") + component));
    }
    EXPECT_EQ("strait", savedText(again, "InfoMission.MissionName"));
    EXPECT_EQ("1", savedText(again, "InfoMission.BasePlayer"));
    // The weather record the units read comes back with the battle.
    EXPECT_EQ(0.65f, module.getShipSpeedWeatherFactor());
    EXPECT_EQ(savedText(saved, "WeatherInfluence.ShipCoefVelocity"), savedText(again, "WeatherInfluence.ShipCoefVelocity"));

    // What the save lacks takes its type's empty value.
    module.serializeState(makeObjectAttribute(TacticLevelModule::SAVE_SECTION), true);
    // The same module still held the values of the first load, so these checks show that an empty
    // section resets them: the map name goes from "sample_isle" to "" and the frame count from
    // 4321 to 0.
    EXPECT_EQ("", module.getMapName());
    EXPECT_EQ(0, module.getOnFrameStartedCount());
    EXPECT_FALSE(module.isDeployMode(1));
    EXPECT_EQ(Ogre::Vector3::ZERO, module.getAttackersWithdrawingDirection());
}

TEST_F(TacticLevelModuleSaveTest, playersLogLinesAndTechnologiesComeBackFromTheSave)
{
    TacticLevelModule& module = env.make();
    module.addMessage(u"saved now", 3, Ogre::ColourValue(0.0f, 0.5f, 1.0f, 1.0f));
    // Two technologies under different numbers let the end of the test check that "Sonar", given
    // to 8, does not turn up under 2.
    module.addTechnology(2, "Radar");
    module.addTechnology(8, "Sonar");
    const ObjectAttributeRef saved = module.saveAll();
    ASSERT_TRUE(saved);
    EXPECT_EQ("0.5", savedText(saved, "MessagesInLog.0.Colour.G"));
    EXPECT_EQ("true", savedText(saved, "Techs.2.Radar"));

    // An older save's line without a colour, and a slot whose unit is gone.
    const ObjectAttributeRef oldLine = logLine(getChildObject(saved, "MessagesInLog", false), 1, 40, 7, "older");
    // No unit called "gone" was ever added, so the name cannot be resolved when the slot is
    // loaded.
    writeChildValue<StringAttribute>(getChildObject(saved, "PlayerUnitArr", true), "3", "gone");

    TacticLevelModule& loaded = remake();
    // Only the address of this byte matters: it fills slot 3 with a non-null pointer, so that the
    // null found after the load proves the slot was cleared. There is no unit behind it, so
    // nothing may look through the pointer while it is in the slot.
    std::array<char, 1> storage{};
    loaded.setPlayerUnit(3, reinterpret_cast<TLUnit*>(storage.data()));
    loaded.loadAll(saved);

    EXPECT_EQ(nullptr, loaded.getPlayerUnit(3));
    const std::vector<TLMessage> lines = loaded.getMessageLines().getLog();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(u"saved now", lines[0].text);
    EXPECT_EQ(3, lines[0].lineId);
    EXPECT_EQ(Ogre::ColourValue(0.0f, 0.5f, 1.0f, 1.0f), lines[0].colour);
    EXPECT_EQ(u"older", lines[1].text);
    EXPECT_EQ(40, lines[1].countdown);
    EXPECT_EQ(7, lines[1].lineId);
    // A record without a colour is still loaded, and its line becomes black.
    EXPECT_EQ(Ogre::ColourValue::Black, lines[1].colour);
    EXPECT_TRUE(loaded.hasTechnology(2, "Radar"));
    EXPECT_TRUE(loaded.hasTechnology(8, "Sonar"));
    EXPECT_FALSE(loaded.hasTechnology(2, "Sonar"));
}

// The lines on the screen come back with their slots and countdown: a line
// of a slot already shown replaces it and its log record after the load as
// in the battle never saved, instead of logging it anew.
TEST_F(TacticLevelModuleSaveTest, theShownLinesComeBackSoThatALineOfTheirSlotReplacesItsRecord)
{
    TacticLevelModule& module = env.make();
    // This line takes slot 14 and the next one passes -1, so the two stand side by side both on
    // the screen and in the log.
    module.addMessage(u"too fast", 14, Ogre::ColourValue::Red);
    module.addMessage(u"enemy in sight", -1, Ogre::ColourValue::White);
    const ObjectAttributeRef saved = module.saveAll();
    ASSERT_TRUE(saved);
    module.addMessage(u"too fast", 14, Ogre::ColourValue::Red);

    TacticLevelModule& loaded = remake();
    loaded.loadAll(saved);
    const std::vector<TLMessage> lines = loaded.getMessageLines().getLines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(14, lines[0].lineId);
    EXPECT_EQ(u"enemy in sight", lines[1].text);
    loaded.addMessage(u"too fast", 14, Ogre::ColourValue::Red);
    // Had the load brought back the log but not the shown lines, slot 14 would look free and this
    // message would be logged as a third record.
    ASSERT_EQ(2u, loaded.getMessageLines().getLog().size()) << "the record of slot 14 is replaced, not added";

    // Countdowns no screen counts are refused whole, with a warning.
    writeChildValue<IntegerAttribute>(saved, "MessageLineCountdown", 100000);
    // Only the countdown was changed in a section that loaded well above, so the refusal can come
    // from nothing else. The shown lines are dropped together, while the log with its two records
    // still loads.
    TacticLevelModule& refused = remake();
    refused.loadAll(saved);
    EXPECT_TRUE(refused.getMessageLines().getLines().empty());
    EXPECT_EQ(2u, refused.getMessageLines().getLog().size());
}

// Lines that ran out long before the save leave a countdown the load takes,
// and the load shows the saved lines alone, whatever was shown before.
TEST_F(TacticLevelModuleSaveTest, aSaveLongAfterTheLastLineLoadsWithNoLineShown)
{
    TacticLevelModule& module = env.make();
    module.addMessage(u"enemy in sight", -1, Ogre::ColourValue::White);
    // Three line lives of updates go far beyond the point where the single line runs out, so the
    // save is taken with the screen long empty.
    for (int i = 0; i < 3 * TLMessageLines::LINE_LIFE; ++i)
        module.getMessageLines().update(false);
    const ObjectAttributeRef saved = module.saveAll();
    ASSERT_TRUE(saved);

    TacticLevelModule& loaded = remake();
    // Puts a line on the new module's screen first, so that an empty screen after the load shows
    // that old lines are removed.
    loaded.addMessage(u"throttle 50%", 0, Ogre::ColourValue::Red);
    loaded.loadAll(saved);
    EXPECT_TRUE(loaded.getMessageLines().getLines().empty());
    EXPECT_EQ(-1, loaded.getMessageLines().getLineCountdown());
    // A refused countdown would leave the screen empty as well, so the absence of the warning is
    // what shows that the saved one was accepted.
    EXPECT_FALSE(log().contains("no lines the screen can show"));
}

TEST_F(TacticLevelModuleSaveTest, aManagerThatCannotLoadIsLoggedAndTheRestStillLoads)
{
    TacticLevelModule& module = env.make();
    module.addTechnology(1, "Torpedo");
    const ObjectAttributeRef saved = module.saveAll();
    // No battle is built: the unit manager cannot save, and its section loads nowhere.
    EXPECT_TRUE(log().contains("TacticLevelModule::saveAll() - can't save TLUnitManager"));
    // This destroys the module that "module" refers to, so the last check goes through env.module.
    // The log belongs to the environment and keeps the lines of both modules.
    remake().loadAll(saved);
    EXPECT_TRUE(log().contains("TacticLevelModule::loadAll() - can't load TLUnitManager"));
    EXPECT_TRUE(log().contains("TacticLevelModule::loadAll() - can't init TLUnitManager after load"));
    EXPECT_TRUE(env.module->hasTechnology(1, "Torpedo"));
}

// Without an exception FAIL() ends the test. An exception of another type is not caught here, and
// googletest reports it as a failure.
TEST_F(TacticLevelModuleSaveTest, aNullSectionIsRefusedWithTheEngineException)
{
    TacticLevelModule& module = env.make();
    try
    {
        module.loadAll(ObjectAttributeRef());
        FAIL() << "a null section loaded";
    }
    catch (const OgreExt::Exception& failure)
    {
        EXPECT_EQ(4, failure.getNumber());
        EXPECT_EQ("invalid source data", failure.getDescription());
        EXPECT_EQ("TacticLevelModule::loadAll", failure.getSource());
    }
}

// These sequences belong to the process and not to the module, so the test first puts each at a
// known place. The save must record where each stands without drawing from it, and the load must
// put each back there.
TEST_F(TacticLevelModuleSaveTest, theSynchronisedSequencesComeBackAndSavingMovesNone)
{
    TacticLevelModule& module = env.make();
    OgreExt::Math::buildRandTable(77);
    OgreExt::Math::SetRandomPos(300);
    QMCC::makeUniqueName(41);
    // The number is written in base 36 after "un": 71 = 1 * 36 + 35, and 35 is the digit z, hence
    // "un1z".
    QMCC::makeUniqueNumberedName(71);
    TLPlaneUnitData::setRackRotation(5);

    const ObjectAttributeRef saved = module.saveAll();
    EXPECT_EQ("77", savedText(saved, "RandTable.Seed"));
    EXPECT_EQ("300", savedText(saved, "RandTable.Position"));
    EXPECT_EQ("41", savedText(saved, "UniqueName"));
    EXPECT_EQ("un1z", savedText(saved, "UniqueString"));
    EXPECT_EQ("5", savedText(saved, "RackRotation"));
    // Taking the save drew and counted nothing.
    EXPECT_EQ(300, OgreExt::Math::GetRandomPos());
    // The number drawn comes back through the pointer. It is still 41, the value set above, so the
    // save wrote down the next number without using it up.
    int uniqueNames = 0;
    QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &uniqueNames);
    EXPECT_EQ(41, uniqueNames);
    EXPECT_EQ("un1z", QMCC::makeUniqueNumberedName());

    // Moves every sequence away from the saved place, so a load that did nothing would be noticed.
    // The numbered names must go back below 71: the draw just made took "un1z", and a saved
    // counter behind the current one is not taken.
    OgreExt::Math::buildRandTable(5);
    QMCC::makeUniqueName(2);
    QMCC::makeUniqueNumberedName(3);
    TLPlaneUnitData::restartRackRotation();
    remake().loadAll(saved);
    EXPECT_EQ(77u, OgreExt::Math::GetRandSeed());
    EXPECT_EQ(300, OgreExt::Math::GetRandomPos());
    QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &uniqueNames);
    EXPECT_EQ(41, uniqueNames);
    EXPECT_EQ("un1z", QMCC::makeUniqueNumberedName());
    EXPECT_EQ(5, TLPlaneUnitData::getRackRotation());
}

// A saved counter behind the process's is not taken: the names from there on
// may name engine objects the activation made already.
TEST_F(TacticLevelModuleSaveTest, aNumberedNameCounterIsReadInBase36AndDamagedOnesAreKept)
{
    // Each pair is the saved text and the name expected next, with the counter standing at 9.
    // "una" is 10 and "unzz" is 35 * 36 + 35 = 1295, both ahead, so they are taken; "un0" is
    // behind and leaves "un9". The counter also stays when there are no digits, the prefix is
    // wrong, a character is no base 36 digit, or the number is far beyond 32 bits.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"un1z", "un1z"}, {"un0", "un9"}, {"un9", "un9"}, {"una", "una"}, {"unzz", "unzz"}, {"un", "un9"},
        {"u12", "un9"}, {"un1-", "un9"}, {"un99999999999", "un9"}};
    TacticLevelModule& module = env.make();
    for (const auto& [saved, next] : cases)
    {
        // Sets the counter back for every case, because the case before has drawn a name and may
        // have moved it far ahead.
        QMCC::makeUniqueNumberedName(9);
        const ObjectAttributeRef section = makeObjectAttribute(TacticLevelModule::SAVE_SECTION);
        writeChildValue<StringAttribute>(section, "UniqueString", saved);
        module.loadAll(section);
        EXPECT_EQ(next, QMCC::makeUniqueNumberedName()) << saved;
    }
}
