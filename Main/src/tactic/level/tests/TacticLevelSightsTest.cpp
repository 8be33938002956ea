// The cockpit's sights and the overview's pointer panel drawn over the
// staged battle in a real window: each sight centred on the pixel where its
// aim point shows, in the colours of what lies under it; the panel naming a
// house of the island while Ctrl is held.

#include "StagedOverviewFixture.h"
#include "StrategicTextTables.h"
#include "TLAimIndicator.h"
#include "TLBombFall.h"
#include "TLCameraControllerManager.h"
#include "TLMapBuildings.h"
#include "TLPlayerInterface.h"
#include "TLSceneChecks.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include "OgreExt/GuiElement.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using Tint = std::function<bool(const Ogre::ColourValue&)>;

// The sample materials' tints as the window shows them, blended over sea,
// sky or a hull.
bool greenish(const Ogre::ColourValue& c) { return c.g > 0.6f && c.r < 0.35f && c.b < 0.35f; }
bool reddish(const Ogre::ColourValue& c) { return c.r > 0.6f && c.g < 0.35f && c.b < 0.35f; }
bool bluish(const Ogre::ColourValue& c) { return c.b > 0.6f && c.r < 0.35f && c.g < 0.35f; }
bool yellowish(const Ogre::ColourValue& c) { return c.r > 0.7f && c.g > 0.55f && c.b < 0.35f; }
bool whitish(const Ogre::ColourValue& c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f; }

// Pixels from the window's top-left corner.
struct PixelBox
{
    int left, top, right, bottom;
};

class TacticLevelSightsTest : public StagedOverviewFixture
{
protected:
    void SetUp() override
    {
        StagedOverviewFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        camera = game.level->getCamera();
        ASSERT_NE(nullptr, camera);
        aim = game.level->getSceneManager()->getRootSceneNode()->createChildSceneNode("SightTestAim");
        for (const char* name : {"Bomber1", "Cruiser1", "Destroyer2"})
            ASSERT_TRUE(units().getUnit(name)) << name;
    }
    void TearDown() override
    {
        if (aim != nullptr)
            aim->getCreator()->destroySceneNode(aim);
    }

    // The free-look camera keeps the place the test gives it; the overview
    // would take the sight's overlay for its pointer panel.  The pointer
    // rests on the message log, clear of the sights' pixels.
    void leaveTheOverview()
    {
        pointAt(0.15f, 0.8f);
        game.level->setDebugControlUnits(true);
        TLCameraControllerManager* cameras = game.level->getCameraControllerManager();
        ASSERT_NE(nullptr, cameras);
        cameras->activate("CCFreeLook");
        ASSERT_NE(nullptr, cameras->getActiveController());
        ASSERT_EQ("CCFreeLook", cameras->getActiveController()->getName());
    }
    // The gun's aiming node 500 short of `point`, pointing at it.
    void aimAt(const Ogre::Vector3& point, const Ogre::Vector3& from)
    {
        const Ogre::Vector3 along = (point - from).normalisedCopy();
        aim->setPosition(point - along * 500.0f);
        aim->setOrientation(Ogre::Vector3::UNIT_X.getRotationTo(along));
        aim->_update(true, false);
    }
    Ogre::Vector2 pixelOf(const Ogre::Vector3& point) const
    {
        const Ogre::Vector2 place = player_hands::screenPlace(*camera, point);
        return Ogre::Vector2(place.x * float(game.window().getWidth()), place.y * float(game.window().getHeight()));
    }
    static PixelBox around(const Ogre::Vector2& centre, int half)
    {
        const int x = int(centre.x);
        const int y = int(centre.y);
        return PixelBox{x - half, y - half, x + half, y + half};
    }
    Ogre::ColourValue pixel(const Frame& frame, int x, int y) const
    {
        return frame.atScreen((float(x) + 0.5f) / float(game.window().getWidth()),
                              (float(y) + 0.5f) / float(game.window().getHeight()));
    }
    int count(const Frame& frame, const PixelBox& box, const Tint& tint) const
    {
        int found = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                found += tint(pixel(frame, x, y)) ? 1 : 0;
        return found;
    }
    // Rows of the box with a pixel of the tint, from the first to the last.
    int rowsSpanned(const Frame& frame, const PixelBox& box, const Tint& tint) const
    {
        int first = -1;
        int last = -1;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                if (tint(pixel(frame, x, y)))
                {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
        return first < 0 ? 0 : last - first + 1;
    }
    // Pixels of the tint inside the element's box as it was drawn.
    int inElement(const Frame& frame, const char* name, const Tint& tint) const
    {
        Ogre::OverlayElement& box = element(name);
        const float width = float(game.window().getWidth());
        const float height = float(game.window().getHeight());
        return count(frame,
                     PixelBox{int(box._getDerivedLeft() * width), int(box._getDerivedTop() * height),
                              int((box._getDerivedLeft() + box._getWidth()) * width),
                              int((box._getDerivedTop() + box._getHeight()) * height)},
                     tint);
    }
    static std::string caption(const char* name)
    {
        return utf16ToUtf8(OgreExt::GuiElement::from(&element(name))->getCaptionW());
    }
    static bool overlayShown(const char* name)
    {
        return Ogre::OverlayManager::getSingleton().getByName(name)->isVisible();
    }
    std::string text(const char* key) const { return utf16ToUtf8(game.level->getTacticalText(key)); }
    // One of the units SetUp found.
    TLUnit& unit(const char* name) const { return *units().getUnit(name); }

    // The debug aid's launchers in the battle.
    std::vector<TLUnit*> launchers() const
    {
        std::vector<TLUnit*> found;
        for (const auto& entry : units().getUnits())
            if (entry.second && entry.second->TemplateName == "V2_I")
                found.push_back(entry.second.get());
        return found;
    }

    Ogre::Camera* camera = nullptr;
    Ogre::SceneNode* aim = nullptr;
};
}

