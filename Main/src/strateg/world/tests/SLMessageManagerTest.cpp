/*
 * Checks the message log from a posted key or script call to the lines in the list, and on to the
 * saved tree and back. A message adds a dated header and a text line; a handler set beforehand
 * goes to that text line, is stored under a running line number and runs on a right click.
 * Important messages go to a second list, pause the calendar and open on the next frame. The
 * manager reaches the host, options, map and calendar through global access, so the fixture sets
 * them up before it.
 */
#include "SLMessageManager.h"

#include "SLDateTime.h"
#include "SLMessageTestSupport.h"
#include "SLMapState.h"
#include "SLOptionSource.h"
#include "SLStrategMap.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"
#include "TreeValues.h"

#include <OgreExt/InputEvent.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Date and time come from the fixture's calendar. The dashes that follow depend on the width, so
// the tests compare this start only.
const char16_t* const HEADER_PREFIX = u"--- [1940/12/01 - 00:00] ";
// The red of a danger line as long as the configuration names no other.
const Ogre::ColourValue DEFAULT_RED(0.49f, 0.12f, 0.07f, 1.0f);

class MessageOptions : public SLOptionSource
{
public:
    // Only the option for enemy messages can be on, and only after a test sets findEnemy.
    bool getOption(const std::string& name) const override { return findEnemy && name == "FindEnemyMsgOpt"; }
    bool findEnemy = false;
};

// The map's input state while a test runs.
class OtherMapState : public SLMapState
{
public:
    // Differs from "Starting", the state an important message puts the map in, so a test can tell
    // whether that change took place.
    std::string getName() const override { return "Other"; }
};

// A manager on recording lists, with a map, a calendar at midnight of
// 1 December 1940 and a pause button script that stops it.
class SLMessageManagerTest : public testing::Test
{
protected:
    // The manager is made last, when the map, the options and the pause script are already in
    // place.
    SLMessageManagerTest()
    {
        map = std::make_unique<SLStrategMap>(nullptr, nullptr);
        SLOptionSource::install(&options);
        captureAlerts(context());
        // Counts the calls and stops the calendar, since the manager leaves the stopping to this
        // function.
        context().doString("pauses = 0 function sl_main_pausebtn() pauses = pauses + 1 sl_set_time_scale(0) end");
        makeManager();
    }
    ~SLMessageManagerTest() override
    {
        // The manager goes first, while the map and the options are still registered. The options
        // are a member, so their registration is cleared before they are destroyed.
        manager.reset();
        SLOptionSource::install(nullptr);
        map.reset();
    }

    // Also used by the load tests to start with empty lists. It replaces log and important, so
    // references into the old lists are dead after the call.
    void makeManager()
    {
        // A manager registers itself as theSLMessageManager and its end sets that pointer to null.
        // Assigning over the old one would run its end after the new one's start, so it is
        // destroyed beforehand.
        manager.reset();
        auto logList = std::make_unique<RecordingMessageList>();
        auto importantList = std::make_unique<RecordingMessageList>();
        // Taken before the move, which leaves the owning pointers empty; from then on the manager
        // owns the lists and these two only look in.
        log = logList.get();
        important = importantList.get();
        manager = std::make_unique<SLMessageManager>(std::move(logList), std::move(importantList));
    }
    ScriptContext& context() { return *scripts.getCurrentContext(); }
    int run(const std::string& code) { return context().doString(code); }
    int pauses() { return int(context().getGlobal("pauses").getNumber()); }
    // A right-click on a line of the log as the list reports it.
    void rightClick(int line)
    {
        // The callback is told the button but not the line, which is read from the selection, so
        // the line has to be selected first.
        log->selectItem(line);
        ASSERT_TRUE(log->click);
        log->click(OgreExt::InputEvent::BUTTON1_MASK);
    }

