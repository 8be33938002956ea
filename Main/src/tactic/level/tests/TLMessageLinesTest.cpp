/*
 * Checks the battle's message lines against real overlay elements: which texts are on screen, in
 * what colour, for how many updates, and what the message log keeps. The fixture creates the
 * elements by name, the tests add messages, and captions and colours are then read back through
 * the overlay manager beside the object's own lists and countdown. Time passes only through
 * update, so the cases count updates instead of waiting. A message added on the test's own thread
 * shows at once, one from another thread with the next update.
 */
#include "TLMessageLines.h"

#include "HeadlessEngine.h"

#include "OgreExt/WideText.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
const Ogre::ColourValue RED = Ogre::ColourValue::Red;

// The battle screen's message elements on the engine's overlay system, no
// window needed.
class TLMessageLinesTest : public testing::Test
{
protected:
    // The members are built before this body runs, so the message lines object already exists
    // while its elements do not; it has to find them by name later.
    TLMessageLinesTest() : engine(HeadlessEngine::withOverlays())
    {
        Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
        Ogre::Overlay* main = overlays.create("TL/Main");
        auto* panel = static_cast<Ogre::OverlayContainer*>(overlays.createOverlayElement("Panel", "TL/Main/Panel"));
        main->add2D(panel);
        for (int i = 0; i < TLMessageLines::LINE_COUNT; ++i)
            panel->addChild(overlays.createOverlayElement("TextArea", "TL/Main/Message" + std::to_string(i)));
        auto* log = static_cast<Ogre::OverlayContainer*>(overlays.createOverlayElement("Panel", "TL/Main/MessageLog"));
        panel->addChild(log);
        log->addChild(overlays.createOverlayElement("TextArea", "TL/Main/MessageLog/Text"));
        // The log starts hidden, which the tests of its unbuilt, empty text rely on.
        log->hide();
    }

    static Ogre::OverlayElement* element(const std::string& name)
    {
        return Ogre::OverlayManager::getSingleton().getOverlayElement(name);
    }
    static StringW caption(const std::string& name)
    {
        return OgreExt::WideText::fromDisplay(element(name)->getCaption());
    }
    static StringW line(int index) { return caption("TL/Main/Message" + std::to_string(index)); }
    static Ogre::ColourValue colour(int index) { return element("TL/Main/Message" + std::to_string(index))->getColour(); }

    void updates(int count, bool paused = false)
    {
        for (int i = 0; i < count; ++i)
            lines.update(paused);
    }
    static StringW text(int n) { return u"L" + utf8ToUtf16(std::to_string(n)); }

    // Declared ahead of lines so that the overlay system is there before the message lines and
    // outlives them.
    HeadlessEngine engine;
    TLMessageLines lines;
};
}

TEST_F(TLMessageLinesTest, sevenLinesLeaveTheNewestFiveWhichGoOneBy101Updates)
{
    // L0 to L6 are added. The screen has room for five, so L0 and L1 drop out and slot i shows L(i
    // + 2), while the log keeps all seven.
    for (int n = 0; n < 7; ++n)
        lines.addMessage(text(n), -1, RED);
    ASSERT_EQ(5u, lines.getLines().size());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(text(i + 2), line(i)) << i;
    EXPECT_EQ(7u, lines.getLog().size());

    // The countdown runs from 100 to 0 in these updates with every line still there; the next one
    // removes the top line and starts it over. L2 therefore goes at update 101 and L3 at 202.
    updates(100);
    EXPECT_EQ(5u, lines.getLines().size());
    updates(1);
    ASSERT_EQ(4u, lines.getLines().size());
    EXPECT_EQ(text(3), line(0));
    // The remaining lines moved up by one, which leaves the last slot blank.
    EXPECT_EQ(u"", line(4));
    updates(100);
    EXPECT_EQ(4u, lines.getLines().size());
    updates(1);
    EXPECT_EQ(3u, lines.getLines().size());
    EXPECT_EQ(text(4), line(0));
}

TEST_F(TLMessageLinesTest, aLineKeepsItsColourForFiftyUpdatesThenTurnsWhite)
{
    lines.addMessage(u"Hit", -1, RED);
    EXPECT_EQ(RED, colour(0));
    struct Probe { int update; Ogre::ColourValue colour; };
    // Updates are totals since the line was added. The fade to white takes updates 50 to 100, so
    // at 75 it is (75 - 50) / 50 = 0.5 done and red's green and blue stand at 0.5. At 100 the line
    // is still shown, since it goes at 101.
    const Probe probes[] = {{40, RED}, {50, RED}, {75, Ogre::ColourValue(1.0f, 0.5f, 0.5f, 1.0f)},
                            {100, Ogre::ColourValue::White}};
    int done = 0;
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(p.update);
        updates(p.update - done);
        done = p.update;
        const Ogre::ColourValue c = colour(0);
        EXPECT_NEAR(p.colour.r, c.r, 1e-5f);
        EXPECT_NEAR(p.colour.g, c.g, 1e-5f);
        EXPECT_NEAR(p.colour.b, c.b, 1e-5f);
        EXPECT_FLOAT_EQ(1.0f, c.a);
    }
}