// The player's bomber steers from far off; the gun sight's aim point lies on
// a ship of his, on an enemy's, or on a house of the island, each seen from
// about 700 away.
TEST_F(TacticLevelSightsTest, theGunSightStandsOnItsAimPointInTheColoursOfWhatLiesUnderIt)
{
    leaveTheOverview();
    TLUnit& own = unit("Bomber1");
    const std::int32_t me = game.level->getMyPlayerNum();
    unit("Destroyer2").setVisibleForPlayer(me, true);
    const TLStaticObject* house = game.level->getStaticObjectManager()->getObject("sample_isle_house_1");
    ASSERT_NE(nullptr, house);
    TLGunAimIndicator gun(camera);
    gun.setUnit(&own);
    gun.AimingNode = aim;

    struct Case
    {
        const char* what;
        const char* unit; // null: the house
        int mode;
        const char* material;
        Tint sight;
        bool tinted; // the ring drawn in `sight`; otherwise no pixel of it
        Tint label;
    };
    const Tint neither = [](const Ogre::ColourValue& c) { return greenish(c) || reddish(c); };
    for (const Case& c :
         {Case{"friend", "Cruiser1", TLAimIndicator::FULL, "TL/AimMatGreen", greenish, true, greenish},
          Case{"foe", "Destroyer2", TLAimIndicator::FULL, "TL/AimMatRed", reddish, true, reddish},
          Case{"friend, information only", "Cruiser1", TLAimIndicator::INFORMATION_ONLY, "TL/AimMatNo", neither,
               false, greenish},
          Case{"house", nullptr, TLAimIndicator::FULL, "TL/AimMat", whitish, true, bluish}})
    {
        SCOPED_TRACE(c.what);
        const TLUnit* target = c.unit != nullptr ? &unit(c.unit) : nullptr;
        const Ogre::Vector3 point =
            target != nullptr ? target->getPosition() : house->getPosition() + Ogre::Vector3(0, 5, 0);
        look(*camera, point + Ogre::Vector3(0, 250, -650), point);
        aimAt(point, camera->getDerivedPosition());
        gun.SightMode = c.mode;
        gun.update();
        ASSERT_TRUE(game.frame());
        const Frame frame(game.window());
        keepPicture("QM_PICTURE_DIR", std::string("gun_sight_") + (c.unit != nullptr ? c.unit : "house") +
                                          std::to_string(c.mode));

        ASSERT_TRUE(overlayShown("TL/Debug/Aim"));
        EXPECT_EQ(target, gun.getAimedUnit());
        EXPECT_EQ(c.material, element("TL/Debug/AimPanel").getMaterialName());
        const Ogre::Vector2 at = pixelOf(point);
        EXPECT_NEAR(at.x - 16.0f, element("TL/Debug/AimPanel").getLeft(), 0.5f) << "pixels of the window";
        EXPECT_NEAR(at.y - 16.0f, element("TL/Debug/AimPanel").getTop(), 0.5f);
        // The ring is drawn around the aim point and nowhere beside it.
        const int ring = count(frame, around(at, 16), c.sight);
        if (c.tinted)
            EXPECT_GT(ring, 40) << "the ring in its colour";
        else
            EXPECT_EQ(0, ring) << "a neutral ring";
        EXPECT_EQ(0, count(frame, around(at + Ogre::Vector2(-80.0f, 0.0f), 16), c.sight)) << "beside the sight";
        EXPECT_GT(inElement(frame, "TL/Debug/AimPanelTargetName", c.label), 10)
            << caption("TL/Debug/AimPanelTargetName");
        EXPECT_GT(inElement(frame, "TL/Debug/AimPanelTargetHealth", c.label), 5);

        const std::string name = caption("TL/Debug/AimPanelTargetName");
        const std::string health = caption("TL/Debug/AimPanelTargetHealth");
        if (target != nullptr)
        {
            std::wstring visible;
            target->getVisibleName(visible, true);
            const int distance = int(point.distance(own.getPosition()));
            EXPECT_EQ(utf16ToUtf8(wideToUtf16(visible)) + ". " + text("IDS_DISTANCE") + std::to_string(distance), name);
            EXPECT_EQ(text("IDS_HEALTH") + " " + std::to_string(int(target->getHealthFraction() * 100.0f)) + "%",
                      health);
        }
        else
        {
            const int distance = int(camera->getDerivedPosition().distance(house->getPosition()));
            EXPECT_EQ(text("IDS_HOUSE") + ". " + text("IDS_DISTANCE") + std::to_string(distance), name);
            EXPECT_EQ(text("IDS_HEALTH") + " 100%", health);
        }
    }

    // Turned about, the aim point lies behind the camera: nothing is drawn
    // and the ship last aimed at is kept.
    TLUnit& cruiser = unit("Cruiser1");
    look(*camera, cruiser.getPosition() + Ogre::Vector3(0, 250, -650), cruiser.getPosition());
    aimAt(cruiser.getPosition(), camera->getDerivedPosition());
    gun.SightMode = TLAimIndicator::FULL;
    gun.update();
    ASSERT_EQ(&cruiser, gun.getAimedUnit());
    const Ogre::Vector2 was = pixelOf(cruiser.getPosition());
    const Ogre::Vector3 eye = camera->getDerivedPosition();
    aimAt(eye + (eye - cruiser.getPosition()), cruiser.getPosition());
    gun.update();
    ASSERT_TRUE(game.frame());
    const Frame behind(game.window());
    EXPECT_FALSE(overlayShown("TL/Debug/Aim"));
    EXPECT_EQ(&cruiser, gun.getAimedUnit());
    EXPECT_EQ(0, count(behind, around(was, 24), greenish));
}