    // These members are declared before the manager and so outlive it, also while it is being
    // destroyed.
    ScriptTestEnvironment env;
    MessageRecordingHost host;
    MessageOptions options;
    ScriptManager scripts;
    SLDateTime calendar{1, 12, 1940, 0, 0, 0};
    std::unique_ptr<SLStrategMap> map;
    std::unique_ptr<SLMessageManager> manager;
    RecordingMessageList* log = nullptr;
    RecordingMessageList* important = nullptr;
};

bool isDashes(const StringW& text)
{
    // Empty text is refused, so a header without any fill does not pass.
    return !text.empty() && text.find_first_not_of(u'-') == StringW::npos;
}
}

TEST_F(SLMessageManagerTest, fillTextReplacesTheFirstMarkerOfEachParameter)
{
    struct Case { const char* name; const char16_t* templ; const char16_t* text; };
    // A to D are the four parameters, and a marker is replaced once: in "%par1% and %par1%" only
    // the first becomes A. The first two parameters have two marker names each. %name% is
    // preferred to %par1% and %player% to %par2%, and the other name then stays in the text.
    const Case cases[] = {
        // "%name%" wins over "%par1%", which stays.
        {"name and par1", u"%name% at %par1%", u"A at %par1%"},
        {"par1 alone", u"%par1% and %par1%", u"A and %par1%"},
        {"player", u"%player% took %name%", u"B took A"},
        {"par2 without player", u"%par2%/%par2%", u"B/%par2%"},
        {"player wins over par2", u"%player% %par2%", u"B %par2%"},
        {"par3 and par4 once", u"%par3%%par4%%par3%%par4%", u"CD%par3%%par4%"},
        {"no markers", u"plain", u"plain"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.templates["IDS_T"] = c.templ;
        EXPECT_EQ(StringW(c.text), manager->fillText("IDS_T", u"A", u"B", u"C", u"D"));
    }
}

TEST_F(SLMessageManagerTest, aMissingTemplateGivesEmptyTextAndStillAHeader)
{
    EXPECT_TRUE(manager->fillText("IDS_Missing", u"A", u"B", u"C", u"D").empty());
    manager->postMessage("IDS_Missing", u"A", u"B");
    // A key without a text is not dropped: it adds a header and an empty line, so the log keeps
    // its pairs of lines.
    ASSERT_EQ(2u, log->lines.size());
    EXPECT_EQ(0u, log->lines[0].text.find(HEADER_PREFIX));
    EXPECT_TRUE(log->lines[1].text.empty());
}

TEST_F(SLMessageManagerTest, addLineWritesTheDatedHeaderInItsColourThenTheText)
{
    manager->addLine(u"Convoy arrived", false);
    ASSERT_EQ(2u, log->lines.size());
    const StringW& header = log->lines[0].text;
    ASSERT_EQ(0u, header.find(HEADER_PREFIX));
    // Whatever follows the date must be fill and nothing else.
    EXPECT_TRUE(isDashes(header.substr(StringW(HEADER_PREFIX).size())));
    ASSERT_TRUE(log->lines[0].colour.has_value());
    EXPECT_EQ(Ogre::ColourValue(1.0f, 0.74f, 0.29f, 1.0f), *log->lines[0].colour);
    EXPECT_EQ(u"Convoy arrived", log->lines[1].text);
    // No colour means that the text is drawn in the list's own colour.
    EXPECT_FALSE(log->lines[1].colour.has_value());
    // The log is scrolled to the new text at index 1, not to its header.
    EXPECT_EQ(1, log->shown);
}

TEST_F(SLMessageManagerTest, aMessageAfterSetMsgHandlerTakesItAndTheNextNone)
{
    // The script call only stores a pending handler; the next line added takes it and uses it up.
    ASSERT_EQ(0, run("sl_set_msg_handler('point', 10, 20, -1, -1)"));
    manager->addLine(u"first", false);
    manager->addLine(u"second", false);
    ASSERT_NE(nullptr, manager->getHandlerOfLine(1));
    EXPECT_EQ(SLMessageHandler(SLMessageHandler::KIND_POINT, 10.0f, 20.0f, -1, -1), *manager->getHandlerOfLine(1));
    EXPECT_EQ(nullptr, manager->getHandlerOfLine(3));
    EXPECT_EQ(nullptr, manager->getHandlerOfLine(0));
    EXPECT_EQ(1u, manager->getHandlers().size());
}

TEST_F(SLMessageManagerTest, setMsgHandlerTakesUnknownNamesAsNoAction)
{
    ASSERT_EQ(0, run("sl_set_msg_handler('battle', 1.9, 2, 3, 4)"));
    // The script call cuts the coordinates to whole numbers, so 1.9 arrives as 1.
    EXPECT_EQ(SLMessageHandler(SLMessageHandler::KIND_BATTLE, 1.0f, 2.0f, 3, 4), manager->getPendingHandler());
    // The capital P makes the name unknown. The result has no action, replaces the pending battle
    // handler and is not stored with the line.
    ASSERT_EQ(0, run("sl_set_msg_handler('Point', 1, 2, 3, 4)"));
    manager->addLine(u"no action", false);
    EXPECT_TRUE(manager->getHandlers().empty());
}

TEST_F(SLMessageManagerTest, trimmingKeepsTheLaterHandlersOnTheirLines)
{
    // The limit counts messages, not lines: 2 messages keep 4 lines.
    host.setConfig("StrategLevel.Misc.MaxMessages", ATTR_INTEGER, "2");
    manager->setHandler(SLMessageHandler(SLMessageHandler::KIND_POINT, 1.0f, 2.0f, -1, -1));
    manager->addLine(u"one", false);
    manager->setHandler(SLMessageHandler(SLMessageHandler::KIND_POINT, 30.0f, 40.0f, -1, -1));
    manager->addLine(u"two", false);
    manager->addLine(u"three", false);

    ASSERT_EQ(4u, log->lines.size());
    EXPECT_EQ(u"two", log->lines[1].text);
    EXPECT_EQ(u"three", log->lines[3].text);
    EXPECT_EQ(2, manager->getHandlersOffset());
    EXPECT_EQ(1u, manager->getHandlers().size());
    EXPECT_EQ(0u, manager->getHandlers().count(1));

    rightClick(1);
    ASSERT_EQ(1u, host.centred.size());
    EXPECT_EQ(std::make_pair(30.0f, 40.0f), host.centred[0]);
    ASSERT_EQ(1u, host.flags.size());
    EXPECT_EQ(std::make_pair(std::string("is_log_right_click"), true), host.flags[0]);
}

TEST_F(SLMessageManagerTest, onlyARightClickOnALineWithAHandlerActs)
{
    manager->setHandler(SLMessageHandler(SLMessageHandler::KIND_POINT, 5.0f, 6.0f, -1, -1));
    manager->addLine(u"with handler", false);
    // Three clicks that must do nothing: the left button on the right line, the right button on
    // the header, and the right button with nothing selected.
    log->selectItem(1);
    log->click(OgreExt::InputEvent::BUTTON0_MASK);
    rightClick(0);
    log->selectItem(-1);
    log->click(OgreExt::InputEvent::BUTTON1_MASK);
    EXPECT_TRUE(host.centred.empty());
    rightClick(1);
    EXPECT_EQ(1u, host.centred.size());
}

TEST_F(SLMessageManagerTest, enemyDetectionNeedsItsOptionAndPlaysItsSound)
{
    host.templates["IDS_MSG_OnEnemyDetection"] = u"Enemy near %name%";
    host.setConfig("Loader.Media.SoundFX.StrategLevel.EnemyDetection", ATTR_STRING, "enemy.wav");
    // With the option off the message is dropped whole, with neither a line nor a sound.
    manager->postMessage("IDS_MSG_OnEnemyDetection", u"Midway", u"");
    EXPECT_TRUE(log->lines.empty());
    EXPECT_TRUE(host.sounds.empty());

    options.findEnemy = true;
    manager->postMessage("IDS_MSG_OnEnemyDetection", u"Midway", u"");
    ASSERT_EQ(2u, log->lines.size());
    EXPECT_EQ(u"Enemy near Midway", log->lines[1].text);
    EXPECT_EQ(std::vector<std::string>{"enemy.wav"}, host.sounds);
}

TEST_F(SLMessageManagerTest, postMessagePlaysTheSoundOfItsEvent)
{
    struct Case { const char* key; const char* sound; };
    // Two keys share one sound: OnProductDone also reads the ProductionDone entry of the
    // configuration.
    const Case cases[] = {
        {"IDS_MSG_OnProductionDone", "made.wav"}, {"IDS_MSG_OnProductDone", "made.wav"},
        {"IDS_MSG_OnResearchDone", "found.wav"}, {"IDS_MSG_OnZoneCapture", nullptr},
    };
    host.setConfig("Loader.Media.SoundFX.StrategLevel.ProductionDone", ATTR_STRING, "made.wav");
    host.setConfig("Loader.Media.SoundFX.StrategLevel.ResearchDone", ATTR_STRING, "found.wav");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        // The host goes on collecting sounds, so those of the previous case are removed.
        host.sounds.clear();
        manager->postMessage(c.key, u"", u"");
        EXPECT_EQ(c.sound ? std::vector<std::string>{c.sound} : std::vector<std::string>{}, host.sounds);
    }
}