TEST_F(TLMessageLinesTest, linesStayInPauseUnlessThePlacerIsShown)
{
    lines.addMessage(u"Wait", -1, RED);
    // 150 updates would be enough to remove the line if paused ones counted; the countdown still
    // stands at 100.
    updates(150, true);
    EXPECT_EQ(1u, lines.getLines().size());
    EXPECT_EQ(100, lines.getLineCountdown());
    lines.setPlacerShown(true);
    updates(100, true);
    EXPECT_EQ(1u, lines.getLines().size());
    updates(1, true);
    EXPECT_TRUE(lines.getLines().empty());
    EXPECT_EQ(u"", line(0));
}

TEST_F(TLMessageLinesTest, hiddenIdsAddNothing)
{
    // Messages with these ids are dropped before both the screen and the log, and the countdown
    // stays at its empty value of -1.
    for (int id : {35, 36})
        lines.addMessage(u"marker", id, RED);
    EXPECT_TRUE(lines.getLines().empty());
    EXPECT_TRUE(lines.getLog().empty());
    EXPECT_EQ(-1, lines.getLineCountdown());
}

TEST_F(TLMessageLinesTest, aLineIdNamesOneSlotOnScreenAndInTheLog)
{
    lines.addMessage(u"Speed 2", 12, RED);
    lines.addMessage(u"Enemy sighted", -1, RED);
    // The second text with id 12 takes over the first one's place, ahead of the newer plain line,
    // instead of joining at the end. The log replaces its record in the same way.
    lines.addMessage(u"Speed 4", 12, RED);
    const auto shown = lines.getLines();
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ(u"Speed 4", shown[0].text);
    EXPECT_EQ(u"Speed 4", line(0));
    EXPECT_EQ(u"Enemy sighted", line(1));
    const auto log = lines.getLog();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(u"Speed 4", log[0].text);
    EXPECT_EQ(u"Enemy sighted", log[1].text);
}

// An id of -1 names no slot, so even identical texts stay separate.
TEST_F(TLMessageLinesTest, plainLinesNeverMerge)
{
    for (int i = 0; i < 3; ++i)
        lines.addMessage(u"[Kenji] hi\n", -1, Ogre::ColourValue::Green);
    EXPECT_EQ(3u, lines.getLines().size());
    EXPECT_EQ(3u, lines.getLog().size());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(u"[Kenji] hi\n", line(i)) << i;
}

TEST_F(TLMessageLinesTest, anEmptyTextBlanksItsSlotAtOnceWithoutLogOrRestart)
{
    lines.addMessage(u"Press any key", 29, RED);
    // Ten updates bring the countdown to 90, so that a restart at 100 by the empty text would
    // show.
    updates(10);
    ASSERT_EQ(90, lines.getLineCountdown());
    lines.addMessage(u"", 29, RED);
    EXPECT_EQ(u"", line(0));
    EXPECT_EQ(90, lines.getLineCountdown());
    ASSERT_EQ(1u, lines.getLog().size());
    EXPECT_EQ(u"Press any key", lines.getLog()[0].text);
}

TEST_F(TLMessageLinesTest, the501stRecordRebuildsTheHiddenLogWithTheNewestHundredFirst)
{
    for (int n = 1; n <= 500; ++n)
        lines.addMessage(text(n), -1, RED);
    EXPECT_EQ(u"", caption("TL/Main/MessageLog/Text"));
    // Up to 500 records a hidden log leaves its text unbuilt. One more cuts the log to the newest
    // 100, L501 down to L402, and writes them out newest first.
    lines.addMessage(text(501), -1, RED);
    StringW expected;
    for (int n = 501; n > 401; --n)
        expected += text(n) + u"\n";
    EXPECT_EQ(expected, caption("TL/Main/MessageLog/Text"));
    EXPECT_EQ(100u, lines.getLog().size());
    EXPECT_FALSE(element("TL/Main/MessageLog")->isVisible());
}