// The bomber's bombs would land on the player's own cruiser: it is named in
// red, and the diamond is short seen level and tall seen from straight
// above.
TEST_F(TacticLevelSightsTest, theBombSightMarksWhereTheBombsFallTallerTheSteeperTheView)
{
    leaveTheOverview();
    TLUnit& bomber = unit("Bomber1");
    TLBombAimIndicator bombs(camera);
    bombs.setUnit(&bomber);
    bombs.AimingNode = bomber.getSceneNode();
    const Ogre::Vector3 impact = calcBombImpactPoint(&bomber, false);
    ASSERT_LT(std::abs(impact.y), 50.0f) << impact;
    TLUnit& cruiser = unit("Cruiser1");
    cruiser.setPosition(impact);
    ASSERT_TRUE(game.frame());

    struct Case
    {
        const char* view;
        Ogre::Vector3 eye;
        float height;
    };
    for (const Case& c : {Case{"straight down", impact + Ogre::Vector3(0, 600, 0.01f), 64.0f},
                          Case{"from 45 degrees", impact + Ogre::Vector3(0, 400, 400), 48.0f},
                          Case{"level", impact + Ogre::Vector3(0, 3, 600), 16.0f}})
    {
        SCOPED_TRACE(c.view);
        look(*camera, c.eye, impact);
        bombs.update();
        ASSERT_TRUE(game.frame());
        const Frame frame(game.window());
        keepPicture("QM_PICTURE_DIR", std::string("bomb_sight_") + std::to_string(int(c.height)));

        ASSERT_TRUE(overlayShown("TL/Debug/BombAim"));
        EXPECT_EQ(&cruiser, bombs.getAimedUnit());
        Ogre::OverlayElement& panel = element("TL/Debug/BombAimPanel");
        EXPECT_NEAR(c.height, panel.getHeight(), 0.5f);
        const Ogre::Vector2 at = pixelOf(impact);
        EXPECT_NEAR(at.x - 16.0f, panel.getLeft(), 0.5f);
        EXPECT_NEAR(at.y - c.height * 0.5f, panel.getTop(), 0.5f);
        // The diamond fills 28 of its picture's 32 rows.
        const PixelBox column{int(at.x) - 2, int(at.y) - 40, int(at.x) + 2, int(at.y) + 40};
        EXPECT_NEAR(c.height * 28.0f / 32.0f, float(rowsSpanned(frame, column, yellowish)), 3.0f);
        EXPECT_GT(inElement(frame, "TL/Debug/BombAimPanelTargetName", reddish), 10)
            << "a friend under the bombs is in their way: " << caption("TL/Debug/BombAimPanelTargetName");
        EXPECT_EQ(0, inElement(frame, "TL/Debug/BombAimPanelTargetName", greenish));
    }
}