TEST_F(SLMessageManagerTest, deadlyLandingColoursItsTextLineRed)
{
    manager->postMessage("IDS_MSG_OnDeadlyLandingOnBase", u"Truk", u"");
    ASSERT_EQ(2u, log->lines.size());
    ASSERT_TRUE(log->lines[1].colour.has_value());
    EXPECT_EQ(DEFAULT_RED, *log->lines[1].colour);

    // The colour is read when a message is posted, so a change applies to the next line. "1 0 0"
    // gives no alpha, which becomes 1.
    host.setConfig("StrategLevel.GUI.Colours.RedForLight", ATTR_STRING, "1 0 0");
    manager->postMessage("IDS_MSG_OnDeadlyLandingOnBase", u"Truk", u"");
    // The second message has its header at 2 and its text at 3.
    ASSERT_TRUE(log->lines[3].colour.has_value());
    EXPECT_EQ(Ogre::ColourValue(1.0f, 0.0f, 0.0f, 1.0f), *log->lines[3].colour);
}

TEST_F(SLMessageManagerTest, importantMessagesListPauseAndShowOnTheNextFrame)
{
    const SLMessageHandler first(SLMessageHandler::KIND_POINT, 1.0f, 1.0f, -1, -1);
    const SLMessageHandler second(SLMessageHandler::KIND_POINT, 7.0f, 8.0f, -1, -1);
    // The map is moved away from its starting state so that the return to it can be seen.
    map->setState(new OtherMapState());
    manager->showImportantMessages(u"Base lost", first);
    EXPECT_EQ("Starting", map->getState()->getName());
    EXPECT_EQ(std::vector<StringW>{u"Base lost"}, important->texts());
    EXPECT_EQ(0, important->selected);
    EXPECT_EQ(1, pauses());
    EXPECT_EQ(0, calendar.getScale());
    // The window is not opened by the call itself; it stays pending until showPendingImportant
    // runs on the next frame.
    EXPECT_TRUE(manager->isImportantPending());
    manager->showPendingImportant();
    EXPECT_FALSE(manager->isImportantPending());

    // The clock stands already: no second pause.
    manager->showImportantMessages(u"Base lost", second);
    EXPECT_EQ(1, pauses());
    // Important messages are keyed by their text, so the repeat keeps one entry and replaces the
    // handler: the point is now (7, 8).
    ASSERT_EQ(1u, manager->getImportantMessages().size());
    EXPECT_EQ(second, manager->getImportantMessages().at(u"Base lost"));

    // Runs the handler of the selected message, which is the one stored last for this text.
    ASSERT_EQ(0, run("sl_show_importand_messages()"));
    ASSERT_EQ(1u, host.centred.size());
    EXPECT_EQ(std::make_pair(7.0f, 8.0f), host.centred[0]);

    // Closing empties the list and the stored messages together, so no handler stays behind for a
    // text that is no longer listed.
    ASSERT_EQ(0, run("sl_close_importand_messages()"));
    EXPECT_TRUE(important->lines.empty());
    EXPECT_TRUE(manager->getImportantMessages().empty());
}

