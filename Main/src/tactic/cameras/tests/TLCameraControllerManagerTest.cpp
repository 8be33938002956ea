/*
 * Checks how the camera controller manager registers, switches, runs, saves and loads its
 * controllers. The controllers here write each call they get into one shared journal, so the order
 * of calls across two controllers can be compared as a list. Tests activate by name, then look at
 * the journal, the log lines and the active controller. Time comes from a settable tick value
 * instead of the real clock, and the manager owns the controllers, so the fixture's pointers hold
 * just as long as that manager keeps them.
 */
#include "CameraTestSupport.h"
#include "QMCC.h"
#include "TLFreeLookCameraController.h"
#include "TreeValues.h"

#include "OgreExt/Clock.h"
#include "OgreExt/GuiSystem.h"

#include <OgreOverlay.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class TLCameraControllerManagerTest : public ::testing::Test
{
protected:
    TLCameraControllerManagerTest()
    {
        // The source captures the fixture and reads its tick value, so it must be taken out again
        // before the fixture goes.
        OgreExt::Clock::setSource([this] { return now; });
        first = add("CCFirst");
        second = add("CCSecond");
    }
    // An empty function takes the fixture's source away, so a later test cannot call into a
    // destroyed object.
    ~TLCameraControllerManagerTest() override { OgreExt::Clock::setSource({}); }

    JournalCameraController* add(const std::string& name, int* destroyed = nullptr)
    {
        auto* controller = new JournalCameraController(name, journal, world.camera, destroyed);
        // The manager's reference takes ownership of the controller; the returned pointer is a
        // borrowed one. The optional counter shows when the controller is destroyed.
        world.manager->registerController(SharedRef<TLCameraController>(controller));
        return controller;
    }
    TLCameraControllerManager& manager() { return *world.manager; }

    CameraTestScene world;
    std::vector<std::string> journal;
    std::uint32_t now = 5000;
    // Both become stale when the manager is replaced or releases its controllers, and must then be
    // set again before use.
    JournalCameraController* first = nullptr;
    JournalCameraController* second = nullptr;
};

using Journal = std::vector<std::string>;
}

