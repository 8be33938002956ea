/*
 * Checks the screen icons of TLIconManager: panels over units in view, arrows at the window's edge
 * for units outside it, and the texts of both. The TLIconScreen tests take the projection, edge
 * and fade arithmetic on its own; the others place units around the fixture's camera, run frames()
 * and look the overlay elements up by unit name. A mode has to be set first where panels are
 * expected. The later tests follow the icons' lifetime through death, removal, missing resources
 * and the manager's end, using EngineCensus to find anything left behind.
 */
#include "EngineCensus.h"
#include "IconManagerFixture.h"
#include "TLIconScreen.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayElement.h>
#include <OgreTextureUnitState.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace
{
// The window is square, so its centre is at pixel 200 and one half is 200 pixels in both
// directions.
constexpr float SIZE = 400.0f;

using TLIconManagerTest = IconManagerFixture;

TEST_F(TLIconManagerTest, ProjectsTheCentreAndCornersOfTheViewOntoTheWindowsPixels)
{
    // The view is as wide on either side as the point is deep, so x lands at 200 + 200 x / depth,
    // and y is turned over because pixels count downwards. The last case, at depth 200, has to
    // give the same corner as (-100, 100) at depth 100.
    const Ogre::Matrix4 screen = TLIconScreen::screenMatrix(*camera, SIZE, SIZE);
    const struct
    {
        Ogre::Vector3 world;
        Ogre::Vector2 pixels;
    } cases[] = {
        {{0, 0, 0}, {200, 200}},     {{-100, 100, 0}, {0, 0}},     {{100, 100, 0}, {400, 0}},
        {{-100, -100, 0}, {0, 400}}, {{100, -100, 0}, {400, 400}}, {{-200, 200, -100}, {0, 0}},
    };
    for (const auto& c : cases)
    {
        const Ogre::Vector2 p = TLIconScreen::project(screen, c.world);
        EXPECT_NEAR(p.x, c.pixels.x, 0.01f) << c.world;
        EXPECT_NEAR(p.y, c.pixels.y, 0.01f) << c.world;
    }
}

TEST(TLIconScreenTest, ArrowsSitFifteenPixelsInsideTheEdgeOnTheLineFromTheCentre)
{
    // An arrow lies at most 200 - 15 = 185 pixels from the centre. The point (600, -200) is (400,
    // -400) off centre; scaled by 185 / 400 that is (185, -185), so the arrow sits at (385, 15).
    // This point is exactly on the diagonal, and the tie goes to TOP.
    const struct
    {
        Ogre::Vector2 point;
        TLIconScreen::Edge edge;
        Ogre::Vector2 arrow;
    } cases[] = {
        {{200, -300}, TLIconScreen::Edge::TOP, {200, 15}},
        {{900, 200}, TLIconScreen::Edge::RIGHT, {385, 200}},
        {{200, 900}, TLIconScreen::Edge::BOTTOM, {200, 385}},
        {{-300, 200}, TLIconScreen::Edge::LEFT, {15, 200}},
        {{600, -200}, TLIconScreen::Edge::TOP, {385, 15}},
        // A point exactly at the centre keeps its arrow there.
        {{200, 200}, TLIconScreen::Edge::LEFT, {200, 200}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(TLIconScreen::classify(c.point, 400, 400), c.edge) << c.point;
        const Ogre::Vector2 arrow = TLIconScreen::arrowCentre(c.point, c.edge, 400, 400);
        EXPECT_NEAR(arrow.x, c.arrow.x, 0.01f) << c.point;
        EXPECT_NEAR(arrow.y, c.arrow.y, 0.01f) << c.point;
    }
}

TEST(TLIconScreenTest, TheArrowsTextLiesBesideTheArrowInsideTheWindow)
{
    // A 400 x 300 window, arrows of 16 x 16 and texts of 60 x 30.
    const Ogre::Vector2 half(8, 8);
    // On the top and bottom edges the text slides with the arrow. The arrow can travel from 15 to
    // 385, a span of 370, and the text from 23 to 317, a span of 294. An arrow at x = 100 is 85 /
    // 370 along, which puts the text at about 90.5. The 23 is the inset of 15 plus half an arrow,
    // and 317 is 385 - 8 - 60.
    const Ogre::Vector2 text(60, 30);
    const struct
    {
        TLIconScreen::Edge edge;
        Ogre::Vector2 arrow;
        Ogre::Vector2 at;
    } cases[] = {
        {TLIconScreen::Edge::TOP, {100, 15}, {294.0f * 85.0f / 370.0f + 23.0f, 23}},
        {TLIconScreen::Edge::RIGHT, {385, 150}, {317, 135}},
        {TLIconScreen::Edge::BOTTOM, {100, 285}, {294.0f * 85.0f / 370.0f + 23.0f, 247}},
        {TLIconScreen::Edge::LEFT, {15, 150}, {23, 135}},
    };
    for (const auto& c : cases)
    {
        const Ogre::Vector2 at = TLIconScreen::arrowTextPosition(c.edge, c.arrow, half, text, 400, 300);
        EXPECT_NEAR(at.x, c.at.x, 0.01f) << static_cast<int>(c.edge);
        EXPECT_NEAR(at.y, c.at.y, 0.01f) << static_cast<int>(c.edge);
    }
}

TEST(TLIconScreenTest, PanelsFadeBetweenOneAndFiveKilometresAndArrowsBeyondFiveHundredMetres)
{
    const TLIconScreen::AlphaLaw law;
    // Linear in depth: at 3000 a panel has 2000 of the 4000 metres of fading left, so its alpha is
    // 0.5.
    const std::pair<float, float> panels[] = {{0, 1}, {1000, 1}, {3000, 0.5f}, {5000, 0}};
    for (const auto& [depth, alpha] : panels)
        EXPECT_NEAR(law.panelAlpha(depth), alpha, 1e-5f) << depth;
    // Arrows take the squared distance and fade linearly in that square, from 500 squared to 5000
    // squared. Half alpha is therefore reached at about 3553 metres, not at the middle distance of
    // 2750.
    const std::pair<float, float> arrows[] = {{0, 1}, {249999, 1}, {12625000, 0.5f}, {25000000, 0}};
    for (const auto& [squared, alpha] : arrows)
        EXPECT_NEAR(law.arrowAlpha(squared), alpha, 1e-5f) << squared;
}

// In front (on screen), behind the camera (aimed at) and beside it.
TEST_F(TLIconManagerTest, EachModeShowsItsPanelsArrowsAndTexts)
{
    enemyShip("Front", {0, 0, -400});
    uiHost.aimed = &enemyShip("Behind", {0, 0, 600});
    // The player's own ship is 2900 behind the camera, where another unit could earn an arrow, so
    // the missing arrow in each mode shows that it is left out.
    iconHost.playerUnit = &ship("Mine", 0);
    iconHost.playerUnit->setPosition({0, 0, 3000});
    enemyShip("Side", {500, 0, 100});
    // The aimed unit keeps its arrow and text even in mode 0, which hides the panels. Mode 2 adds
    // arrows for other units and mode 3 their texts, while mode 4 shows nothing. The unlisted
    // value 7 behaves like mode 2.
    const struct
    {
        int mode;
        bool frontPanel, behindArrow, behindText, sideArrow, sideText;
    } cases[] = {
        {0, false, true, true, false, false}, {1, true, true, true, false, false},
        {2, true, true, true, true, false},   {3, true, true, true, true, true},
        {4, false, false, false, false, false}, {7, true, true, true, true, false},
    };
    for (const auto& c : cases)
    {
        icons->setMode(c.mode);
        frames(1);
        EXPECT_EQ(icons->getIconPanel("Front") != nullptr, c.frontPanel) << c.mode;
        EXPECT_EQ(icons->getArrow("Behind") != nullptr, c.behindArrow) << c.mode;
        EXPECT_EQ(icons->getArrowText("Behind") != nullptr, c.behindText) << c.mode;
        EXPECT_EQ(icons->getArrow("Side") != nullptr, c.sideArrow) << c.mode;
        EXPECT_EQ(icons->getArrowText("Side") != nullptr, c.sideText) << c.mode;
        EXPECT_EQ(icons->getArrow("Mine"), nullptr) << c.mode;
        EXPECT_EQ(icons->getIconPanel("Behind"), nullptr) << c.mode;
    }
}

TEST_F(TLIconManagerTest, ModeChangesShowTheirTextAndDestroyEveryIcon)
{
    enemyShip("Front", {0, 0, -400});
    icons->setMode(TLIconManager::IM_SHOW_ALL);
    frames(1);
    ASSERT_NE(icons->getIconPanel("Front"), nullptr);
    // Cleared so that the list compared at the end holds only the messages of the calls below.
    iconHost.messages.clear();
    icons->setMode(TLIconManager::IM_SHOW_ALL);
    EXPECT_TRUE(iconHost.messages.empty());
    EXPECT_NE(icons->getIconPanel("Front"), nullptr) << "the current mode again clears nothing";
    icons->setMode(TLIconManager::IM_SHOW_VISIBLES);
    // No frame has run since the change, so the panels are destroyed inside setMode() itself.
    EXPECT_EQ(icons->getIconPanel("Front"), nullptr);
    // Mode 7 has no text of its own and adds no message. The change to IM_HIDE_ALL is silent too,
    // because the interface is disabled at that moment. Of the four changes only the first and
    // last leave a message.
    icons->setMode(7);
    uiHost.interfaceDisabled = true;
    icons->setMode(TLIconManager::IM_HIDE_ALL);
    uiHost.interfaceDisabled = false;
    icons->setMode(TLIconManager::IM_HIDE);
    EXPECT_EQ(iconHost.messages,
              (std::vector<std::string>{"10: IDS_ICON_MANAGER_MODE_1", "10: IDS_ICON_MANAGER_MODE_DISABLE"}));
}

TEST_F(TLIconManagerTest, OnlyVisibleLivingShipsAndAircraftQualify)
{
    icons->setMode(TLIconManager::IM_SHOW_ALL);
    enemyShip("Ship", {0, 0, -400});
    aircraft("Plane", 1).setPosition({10, 0, -400});
    airstrip("Strip", 1).setPosition({-10, 0, -400});
    TLShip& ground = enemyShip("Ground", {0, 10, -400});
    ground.IsGround = true;
    // The limits are exclusive at both ends. Near is at depth 30 and gets no panel, while Inside
    // at depth 31 does; Far is at depth 5000, where the fade has reached 0.
    enemyShip("Near", {0, 0, 70});
    enemyShip("Far", {0, 0, -4900});
    enemyShip("Inside", {0, 0, 69});
    frames(1);
    EXPECT_NE(icons->getIconPanel("Ship"), nullptr);
    EXPECT_NE(icons->getIconPanel("Plane"), nullptr);
    EXPECT_NE(icons->getIconPanel("Inside"), nullptr);
    for (const char* none : {"Strip", "Ground", "Near", "Far"})
        EXPECT_EQ(icons->getIconPanel(none), nullptr) << none;

    // Both units had panels after the previous frame, so this tests taking icons away and not just
    // refusing to make them.
    manager->getUnit("Ship")->setVisibleForPlayer(0, false);
    manager->getUnit("Plane")->Flags |= TLUnit::UF_INACTIVE;
    frames(1);
    EXPECT_EQ(icons->getIconPanel("Ship"), nullptr);
    EXPECT_EQ(icons->getIconPanel("Plane"), nullptr);
    // Fading is kept for units that die. An icon fading here would go on showing where a unit is
    // that the player can no longer see.
    EXPECT_EQ(icons->getFadingCount(), 0u) << "hidden and halted units lose their icons at once";
}

TEST_F(TLIconManagerTest, PanelsSitOnTheProjectedPointWithTheUnitsNameAndDistance)
{
    icons->setMode(TLIconManager::IM_SHOW_ALL);
    enemyShip("Cruiser", {50, -50, -1130});
    frames(1);
    const Ogre::OverlayElement* panel = icons->getIconPanel("Cruiser");
    ASSERT_NE(panel, nullptr);
    // (50, -50) at depth 1230 lands 50 / 1230 of the half window off centre.
    const float offset = 200.0f * 50.0f / 1230.0f;
    // The offset is about 8.13 pixels. The panel's lower left corner marks the point, so left and
    // bottom are compared, not the panel's centre.
    EXPECT_NEAR(panel->getLeft(), 200.0f + offset, 0.01f);
    EXPECT_NEAR(panel->getTop() + panel->getHeight(), 200.0f + offset, 0.01f);
    const auto* container = static_cast<const Ogre::OverlayContainer*>(panel);
    const Ogre::OverlayElement* text = container->getChildren().begin()->second;
    // The caption uses the straight distance from the camera at z = 100, about 1232 metres. The
    // fade checked at the end uses the depth of 1230 instead, and its tolerance is tight enough to
    // tell the two apart.
    const float distance = Ogre::Vector3(50, -50, -1230).length();
    char expected[64];
    std::snprintf(expected, sizeof expected, "\n%.2fkm", distance * 0.001);
    EXPECT_EQ(text->getCaption(), "Cruiser" + std::string(expected));
    // The own side's panel is made from the other template.
    TLShip& escort = ship("Escort", 0);
    escort.setPosition({-50, 0, -400});
    escort.setVisibleName(L"Escort");
    // The Cruiser's panel is updated in place by this second frame, not rebuilt: its text element
    // is still read below.
    frames(1);
    const auto* own = static_cast<const Ogre::OverlayContainer*>(icons->getIconPanel("Escort"));
    ASSERT_NE(own, nullptr);
    // Only the name and the line break are compared, seven characters, since the distance does not
    // matter here.
    EXPECT_EQ(own->getChildren().begin()->second->getCaption().substr(0, 7), "Escort\n");
    // 230 metres into the fade from 1000 to 5000 metres.
    EXPECT_NEAR(text->getColour().a, 1.0f - 230.0f / 4000.0f, 1e-4f);
}

TEST_F(TLIconManagerTest, CaptionsOfANetworkGameStartWithTheOwner)
{
    iconHost.netClient = true;
    icons->setMode(TLIconManager::IM_SHOW_ALL);
    enemyShip("Cruiser", {0, 0, -1130});
    uiHost.aimed = &enemyShip("Behind", {0, 0, 1100});
    // Half of 200 gives the 50% expected in the arrow's text.
    uiHost.aimed->setMaxHealth(200.0f);
    uiHost.aimed->setHealthFraction(0.5f);
    iconHost.playerUnit = &ship("Mine", 0);
    frames(1);
    const auto* panel = static_cast<const Ogre::OverlayContainer*>(icons->getIconPanel("Cruiser"));
    ASSERT_NE(panel, nullptr);
    // Lines run owner, name, distance. A panel has no health line, in contrast to the arrow's text
    // below.
    EXPECT_EQ(panel->getChildren().begin()->second->getCaption(), "Owner1\nCruiser\n1.23km");
    ASSERT_NE(icons->getArrowText("Behind"), nullptr);
    // The unit is at z = 1100 and the camera at z = 100, hence 1.00km: the distance is taken from
    // the camera.
    EXPECT_EQ(icons->getArrowText("Behind")->getCaption(), "Owner1\nBehind\n50%\n1.00km");
}

TEST_F(TLIconManagerTest, ArrowsPointAtUnitsBehindTheCameraFromTheMirroredPoint)
{
    icons->setMode(TLIconManager::IM_SHOW_ALL);
    // This unit is 100 behind and 100 to the right. Dividing by its negative depth would throw the
    // point to the left edge, so it has to be mirrored through the centre before the arrow lands
    // on the right at 385.
    enemyShip("BehindRight", {100, 0, 200});
    // Straight behind there is no direction from the centre to follow, and the arrow stays in the
    // middle of the window.
    enemyShip("StraightBehind", {0, 0, 200});
    enemyShip("FarBehind", {0, 0, 100 + 3553.17f});
    frames(1);
    const Ogre::OverlayElement* right = icons->getArrow("BehindRight");
    ASSERT_NE(right, nullptr);
    EXPECT_NEAR(right->getLeft() + right->getWidth() / 2, 385.0f, 0.01f);
    EXPECT_NEAR(right->getTop() + right->getHeight() / 2, 200.0f, 0.01f);
    // The squared distance is 100 x 100 + 100 x 100 = 20000, well below the 250000 where fading
    // starts.
    EXPECT_FLOAT_EQ(right->getColour().a, 1.0f);
    const Ogre::OverlayElement* centre = icons->getArrow("StraightBehind");
    ASSERT_NE(centre, nullptr);
    EXPECT_NEAR(centre->getLeft() + centre->getWidth() / 2, 200.0f, 0.01f);
    EXPECT_NEAR(centre->getTop() + centre->getHeight() / 2, 200.0f, 0.01f);
    // √12,625,000 metres away: half faded.
    const Ogre::OverlayElement* far = icons->getArrow("FarBehind");
    ASSERT_NE(far, nullptr);
    EXPECT_NEAR(far->getColour().a, 0.5f, 0.001f);
}

TEST_F(TLIconManagerTest, ADeadUnitsIconsFadeOutOverAHundredFrames)
{
    icons->setMode(TLIconManager::IM_SHOW_ALL);
    TLShip& front = enemyShip("Front", {0, 0, -400});
    enemyShip("Side", {500, 0, 100});
    frames(1);
    ASSERT_NE(icons->getIconPanel("Front"), nullptr);
    ASSERT_NE(icons->getArrowText("Side"), nullptr);
    front.IsDead = true;
    manager->getUnit("Side")->IsDead = true;
    frames(1);
    EXPECT_EQ(icons->getIconPanel("Front"), nullptr);
    // Front's panel, Side's arrow and Side's arrow text make three. They no longer answer to the
    // unit's name, although their elements are still on the screen.
    EXPECT_EQ(icons->getFadingCount(), 3u);
    // This makes 98 frames since the deaths, with all three still there. Three more pass the
    // hundred, so the test does not depend on the exact frame in which they go.
    frames(97);
    EXPECT_EQ(icons->getFadingCount(), 3u);
    frames(3);
    EXPECT_EQ(icons->getFadingCount(), 0u);
}

TEST_F(TLIconManagerTest, ARemovedUnitsIconsGoAtTheNextUpdate)
{
    icons->setMode(TLIconManager::IM_SHOW_ALL);
    enemyShip("Front", {0, 0, -400});
    frames(1);
    // The name is copied now, because the panel may not be touched once its unit has gone.
    const std::string name = icons->getIconPanel("Front")->getName();
    manager->remove("Front");
    frames(1);
    EXPECT_EQ(icons->getIconPanel("Front"), nullptr);
    // Asking the overlay manager shows that the elements are destroyed, not just forgotten by the
    // icon manager. Unlike a dead unit's icons, these do not fade.
    EXPECT_EQ(Ogre::OverlayManager::getSingleton().hasOverlayElement(name), false);
    EXPECT_EQ(Ogre::OverlayManager::getSingleton().hasOverlayElement(name + "/Text"), false);
}

TEST_F(TLIconManagerTest, NothingIsDrawnWhileTheSettingIsAbsent)
{
    getChildObject(iconHost.config, "TLevel", true)->removeChild("IconManagerEnabled");
    // The setting is cached, so removing it from the configuration has no effect until the cached
    // value is dropped.
    TLIconManager::forgetEnabledSetting();
    icons->setMode(TLIconManager::IM_SHOW_ALL);
    enemyShip("Front", {0, 0, -400});
    frames(2);
    EXPECT_EQ(icons->getIconPanel("Front"), nullptr);
    EXPECT_FALSE(icons->isInitialised());
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().getByName("TL/GuiVisibleIcon")->isVisible());
}

// Each case takes one thing the icons need away from a fresh manager.
TEST_F(TLIconManagerTest, MissingResourcesAreLoggedEveryFrameAndDrawNothing)
{
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    // The order matters. The second case puts its panel back into the overlay, while the last
    // destroys the overlay and has nothing to restore, so it can only come at the end.
    const struct
    {
        const char* missing;
        std::function<void()> takeAway;
        std::function<void()> giveBack;
    } cases[] = {
        {"RenderWindow", [this] { uiHost.window = nullptr; }, [this] { uiHost.window = &window; }},
        {"TL/GuiVisibleIcon/Panel",
         [&overlays] {
             Ogre::Overlay* overlay = overlays.getByName("TL/GuiVisibleIcon");
             // This only detaches the panel from the overlay. The element itself lives on, which
             // is why it can be fetched by name and added again.
             overlay->remove2D(overlay->getChild("TL/GuiVisibleIcon/Panel"));
         },
         [&overlays] {
             overlays.getByName("TL/GuiVisibleIcon")
                 ->add2D(static_cast<Ogre::OverlayContainer*>(overlays.getOverlayElement("TL/GuiVisibleIcon/Panel")));
         }},
        {"TL/GuiVisibleIcon", [&overlays] { overlays.destroy("TL/GuiVisibleIcon"); }, [] {}},
    };
    enemyShip("Front", {0, 0, -400});
    for (const auto& c : cases)
    {
        // A manager that had already found its resources would not look for them in the same way,
        // so each case starts with a new one.
        icons = std::make_unique<TLIconManager>();
        icons->setMode(TLIconManager::IM_SHOW_ALL);
        c.takeAway();
        const EngineCensus before(*world.scene);
        // Started after the manager is built and the resource taken away, so it collects only what
        // the frames log: one line for each of the three.
        InfoLog log;
        frames(3);
        // Each failed attempt must also clean up after itself, or the leftovers would pile up
        // frame by frame.
        EXPECT_EQ(EngineCensus(*world.scene).newSince(before), "") << c.missing;
        ASSERT_EQ(log.lines.size(), 3u) << c.missing;
        EXPECT_NE(log.lines[0].find(std::string(" Cant ")), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.missing), std::string::npos) << log.lines[0];
        EXPECT_EQ(icons->getIconPanel("Front"), nullptr) << c.missing;
        EXPECT_FALSE(icons->isInitialised()) << c.missing;
        c.giveBack();
    }
}