TEST_F(SLMessageManagerTest, importantMessagesDoNothingInAMission)
{
    host.missionMode = true;
    map->setState(new OtherMapState());
    // In a mission the call must leave everything as it was: the map's state, the list, the
    // pending mark and the calendar, which goes on at scale 1.
    manager->showImportantMessages(u"Base lost", SLMessageHandler());
    EXPECT_EQ("Other", map->getState()->getName());
    EXPECT_TRUE(important->lines.empty());
    EXPECT_TRUE(manager->getImportantMessages().empty());
    EXPECT_FALSE(manager->isImportantPending());
    EXPECT_EQ(0, pauses());
    EXPECT_EQ(1, calendar.getScale());
}

TEST_F(SLMessageManagerTest, showImportandMessagesWithoutSelectionDoesNothing)
{
    manager->showImportantMessages(u"Zone taken", SLMessageHandler(SLMessageHandler::KIND_POINT, 3, 4, -1, -1));
    // A new important message is selected by itself, so the selection has to be removed to get to
    // this case.
    important->selectItem(-1);
    ASSERT_EQ(0, run("sl_show_importand_messages()"));
    EXPECT_TRUE(host.centred.empty());
}

TEST_F(SLMessageManagerTest, selectLastMsgSelectsTheLastLine)
{
    manager->addLine(u"a", false);
    manager->addLine(u"b", false);
    ASSERT_EQ(0, run("sl_select_last_msg()"));
    EXPECT_EQ(3, log->selected);
}

