// The information text of a campaign's ship in the staged game: the planner's
// battle for the island handed over with the transport's record, the
// campaign's persons and texts beside it, the transport clicked through
// SDL's event queue, and its crew and its admiral read off the screen.

#include "SampleBaseBattleStart.h"
#include "StagedGame.h"
#include "StrategicTextTables.h"
#include "TLSceneChecks.h"

#include "QMCC.h"
#include "SLLevelHost.h"
#include "SLPersonManager.h"
#include "ScriptManager.h"
#include "ScriptContext.h"
#include "TLPlayerInterface.h"
#include "TLTerrainManager.h"
#include "TLUIUnitBar.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitRecords.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/TextAreaGuiElement.h"

#include <QMGuiCtrls/CMultiStringGuiElement.h>

#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// Where the ship lies in the sample map's open water, east of the island.
const Ogre::Vector3 OPEN_WATER(3500.0f, 0.0f, 0.0f);

// The line of the text on which the character at `at` stands.
std::size_t lineOf(const std::string& text, std::size_t at)
{
    return std::size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
}

// Pixels of the text control's line `line` (0 first), in the window's
// pixels, that are drawn in near-white letters.
int whitePixelsOfLine(const Frame& frame, const Ogre::RenderWindow& window, Ogre::OverlayElement& text,
                      int line, float lineHeight)
{
    const float width = float(window.getWidth());
    const float height = float(window.getHeight());
    const float left = text._getDerivedLeft() * width;
    const float top = text._getDerivedTop() * height + float(line) * lineHeight;
    int white = 0;
    for (float y = top; y < top + lineHeight; y += 1.0f)
        for (float x = left; x < left + 160.0f; x += 1.0f)
        {
            const Ogre::ColourValue c = frame.atScreen((x + 0.5f) / width, (y + 0.5f) / height);
            white += c.r > 0.8f && c.g > 0.8f && c.b > 0.8f ? 1 : 0;
        }
    return white;
}
} // namespace

TEST(TacticLevelUnitInfoPersons, theClickedTransportsTextShowsItsCrewAndTheAdmiralAboard)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    const ObjectAttributeRef handedOver = startSampleBaseBattle(game);
    ASSERT_TRUE(handedOver);
    const StrategicTextTables texts;
    const ObjectAttributeRef params(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
    const SLPersonManager persons(getChildObject(params, "Persons", false));
    ASSERT_NE(nullptr, persons.getPerson("Person_Halvard"));

    ASSERT_LT(game.level->getTerrainManager()->getHeight(OPEN_WATER.x, OPEN_WATER.z), 0.0f) << "at sea";
    // The transport made as the battle makes a unit of the campaign: its
    // record found in the hand-over and taken.
    ScriptManager::getSingleton().getCurrentContext()->doString(
        "tl_create_unit ('SampleTransport', 'Transport_1', " + std::to_string(OPEN_WATER.x) + ", 0, " +
        std::to_string(OPEN_WATER.z) + ")");
    TLUnit* transport = game.level->getUnitManager()->getUnit("Transport_1").get();
    ASSERT_NE(nullptr, transport);
    transport->PlayerID = game.level->getMyPlayerNum();
    transport->StrategicRecord = findUnitRecordOfPlayer(transport->PlayerID, "Transport_1");
    ASSERT_TRUE(transport->StrategicRecord);
    transport->takeStrategicRecord();
    ASSERT_TRUE(transport->Men);

    // The battle held still, the camera above the ship, the ship clicked.
    game.level->sendSetPause(true);
    ScriptManager::getSingleton().getCurrentContext()->doString("tl_unselect_all (tl_get_my_player ())");
    Ogre::Camera& camera = *game.level->getCamera();
    lookDownOn(camera, transport->getPosition(), 500.0f);
    ASSERT_TRUE(game.frame());
    const Ogre::Vector2 at = player_hands::screenPlace(camera, transport->getPosition());
    Ogre::RenderWindow& window = game.window();
    player_hands::WindowHands(window).click(int(std::lround(at.x * float(window.getWidth()))),
                                            int(std::lround(at.y * float(window.getHeight()))));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(game.frame());
    const auto& selection = game.level->getUnitManager()->getSelection(game.level->getMyPlayerNum()).getMembers();
    ASSERT_EQ(1u, selection.size());
    ASSERT_EQ("Transport_1", selection.begin()->first);

    auto& overlays = Ogre::OverlayManager::getSingleton();
    ASSERT_TRUE(overlays.getOverlayElement(TLUIUnitBar::MORE_UNIT_INFO)->isVisible());
    const std::string text =
        utf16ToUtf8(OgreExt::GuiManager::getSingleton().findGuiElement(TLUIUnitBar::MORE_UNIT_INFO_TEXT)->getCaptionW());
    const std::size_t crew = text.find("Crew: ");
    const std::size_t aboard = text.find("\nAboard:\nAdmiral E. Halvard\n");
    ASSERT_NE(std::string::npos, crew) << text;
    ASSERT_NE(std::string::npos, aboard) << text;
    EXPECT_LT(crew, aboard) << text;
    EXPECT_EQ(std::string::npos, text.find("Crew: ", aboard)) << text;

    // The lines on the screen, scrolled as a player scrolls to the crew:
    // the crew count, the heading and the admiral drawn in white letters,
    // and the admiral's line gone with the persons.  The pointer is hidden
    // so that it covers no letter.
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    auto* control = dynamic_cast<QM::CMultiStringGuiElement*>(overlays.getOverlayElement(TLUIUnitBar::MORE_UNIT_INFO_TEXT));
    ASSERT_NE(nullptr, control);
    auto* lines = dynamic_cast<OgreExt::TextAreaGuiElement*>(control->getTextArea());
    ASSERT_NE(nullptr, lines);
    lines->setFirstLine(lineOf(text, crew));
    ASSERT_LE(lines->getFirstLine(), lineOf(text, crew));
    const int crewLine = int(lineOf(text, crew) - lines->getFirstLine());
    ASSERT_TRUE(game.frame());
    const Frame shown(window);
    const char* wanted = std::getenv("QM_UNIT_INFO_PICTURE");
    window.writeContentsToFile(wanted != nullptr ? wanted : game.installation.path("unit_info_persons.png").string());
    const float lineHeight = lines->pixelCharHeight();
    ASSERT_LE(float(crewLine + 3) * lineHeight, lines->_getHeight() * float(window.getHeight()))
        << "the three lines show";
    for (int line = crewLine; line < crewLine + 3; ++line)
        EXPECT_GT(whitePixelsOfLine(shown, window, *lines, line, lineHeight), 20) << "line " << line;

    transport->StrategicRecord->removeChild("Persons");
    ASSERT_TRUE(game.frame());
    lines->setFirstLine(lineOf(text, crew));
    ASSERT_TRUE(game.frame());
    const Frame without(window);
    const float width = float(window.getWidth());
    const float height = float(window.getHeight());
    const float top = lines->_getDerivedTop() + float(crewLine + 2) * lineHeight / height;
    EXPECT_GT(without.differingPixels(shown, lines->_getDerivedLeft(), top, lines->_getDerivedLeft() + 160.0f / width,
                                      top + lineHeight / height),
              20)
        << "the admiral's line";
}