TEST_F(TLMessageLinesTest, showingTheLogBuildsItsTextAndAShownLogFollowsEveryLine)
{
    lines.addMessage(u"first", -1, RED);
    lines.addMessage(u"second", -1, RED);
    EXPECT_EQ(u"", caption("TL/Main/MessageLog/Text"));
    lines.showMessageLog(true);
    EXPECT_TRUE(element("TL/Main/MessageLog")->isVisible());
    EXPECT_EQ(u"second\nfirst\n", caption("TL/Main/MessageLog/Text"));
    // While the log is shown, a new line is in its text at once, without an update or another call
    // to showMessageLog.
    lines.addMessage(u"third", -1, RED);
    EXPECT_EQ(u"third\nsecond\nfirst\n", caption("TL/Main/MessageLog/Text"));
    lines.showMessageLog(false);
    EXPECT_FALSE(element("TL/Main/MessageLog")->isVisible());
    EXPECT_FALSE(lines.isMessageLogShown());
}

TEST_F(TLMessageLinesTest, linesFromAnotherThreadReachTheScreenWithTheNextUpdate)
{
    lines.showMessageLog(true);
    std::thread network([this] {
        lines.addMessage(u"[Kenji] hello\n", -1, Ogre::ColourValue::Green);
        lines.addMessage(u"Speed 2", 12, RED);
    });
    network.join();
    // The lists already hold both messages, but the overlay elements stay untouched until update
    // runs on the test's thread.
    EXPECT_EQ(2u, lines.getLines().size());
    EXPECT_EQ(u"", line(0));
    EXPECT_EQ(u"", caption("TL/Main/MessageLog/Text"));
    lines.update(false);
    EXPECT_EQ(u"[Kenji] hello\n", line(0));
    EXPECT_EQ(u"Speed 2", line(1));
    EXPECT_EQ(Ogre::ColourValue::Green, colour(0));
    // The log ends each record with a line break of its own, so the chat text, which already has
    // one, is followed by an empty line.
    EXPECT_EQ(u"Speed 2\n[Kenji] hello\n\n", caption("TL/Main/MessageLog/Text"));
}

TEST_F(TLMessageLinesTest, linesFollowAChangedElementPrefix)
{
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    auto* panel = static_cast<Ogre::OverlayContainer*>(element("TL/Main/Panel"));
    panel->addChild(overlays.createOverlayElement("TextArea", "Editor/Line0"));
    // The slot number is appended to the prefix, so slot 0 now writes to Editor/Line0 and the old
    // element stays blank.
    lines.setLinePrefix("Editor/Line");
    lines.addMessage(u"Placed", -1, RED);
    EXPECT_EQ(u"Placed", caption("Editor/Line0"));
    EXPECT_EQ(u"", line(0));
}

// A loaded battle shows the saved lines as they were, not one update older,
// and they go in the same updates as the saved battle's; once all are gone
// the countdown rests at -1, as a save must find it.
TEST_F(TLMessageLinesTest, linesSetFromASaveGoAsTheSavedOnesAndTheEmptyCountdownRests)
{
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    auto* panel = static_cast<Ogre::OverlayContainer*>(element("TL/Main/Panel"));
    // The loaded object gets elements of its own; with shared ones, each object would overwrite
    // the other's captions.
    for (int i = 0; i < TLMessageLines::LINE_COUNT; ++i)
        panel->addChild(overlays.createOverlayElement("TextArea", "Loaded/Line" + std::to_string(i)));
    lines.addMessage(text(1), -1, RED);
    // The lines are added 30 updates apart and 40 more follow, so the copy is taken midway and not
    // from fresh countdowns.
    updates(30);
    lines.addMessage(text(2), 14, RED);
    updates(40);
    TLMessageLines loaded;
    loaded.setLinePrefix("Loaded/Line");
    loaded.setLines(lines.getLines(), lines.getLineCountdown());
    const auto same = [&loaded, this](const char* when) {
        const std::vector<TLMessage> saved = lines.getLines();
        const std::vector<TLMessage> shown = loaded.getLines();
        // The sizes must agree before the loop indexes both lists. A failure here leaves only the
        // lambda, not the test.
        ASSERT_EQ(saved.size(), shown.size()) << when;
        for (std::size_t i = 0; i < saved.size(); ++i)
        {
            EXPECT_EQ(saved[i].text, shown[i].text) << when << " line " << i;
            EXPECT_EQ(saved[i].countdown, shown[i].countdown) << when << " line " << i;
        }
        EXPECT_EQ(lines.getLineCountdown(), loaded.getLineCountdown()) << when;
    };
    same("as loaded");
    EXPECT_EQ(text(1), caption("Loaded/Line0"));
    // Two lines need at most 2 * 101 = 202 updates to go, so 300 also cover the time after the
    // last one.
    for (int i = 0; i < 300; ++i)
    {
        lines.update(false);
        loaded.update(false);
        same("later");
    }
    EXPECT_TRUE(loaded.getLines().empty());
    // 0 is still a live value, reached one update before a line goes, so the empty state has to be
    // -1.
    EXPECT_EQ(-1, loaded.getLineCountdown());
}