TEST_F(SLMessageManagerTest, theManagerIsTheGlobalOneForItsLife)
{
    EXPECT_EQ(manager.get(), theSLMessageManager);
    manager->addLine(u"a", false);
    manager.reset();
    // The global pointer must not outlast the manager, or later callers would reach a destroyed
    // object.
    EXPECT_EQ(nullptr, theSLMessageManager);
}

// ---- save and load ---------------------------------------------------------

namespace
{
ObjectAttributeRef savedTree(const SLMessageManager& manager)
{
    ObjectAttributeRef parent(new ObjectAttribute("Save"));
    // EXPECT is used because an ASSERT returns without a value and so works only in a void
    // function.
    EXPECT_TRUE(manager.save(parent));
    return parent;
}

// Every leaf as "path=value", so two trees compare as text.
void flattenTree(const AttributeRef& node, const std::string& path, std::vector<std::string>& out)
{
    // Only object nodes have children, so this check must come before the cast below.
    if (node->typeCode() != ATTR_OBJECT)
    {
        out.push_back(path + "=" + node->toString());
        return;
    }
    const ObjectAttribute& object = static_cast<const ObjectAttribute&>(*node);
    for (auto it = object.childrenBegin(); it != object.childrenEnd(); ++it)
        flattenTree(it->second, path + "/" + it->first, out);
}

std::vector<std::string> flatten(const ObjectAttributeRef& tree)
{
    std::vector<std::string> out;
    flattenTree(AttributeRef(tree), "", out);
    return out;
}

ObjectAttributeRef sectionOf(const ObjectAttributeRef& parent)
{
    // The false keeps a missing section from being created; the caller gets a null reference
    // instead.
    return getChildObject(parent, "MessageManager", false);
}
}