TEST_F(TLCameraControllerManagerTest, activationAsksTellsAndKeepsOrRefuses)
{
    struct Case
    {
        const char* label;
        const char* name;
        bool secondAgrees;
        Journal calls;
        const char* activeAfter;
        // Null means that the activation must log nothing at all.
        const char* logged;
    };
    // The new controller is asked before the old one is told to go, so a refusal leaves the old
    // one running without a break. Activating the active one again asks nobody and just logs, and
    // an unknown name does nothing, not even log.
    const Case cases[] = {
        {"the active one again", "CCFirst", true, {}, "CCFirst",
         "TLCameraControllerManager::activate: Activation prevented: camera controller CCFirst is already active."},
        {"a refusing one", "CCSecond", false, {"CCSecond.ask"}, "CCFirst",
         "WARNING: In function TLCameraControllerManager::activate: Failed to activate camera controller 'CCSecond' - "
         "TLCameraController::_preActivate returned false."},
        {"an unknown name", "CCNobody", true, {}, "CCFirst", nullptr},
        {"another one", "CCSecond", true, {"CCSecond.ask", "CCFirst.off", "CCSecond.on"}, "CCSecond", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // An earlier case may have left either controller active. Without this, activating CCFirst
        // when it is active already would be turned down and logged. The journal and log are
        // cleared after this preparation so that its calls do not count.
        manager().deactivateActive();
        manager().activate("CCFirst");
        journal.clear();
        world.log.lines.clear();
        second->agrees = c.secondAgrees;
        manager().activate(c.name);
        // Compares the whole list, so an extra call or a changed order fails as well as a missing
        // one.
        EXPECT_EQ(c.calls, journal);
        EXPECT_EQ(c.activeAfter, manager().getActiveController()->getName());
        EXPECT_EQ(c.logged != nullptr ? Journal{c.logged} : Journal{}, world.log.lines);
    }
}

TEST_F(TLCameraControllerManagerTest, registeringANameAgainReplacesReleasesAndLogsAgain)
{
    int destroyed = 0;
    add("CCSpare", &destroyed);
    auto* replacement = add("CCSpare");
    // The manager held the last reference to the first CCSpare, so replacing it under the same
    // name destroys it at once.
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(replacement, manager().getController("CCSpare").get());
    EXPECT_EQ(2, world.log.countContaining("TLCameraControllerManager::registerController: Camera controller 'CCSpare' registered."));
    // Names are told apart by case.
    EXPECT_TRUE(manager().getController("ccspare").isNull());
    // A null controller is ignored and leaves the registered ones as they were.
    manager().registerController(SharedRef<TLCameraController>());
    EXPECT_EQ(replacement, manager().getController("CCSpare").get());
}

TEST_F(TLCameraControllerManagerTest, theActivationScriptHearsEveryActivationAndItsErrorIsOnlyLogged)
{
    // An empty answer from run means that the script had no error. The first function gathers the
    // names it hears, and the second fails on purpose with a text that can be found in the log.
    ASSERT_EQ("", world.run("heard = '' function on_camera (name) heard = heard .. name .. ';' end "
                            "function broken (name) error ('no view for ' .. name) end"));
    // Done before a script is set, so it must not be heard.
    manager().activate("CCFirst");
    manager().ScriptOnActivate = "on_camera";
    manager().activate("CCSecond");
    // Neither this repeat nor the refused CCFirst below reaches the script, which leaves
    // "CCSecond;" as all that was heard.
    manager().activate("CCSecond");
    second->agrees = true;
    first->agrees = false;
    manager().activate("CCFirst");
    EXPECT_EQ("CCSecond;", world.global("heard"));

    manager().ScriptOnActivate = "broken";
    world.log.lines.clear();
    // CCFirst still refuses here, so the failing script does not run; it runs once, after the next
    // call, and hence there is one error line.
    manager().activate("CCFirst");
    first->agrees = true;
    manager().activate("CCFirst");
    // The script runs for an activation that already stands, so its error does not undo the
    // switch.
    EXPECT_EQ("CCFirst", manager().getActiveController()->getName());
    const std::string reported = "ERROR: In function TLCameraControllerManager::activate: The activation script "
                                 "'broken' of camera controller 'CCFirst' failed: ";
    ASSERT_EQ(1, world.log.countContaining(reported));
    for (const std::string& line : world.log.lines)
    {
        if (line.find(reported) != std::string::npos)
        {
            // The script's own error text must follow on the same log line as the controller's and
            // script's names.
            EXPECT_NE(std::string::npos, line.find("no view for CCFirst")) << line;
        }
    }
}

TEST_F(TLCameraControllerManagerTest, notificationsStampTheTickClockBothWays)
{
    EXPECT_EQ(0u, first->ActivationTime);
    now = 7000;
    manager().activate("CCFirst");
    now = 9000;
    manager().activate("CCSecond");
    // Being switched off stamps the time too: the 7000 of its activation is overwritten by the
    // 9000 at which CCSecond took over. The field thus holds the last change in either direction.
    EXPECT_EQ(9000u, first->ActivationTime);
    EXPECT_EQ(9000u, second->ActivationTime);
    now = 9500;
    manager().deactivateActive();
    EXPECT_EQ(9500u, second->ActivationTime);
    EXPECT_EQ(nullptr, manager().getActiveController());
    EXPECT_EQ((Journal{"CCFirst.ask", "CCFirst.on", "CCSecond.ask", "CCFirst.off", "CCSecond.on", "CCSecond.off"}),
              journal);
}

TEST_F(TLCameraControllerManagerTest, theActiveNameAnswersNoneWithoutAnActiveControllerOrManager)
{
    EXPECT_EQ("none", TLCameraControllerManager::activeControllerName());
    manager().activate("CCSecond");
    EXPECT_EQ("CCSecond", TLCameraControllerManager::activeControllerName());
    int destroyed = 0;
    add("CCGone", &destroyed);
    // Releasing the registered controllers destroys CCGone, since nothing else holds a reference
    // to it.
    manager().unregisterAll();
    EXPECT_EQ(1, destroyed);
    // Destroying the manager clears the global pointer, and the static name query must still
    // answer without it.
    world.manager.reset();
    EXPECT_EQ(nullptr, theTLCameraControllerManager);
    EXPECT_EQ("none", TLCameraControllerManager::activeControllerName());
}

TEST_F(TLCameraControllerManagerTest, theActiveControllerGetsFramesOfFixedLengthAndTakesTheListenerAlong)
{
    // A frame of 0.1 seconds, five times the 0.02 that the controller is given whatever the real
    // length.
    const Ogre::FrameEvent slow{0.1f, 0.1f};
    // Without an active controller the listener stays where it is.
    manager().processFrameEvent(slow);
    EXPECT_TRUE(world.host.listenerMoves.empty());

    manager().activate("CCFirst");
    world.placeCamera(Ogre::Vector3(10, 300, -20));
    world.node->lookAt(Ogre::Vector3(10, 0, -520), Ogre::Node::TS_WORLD, Ogre::Vector3::NEGATIVE_UNIT_Z);
    manager().processFrameEvent(slow);
    ASSERT_EQ(1u, first->frames.size());
    EXPECT_FLOAT_EQ(0.02f, first->frames[0].timeSinceLastEvent);
    EXPECT_FLOAT_EQ(0.02f, first->frames[0].timeSinceLastFrame);
    EXPECT_TRUE(second->frames.empty());
    // The listener moves once for each frame handled, to the camera's place and with its
    // directions.
    ASSERT_EQ(1u, world.host.listenerMoves.size());
    const CameraTestHost::Listener& heard = world.host.listenerMoves[0];
    EXPECT_TRUE(heard.position.positionEquals(Ogre::Vector3(10, 300, -20), 1e-3f)) << heard.position;
    EXPECT_TRUE(heard.front.positionEquals(world.camera->getDerivedDirection(), 1e-5f)) << heard.front;
    EXPECT_TRUE(heard.up.positionEquals(world.camera->getDerivedUp(), 1e-5f)) << heard.up;
    // The camera looks 300 down over 500 ahead, so the y of its direction is -300 / 583.1, about
    // -0.51. This proves that the comparisons above were made with a tilted view, not a level one.
    EXPECT_LT(heard.front.y, -0.5f);

    // A modal overlay holds the input: nothing moves in a battle, the main
    // menu's background battle goes on.
    Ogre::Overlay* dialog = Ogre::OverlayManager::getSingleton().create("CameraTestDialog");
    OgreExt::GuiSystem::getSingleton().showModal(dialog);
    ASSERT_NE(nullptr, OgreExt::GuiSystem::getSingleton().getCurrentKeeper());
    manager().processFrameEvent(slow);
    // Both counts stay as they were, so the held frame reached neither the controller nor the
    // listener.
    EXPECT_EQ(1u, first->frames.size());
    EXPECT_EQ(1u, world.host.listenerMoves.size());
    world.host.mainMenu = true;
    manager().processFrameEvent(slow);
    EXPECT_EQ(2u, first->frames.size());
    EXPECT_EQ(2u, world.host.listenerMoves.size());
}

TEST_F(TLCameraControllerManagerTest, saveLoadSaveGivesEqualSections)
{
    manager().ScriptOnActivate = "on_camera";
    manager().activate("CCSecond");
    second->ControlRadius = 75.0f;
    second->ScriptForOnePoint = "one = 1";
    second->ScriptForAllPoint = "all = 1";
    second->addControlPoint(Ogre::Vector3(1, 2, 3));
    second->addControlPoint(Ogre::Vector3(-4, 5.5f, 6));
    const ObjectAttributeRef saved = makeObjectAttribute("CCM");
    ASSERT_TRUE(manager().saveAll(saved));
    // The section goes through its text form, so the numbers must survive writing and parsing too.
    const std::string savedText = QMCC::saveTreeToText(AttributeRef(saved));

    // A new battle's controllers, as activation makes them.
    journal.clear();
    world.manager = std::make_unique<TLCameraControllerManager>();
    // The former pointers belonged to the manager just replaced.
    first = add("CCFirst");
    second = add("CCSecond");
    ASSERT_TRUE(manager().loadAll(ObjectAttributeRef(QMCC::parseText(savedText))));
    // The active controller is restored without being asked or told, so the journal holds the
    // loads alone.
    EXPECT_EQ((Journal{"CCFirst.load", "CCSecond.load"}), journal);
    EXPECT_EQ(second, manager().getActiveController());
    EXPECT_EQ((std::vector<Ogre::Vector3>{Ogre::Vector3(1, 2, 3), Ogre::Vector3(-4, 5.5f, 6)}),
              second->getControlPoints());
    const ObjectAttributeRef again = makeObjectAttribute("CCM");
    ASSERT_TRUE(manager().saveAll(again));
    const std::string againText = QMCC::saveTreeToText(AttributeRef(again));
    // The tick value stands still between both saves; a controller's activation is saved as an
    // age, which a moved clock would change.
    EXPECT_EQ(savedText, againText);
    // Guards against two texts that are equal because both lack the values. The number parts are
    // left open at the end, as more digits may follow.
    for (const char* part : {"\"ActiveController\" value=\"CCSecond\"", "\"ScriptOnActivate\" value=\"on_camera\"",
                             "\"ControlRadius\" value=\"75", "one = 1", "all = 1", "\"5.5"})
        EXPECT_NE(std::string::npos, againText.find(part)) << part << " in " << againText;
}

TEST_F(TLCameraControllerManagerTest, loadingMakesTheSavedControllerActiveWithoutAskingAndSkipsStrangers)
{
    auto* freeLook = new TLFreeLookCameraController(nullptr, world.camera);
    manager().registerController(SharedRef<TLCameraController>(freeLook));
    const ObjectAttributeRef saved = makeObjectAttribute("CCM");
    const ObjectAttributeRef controllers = getChildObject(saved, "Controllers", true);
    // A saved section whose name is not registered is passed over and creates no controller.
    getChildObject(controllers, "CCStranger", true);
    getChildObject(controllers, "CCFirst", true);
    // CCFreeLook has no section of its own under Controllers and becomes active all the same.
    writeChildValue<StringAttribute>(saved, "ActiveController", "CCFreeLook");
    // Debug controls are off: asked, the free-look camera would refuse.
    ASSERT_TRUE(manager().loadAll(saved));
    EXPECT_EQ(freeLook, manager().getActiveController());
    EXPECT_TRUE(manager().getController("CCStranger").isNull());
    // CCSecond has no saved section, so its load is not called.
    EXPECT_EQ(Journal{"CCFirst.load"}, journal);
    EXPECT_EQ(0, world.log.countContaining("Failed to activate"));

    // An unregistered active name leaves none active; a null section loads nothing.
    writeChildValue<StringAttribute>(saved, "ActiveController", "CCStranger");
    ASSERT_TRUE(manager().loadAll(saved));
    EXPECT_EQ(nullptr, manager().getActiveController());
    EXPECT_TRUE(manager().loadAll(ObjectAttributeRef()));
}

TEST_F(TLCameraControllerManagerTest, theFirstFailingControllerEndsSaveAndLoad)
{
    struct Case
    {
        const char* label;
        bool saving;
        Journal calls;
    };
    const Case cases[] = {
        {"save", true, {"CCFirst.save"}},
        {"load", false, {"CCFirst.load"}},
    };
    const ObjectAttributeRef section = makeObjectAttribute("CCM");
    // Saved while both controllers still succeed, so that the load case has a proper section to
    // start from.
    ASSERT_TRUE(manager().saveAll(section));
    first->saves = false;
    first->loads = false;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        journal.clear();
        const ObjectAttributeRef node = makeObjectAttribute("CCM");
        EXPECT_FALSE(c.saving ? manager().saveAll(node) : manager().loadAll(section));
        // The journal ends with CCFirst: once it fails, CCSecond is not called any more.
        EXPECT_EQ(c.calls, journal);
    }
}