TEST_F(TLIconManagerTest, TheManagerLeavesNoElementMaterialOrNodeBehind)
{
    icons->setMode(TLIconManager::IM_SHOW_ALL);
    enemyShip("Front", {0, 0, -400});
    enemyShip("Side", {500, 0, 100});
    TLShip& dying = enemyShip("Dying", {20, 0, -400});
    // Taken once the ships exist, so that whatever they add to the scene is not counted against
    // the manager.
    const EngineCensus before(*world.scene);
    frames(1);
    dying.IsDead = true;
    // The second frame turns Dying's panel into a fading icon, so the manager is destroyed while
    // it holds panels, arrows, texts and fading icons together.
    frames(1);
    ASSERT_GT(icons->getFadingCount(), 0u);
    ASSERT_NE(icons->getArrowText("Side"), nullptr);
    // Shows that the census does notice the icons. Without this, the empty difference after the
    // reset would prove little.
    EXPECT_NE(EngineCensus(*world.scene).newSince(before), "");
    icons.reset();
    EXPECT_EQ(EngineCensus(*world.scene).newSince(before), "");
    // The global pointer has to be cleared with the manager, or later users would reach a
    // destroyed object.
    EXPECT_EQ(theTLIconManager, nullptr);
}

TEST_F(TLIconManagerTest, PanelMaterialsAreFoglessClonesWhoseAlphaFollowsTheDepth)
{
    icons->setMode(TLIconManager::IM_SHOW_ALL);
    // Depth 3000, the middle of the fade from 1000 to 5000, hence the alpha of 0.5 below.
    enemyShip("Front", {0, 0, -2900});
    frames(1);
    const Ogre::OverlayElement* panel = icons->getIconPanel("Front");
    ASSERT_NE(panel, nullptr);
    Ogre::MaterialPtr material = panel->getMaterial();
    ASSERT_TRUE(material);
    // Each panel fades by its own depth, so it cannot share the template's material: writing the
    // alpha there would change the other panels too.
    EXPECT_NE(material->getName(), "TL/GuiVisibleIcon/Panel");
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    // The override makes the pass use its own fog setting, none, in place of the scene's fog.
    EXPECT_TRUE(pass->getFogOverride());
    EXPECT_EQ(pass->getFogMode(), Ogre::FOG_NONE);
    // The texture's alpha is multiplied by a manual value, alphaArg1, so a transparent part of the
    // picture stays transparent while the whole panel fades.
    const Ogre::LayerBlendModeEx& blend = pass->getTextureUnitState(0)->getAlphaBlendMode();
    EXPECT_EQ(blend.operation, Ogre::LBX_MODULATE);
    EXPECT_EQ(blend.source1, Ogre::LBS_MANUAL);
    EXPECT_EQ(blend.source2, Ogre::LBS_TEXTURE);
    EXPECT_NEAR(blend.alphaArg1, 0.5f, 1e-4f);
}
}