TEST_F(SLMessageManagerTest, saveLoadSaveGivesEqualTreesAndTheSameLines)
{
    // Three messages against a limit of 2 trim the log before it is saved, so the round trip
    // covers an offset other than 0.
    host.setConfig("StrategLevel.Misc.MaxMessages", ATTR_INTEGER, "2");
    manager->setHandler(SLMessageHandler(SLMessageHandler::KIND_POINT, 1.5f, 2.5f, -1, -1));
    manager->addLine(u"one", false);
    manager->setHandler(SLMessageHandler(SLMessageHandler::KIND_BASE_STORE, 0.0f, 0.0f, 12, -1));
    manager->addLine(u"two", false);
    manager->postMessage("IDS_MSG_OnDeadlyLandingOnBase", u"", u"");
    const ObjectAttributeRef first = savedTree(*manager);
    const ObjectAttributeRef section = sectionOf(first);
    ASSERT_TRUE(section);
    // Counts lines, headers included, so two messages give 4.
    EXPECT_EQ(4, readChildValue<IntegerAttribute>(section, "MessageCount", 0, false, "test"));
    EXPECT_EQ(1, readChildValue<IntegerAttribute>(section, "HandlersCount", 0, false, "test"));
    EXPECT_EQ(3, readChildValue<IntegerAttribute>(getChildObject(section, "Han0", false), "Line", 0, false, "test"));

    // Copies are needed here, because makeManager destroys the list and the manager these values
    // come from.
    const std::vector<RecordingMessageList::Line> before = log->lines;
    const auto handlersBefore = manager->getHandlers();
    makeManager();
    ASSERT_TRUE(manager->load(first));
    // Saving what was just loaded must give the same leaves, so load neither loses nor adds a
    // value.
    EXPECT_EQ(flatten(first), flatten(savedTree(*manager)));

    // Fatal on a difference, since the loop below indexes both lists by the size of the first.
    ASSERT_EQ(before.size(), log->lines.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i].text, log->lines[i].text) << i;
    // Black stands in for a missing colour, so a header without one fails the comparison and no
    // empty optional is read.
    EXPECT_EQ(SLMessageManager::HEADER_COLOUR, log->lines[0].colour.value_or(Ogre::ColourValue::Black));
    EXPECT_EQ(SLMessageManager::HEADER_COLOUR, log->lines[2].colour.value_or(Ogre::ColourValue::Black));
    EXPECT_FALSE(log->lines[1].colour.has_value());
    // The danger colour is not saved: the line comes back in the list's colour.
    EXPECT_FALSE(log->lines[3].colour.has_value());
    EXPECT_EQ(handlersBefore, manager->getHandlers());
    EXPECT_EQ(2, manager->getHandlersOffset());
    // Position 1 plus the offset 2 gives the key 3, the line saved for "two".
    ASSERT_NE(nullptr, manager->getHandlerOfLine(1));
    EXPECT_EQ(SLMessageHandler::KIND_BASE_STORE, manager->getHandlerOfLine(1)->mType);
    EXPECT_EQ(3, log->shown);
}

TEST_F(SLMessageManagerTest, aSectionWithoutHandlersCountLoadsLinesOnly)
{
    manager->setHandler(SLMessageHandler(SLMessageHandler::KIND_POINT, 1.0f, 2.0f, -1, -1));
    manager->addLine(u"one", false);
    const ObjectAttributeRef saved = savedTree(*manager);
    // The handler's node stays in the tree; without the count it must not be loaded.
    sectionOf(saved)->removeChild("HandlersCount");
    makeManager();
    ASSERT_TRUE(manager->load(saved));
    EXPECT_EQ(2u, log->lines.size());
    EXPECT_TRUE(manager->getHandlers().empty());
}