// Over a house of the island the pointer names it only while Ctrl is held,
// in blue, with its kind's name from the campaign's text table, health and
// distance; the debug controls name it always and let a launcher be put on it.
TEST_F(TacticLevelSightsTest, ctrlOverAHouseNamesItsKindHealthAndDistanceInBlueAndTheDebugAidPutsALauncherOnIt)
{
    const StrategicTextTables campaignTexts;
    const TLStaticObject* house = game.level->getStaticObjectManager()->getObject("sample_isle_house_1");
    ASSERT_NE(nullptr, house);
    ASSERT_EQ("House", game.level->getBuildingKind("sample_isle_house_1"));
    lookDownOn(*camera, house->getPosition(), 400.0f);
    ASSERT_TRUE(game.frame());
    const Ogre::Vector2 place = player_hands::screenPlace(*camera, house->getPosition());
    pointAt(place.x, place.y);
    ASSERT_TRUE(frames(2));
    EXPECT_FALSE(overlayShown("TL/Debug/Aim")) << "no unit under the pointer, no Ctrl";

    key(SDL_SCANCODE_LCTRL, true);
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(overlayShown("TL/Debug/Aim"));
    const int distance = int(camera->getDerivedPosition().distance(house->getPosition()));
    EXPECT_EQ("Barracks.100%." + text("IDS_DISTANCE") +
                  std::to_string(distance),
              caption("TL/Debug/AimPanelTargetName"));
    const Frame frame(game.window());
    keepPicture("QM_PICTURE_DIR", "cursor_panel_house");
    EXPECT_GT(inElement(frame, "TL/Debug/AimPanelTargetName", bluish), 10);

    key(SDL_SCANCODE_LCTRL, false);
    ASSERT_TRUE(game.frame());
    EXPECT_FALSE(overlayShown("TL/Debug/Aim")) << "Ctrl let go";

    // Under the debug controls the house is named without Ctrl, and Numpad
    // Enter with D puts one launcher of the first player on it.
    game.level->setDebugControlUnits(true);
    ASSERT_TRUE(game.frame());
    EXPECT_TRUE(overlayShown("TL/Debug/Aim"));
    // The tester also reads which of the base's records the house stands
    // for, between blanks; an unbound house has none to name.
    TLBuilding* building = game.level->getMapBuildings()->findBuilding("sample_isle_house_1");
    ASSERT_NE(nullptr, building);
    const std::string tail = ".100%." + text("IDS_DISTANCE") + std::to_string(distance);
    EXPECT_EQ("Barracks  " + tail, caption("TL/Debug/AimPanelTargetName"));
    building->setRecord(makeObjectAttribute("House_1"));
    ASSERT_TRUE(game.frame());
    EXPECT_EQ("Barracks House_1 " + tail, caption("TL/Debug/AimPanelTargetName"));
    building->setRecord(ObjectAttributeRef());
    key(SDL_SCANCODE_KP_ENTER, true);
    EXPECT_EQ(0u, launchers().size()) << "Numpad Enter alone";
    key(SDL_SCANCODE_D, true);
    key(SDL_SCANCODE_D, false);
    key(SDL_SCANCODE_KP_ENTER, false);
    const std::vector<TLUnit*> placed = launchers();
    ASSERT_EQ(1u, placed.size()) << "one frame with both keys held";
    EXPECT_EQ(0, placed.front()->getPlayerId());
    EXPECT_FALSE(placed.front()->isDead());
    EXPECT_FLOAT_EQ(150.0f, placed.front()->getMaxHealth()) << "the launcher's class values";
    EXPECT_LT(placed.front()->getPosition().distance(house->getPosition()), 0.01f);
}