TEST_F(SLMessageManagerTest, aMissingSectionFailsAndLeavesAnEmptyLog)
{
    manager->setHandler(SLMessageHandler(SLMessageHandler::KIND_POINT, 1.0f, 2.0f, -1, -1));
    manager->addLine(u"old", false);
    // A failed load still empties the log and the handlers, so nothing of the earlier game stays
    // mixed with the new one.
    EXPECT_FALSE(manager->load(ObjectAttributeRef(new ObjectAttribute("Save"))));
    EXPECT_TRUE(log->lines.empty());
    EXPECT_TRUE(manager->getHandlers().empty());
    EXPECT_FALSE(manager->load(ObjectAttributeRef()));
}

TEST_F(SLMessageManagerTest, aHugeCountWalksOnlyTheChildrenPresent)
{
    manager->addLine(u"one", false);
    manager->addLine(u"two", false);
    const ObjectAttributeRef saved = savedTree(*manager);
    const ObjectAttributeRef section = sectionOf(saved);
    // Leaves the children 0, 1 and 2, fewer than the count written next claims.
    section->removeChild("3");
    // A loop that ran up to this count would take far too long, and the load must not create lines
    // for children that are absent.
    writeChildValue<IntegerAttribute>(section, "MessageCount", 2000000000);
    writeChildValue<IntegerAttribute>(section, "HandlersCount", 2000000000);
    makeManager();
    ASSERT_TRUE(manager->load(saved));
    // The headers are compared with themselves because their fill varies; the check lies in the
    // text between them and in the number of lines.
    EXPECT_EQ((std::vector<StringW>{log->lines[0].text, u"one", log->lines[2].text}), log->texts());
    EXPECT_EQ(3u, log->lines.size());
}

TEST_F(SLMessageManagerTest, savedHandlerLinesAreKeptOrSkippedByTheirKey)
{
    const ObjectAttributeRef saved(new ObjectAttribute("Save"));
    const ObjectAttributeRef section = getChildObject(saved, "MessageManager", true);
    writeChildValue<IntegerAttribute>(section, "MessageCount", 2);
    writeChildValue<WideStringAttribute>(section, "0", u"--- [x] -");
    writeChildValue<WideStringAttribute>(section, "1", u"text");
    writeChildValue<IntegerAttribute>(section, "HandlersCount", 4);
    writeChildValue<IntegerAttribute>(section, "mHandlersOffset", 4);
    struct Case { const char* name; int type; const char* line; };
    const Case cases[] = {
        {"Han0", ATTR_INTEGER, "1"},      // below the offset: kept, answers no line
        {"Han1", ATTR_INTEGER, "99"},     // beyond the list: kept
        {"Han2", ATTR_STRING, "five"},    // not a number: skipped
        {"Han3", ATTR_INTEGER, "5"},      // the text line
    };
    for (const Case& c : cases)
    {
        const ObjectAttributeRef node = getChildObject(section, c.name, true);
        // The type comes from the case, so Han2 can hold a text where a number is expected. The
        // handler's own fields are saved into the same node.
        node->createChild(c.type, "Line")->fromString(c.line);
        SLMessageHandler(SLMessageHandler::KIND_POINT, 9.0f, 9.0f, -1, -1).save(node);
    }
    ASSERT_TRUE(manager->load(saved));
    // Four entries less the unreadable one leave the keys 1, 99 and 5. The first two are kept
    // although no visible line leads to them.
    EXPECT_EQ(3u, manager->getHandlers().size());
    EXPECT_EQ(1u, manager->getHandlers().count(1));
    EXPECT_EQ(1u, manager->getHandlers().count(99));
    EXPECT_NE(nullptr, manager->getHandlerOfLine(1));
    EXPECT_EQ(nullptr, manager->getHandlerOfLine(0));
    EXPECT_TRUE(env.log.contains("'Han2'"));
    rightClick(1);
    EXPECT_EQ(1u, host.centred.size());
}
