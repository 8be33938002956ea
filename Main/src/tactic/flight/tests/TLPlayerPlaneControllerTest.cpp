/*
 * Checks how the player's controller takes an aircraft over, acts for it and gives it up. Aircraft
 * are attached through setController, directly or by the fixture's helper, and released with
 * setController(nullptr) or by their death. The tests then compare three places that must agree:
 * the aircraft's own flags, model and orders, the controller's list and current unit, and what the
 * test host recorded as hints, commands, messages and sounds. TorpedoWarningState and Difficulty
 * are static, so they are shared by all controllers and carry over from one attach or release
 * request to the next.
 */
#include "AICFlyPitchTo.h"
#include "AICFlyRollTo.h"
#include "AICStallFall.h"
#include "AIOExecuteCommands.h"
#include "AIOrdersQueue.h"
#include "OgreExt/KeyCode.h"
#include "PlayerPlaneTestSupport.h"
#include "TLUnitManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Cmd = TLPlayerPlaneCommand;

class TLPlayerPlaneControllerTest : public PlayerPlaneFixture
{
protected:
    // A shipped torpedo bomber flying level over the sea at `height`.
    TLAirUnit& torpedoBomber(float height)
    {
        TLAirUnit& plane = sample("Kate", "SampleTorpedoBomber", Ogre::Vector3(0, height, 0));
        // The scene node is placed at the height as well as the sample, and the spin is zeroed
        // after the pilot has taken over. The torpedo tests depend on the resulting state: at 300
        // the drop readiness must be DR_TOO_HIGH_FOR_TORPEDO.
        plane.getSceneNode()->setPosition(0.0f, height, 0.0f);
        plane.setController(pilot);
        plane.getPlaneData()->rigidBody.angularVelocity = Ogre::Vector3::ZERO;
        return plane;
    }
    std::int32_t torpedoes(TLUnit& plane) { return plane.getAmmo()->getAmmoCount(std::string()); }
};

// An order that the player's hand-over must either keep or drop.
class CheckedOrder : public AIOrder
{
public:
    // The answer is fixed at construction, so a queue can hold one order that wants to stay and
    // one that wants to go, both under the same name.
    explicit CheckedOrder(int answer) : mAnswer(answer) {}
    // The chosen answer is given to EVENT_CHECK alone. Other events get ANSWER_GO_ON, so an order
    // built with ANSWER_DROP can disappear only because somebody asked it to check itself.
    int onEvent(int event) override { return event == EVENT_CHECK ? mAnswer : ANSWER_GO_ON; }
    const std::string& getName() const override
    {
        // The name is returned by reference, so it lives in a static and stays valid after the
        // order itself is gone.
        static const std::string name = "Checked";
        return name;
    }

private:
    int mAnswer;
};
}

TEST_F(TLPlayerPlaneControllerTest, attachingHandsTheAircraftToThePilotOnTheArcadeModel)
{
    TLAirUnit& plane = flown("Zeke");
    EXPECT_EQ(models.getModel("DMPlaneArcade").get(), plane.getDynamicModel());
    // Flown by the player and selectable exclude each other: attaching sets the first flag and
    // clears the second, and detaching reverses both.
    EXPECT_NE(0u, plane.Flags & TLUnit::UF_PLAYER_FLOWN);
    EXPECT_EQ(0u, plane.Flags & TLUnit::UF_SELECTABLE);
    EXPECT_EQ(&plane, pilot->getCurrentUnit());
    EXPECT_EQ((std::vector<TLUnit*>{&plane}), pilot->getPlanesVector());
    ASSERT_FALSE(pilotHost.announced.empty());
    EXPECT_EQ(std::make_pair(0, static_cast<TLUnit*>(&plane)), pilotHost.announced.back());
    // The whole list is compared, so a second switch-on of the hints during the same attach would
    // fail here too.
    EXPECT_EQ(std::vector<bool>{true}, pilotHost.hints);
    EXPECT_FALSE(plane.getPlaneData()->isFired);

    // Attaching again keeps one entry.
    pilot->_notifyAdd(&plane);
    // The add notification has to tolerate a unit already listed. A duplicate would make setNext
    // stop twice at the same aircraft.
    EXPECT_EQ(1u, pilot->getPlanesVector().size());
}

TEST_F(TLPlayerPlaneControllerTest, anAircraftWithoutModelGetsOneAndLosesItWhenLeft)
{
    TLAirUnit& plane = sample("Zeke", "SampleFighter", Ogre::Vector3(0, 1000, 0));
    // The model must be cleared before the pilot is attached, because the attach is what notices
    // that it is missing and supplies one.
    plane.DynamicModel = nullptr;
    plane.setController(pilot);
    // RemoveDM remembers that the model came from the controller. The detach then takes the model
    // away and resets the mark, so that it does not carry over to the next aircraft.
    EXPECT_TRUE(pilot->RemoveDM);
    EXPECT_EQ(models.getModel("DMPlaneArcade").get(), plane.getDynamicModel());
    plane.setController(nullptr);
    EXPECT_EQ(nullptr, plane.getDynamicModel());
    EXPECT_FALSE(pilot->RemoveDM);
    EXPECT_EQ(0u, plane.Flags & TLUnit::UF_PLAYER_FLOWN);
    EXPECT_NE(0u, plane.Flags & TLUnit::UF_SELECTABLE);
}

TEST_F(TLPlayerPlaneControllerTest, aMissingOverlayIsLoggedOnceAndTheAttachGoesOn)
{
    // Set before the aircraft is taken, since the overlays are looked up during the attach.
    pilotHost.missingOverlays = {"TL/Debug/General"};
    TLAirUnit& plane = flown("Zeke");
    EXPECT_EQ(1, log.countContaining("TL/Debug/General :This GUI element missing"));
    // The ones after it are not tried.
    EXPECT_EQ(2u, pilotHost.overlayCalls.size());
    EXPECT_EQ(&plane, pilot->getCurrentUnit());
    EXPECT_EQ(models.getModel("DMPlaneArcade").get(), plane.getDynamicModel());
}

TEST_F(TLPlayerPlaneControllerTest, theDifficultyDecidesTheHintsOnceARun)
{
    // With a profile present its difficulty is read, and at 2 the attach switches no hints on. The
    // value is kept in the static Difficulty.
    pilotHost.hasProfile = true;
    pilotHost.difficulty = 2;
    TLAirUnit& plane = flown("Zeke");
    EXPECT_TRUE(pilotHost.hints.empty());
    EXPECT_EQ(2, TLPlayerPlaneController::Difficulty);
    plane.setController(nullptr);
    // The profile now says 0, but the stored 2 still decides, so the second attach adds nothing to
    // the list. The single false comes from the detach between the two.
    pilotHost.difficulty = 0;
    plane.setController(pilot);
    EXPECT_EQ(std::vector<bool>{false}, pilotHost.hints) << "only the detach's switch-off";
}

TEST_F(TLPlayerPlaneControllerTest, aSlowAircraftLeftByThePlayerIsRecoveredAndAFastOneKeepsItsOrders)
{
    struct Case
    {
        float speedOverMinimum;
        std::vector<std::string> orders;
    };
    // At 10 below the minimum speed both queued orders give way to one recovery order. At 10 above
    // it the queue is merely checked: the order answering ANSWER_DROP goes and the one answering
    // ANSWER_GO_ON stays, which leaves one entry in either case.
    const Case cases[] = {
        {-10.0f, {"AIOExecuteCommands"}},
        {+10.0f, {"Checked"}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // The counter gives the aircraft different names, Zeke0 and Zeke1, as both exist within
        // one test.
        TLAirUnit& plane = flown("Zeke" + std::to_string(n++));
        TLPlaneUnitData& data = *plane.getPlaneData();
        AIOrdersQueue& orders = *plane.getOrdersQueue();
        // Whatever the queue held after the attach is removed first, so the size checked after the
        // hand-over counts just the two orders added here.
        orders.clear(false);
        orders.addOrder(new CheckedOrder(AIOrder::ANSWER_GO_ON), false);
        orders.addOrder(new CheckedOrder(AIOrder::ANSWER_DROP), false);
        data.setLinSpeed(data.staticValues.minSpeed + c.speedOverMinimum, "test");
        plane.setController(nullptr);
        // An assertion rather than an expectation, because the front order is read next and an
        // empty queue has none.
        ASSERT_EQ(1u, orders.getSize()) << c.speedOverMinimum;
        EXPECT_EQ(c.orders, std::vector<std::string>{orders.getFront()->getName()});
        if (c.speedOverMinimum < 0)
        {
            // The recovery order's commands are read through their saved form. The children are
            // named by position, \"0\", \"1\" and \"2\", so walking the indices gives the order of
            // execution: stall fall first, then roll, then pitch.
            const ObjectAttributeRef saved = makeObjectAttribute("Order");
            ASSERT_TRUE(orders.getFront()->getCommands().saveAll(saved));
            std::vector<std::string> commands;
            const ObjectAttributeRef list = getChildObject(saved, "Commands", false);
            for (std::size_t i = 0; i < list->childCount(); ++i)
                commands.push_back(
                    ObjectAttributeRef(list->getChild(std::to_string(i)))->getChild("CommandType")->toString());
            EXPECT_EQ((std::vector<std::string>{"AICStallFall", "AICFlyRollTo", "AICFlyPitchTo"}), commands);
        }
    }
}

TEST_F(TLPlayerPlaneControllerTest, inSinglePlayLeavingTheCurrentOfTwoAircraftFliesTheOther)
{
    TLAirUnit& first = flown("Zeke");
    TLAirUnit& second = flown("Oscar");
    EXPECT_EQ(&second, pilot->getCurrentUnit());
    // Giving up the current aircraft removes it from the list, makes the remaining one current and
    // also moves the host's player slot 0 to it. The three must stay in step.
    second.setController(nullptr);
    EXPECT_EQ(&first, pilot->getCurrentUnit());
    EXPECT_EQ((std::vector<TLUnit*>{&first}), pilot->getPlanesVector());
    EXPECT_EQ(&first, pilotHost.getPlayerUnit(0));
}

TEST_F(TLPlayerPlaneControllerTest, setNextWalksTheListAndFallsBackToItsFirst)
{
    TLAirUnit& first = flown("Zeke");
    TLAirUnit& second = flown("Oscar");
    pilot->setNext();
    EXPECT_EQ(&first, pilot->getCurrentUnit()) << "the last wraps round";
    EXPECT_EQ(&first, pilotHost.getPlayerUnit(0));
    pilot->setNext();
    EXPECT_EQ(&second, pilot->getCurrentUnit());
    // With the host's slot emptied, the walk has no starting point in the list. Going on from the
    // second aircraft would also reach the first, so the logged line is what tells the fallback
    // from an ordinary wrap.
    pilotHost.playerUnits[0] = nullptr;
    pilot->setNext();
    EXPECT_EQ(&first, pilot->getCurrentUnit());
    EXPECT_EQ(1, log.countContaining("Current unit is not in mPlanesVector."));
}

TEST_F(TLPlayerPlaneControllerTest, methanolLastsFifteenThousandStepsAndEndsWithTheFuel)
{
    TLAirUnit& plane = flown("Zeke");
    TLPlaneUnitData& data = *plane.getPlaneData();
    data.methanolBoost = true;
    data.methanolReserve = 1.0f;
    int steps = 0;
    // The bound of 20,000 ends the loop if the reserve never runs out; the step count check then
    // fails instead of the test hanging.
    while (data.methanolBoost && steps < 20000)
    {
        pilot->update(&plane, 0.03f);
        ++steps;
    }
    // 15,000 float subtractions of a fifteen-thousandth round a little.
    EXPECT_NEAR(15000, steps, 5);
    EXPECT_EQ(18, pilotHost.messages.back().second);

    data.methanolBoost = true;
    data.methanolReserve = 1.0f;
    // The reserve is full again, so the empty fuel is the one cause left for the boost to stop. It
    // stops within a single update and, unlike an exhausted reserve, without a message.
    plane.FuelPercent = 0.0f;
    const std::size_t messages = pilotHost.messages.size();
    pilot->update(&plane, 0.03f);
    EXPECT_FALSE(data.methanolBoost);
    EXPECT_EQ(messages, pilotHost.messages.size());
}

TEST_F(TLPlayerPlaneControllerTest, aTorpedoAboveItsHeightIsReleasedOnlyWhenAskedTwice)
{
    TLAirUnit& plane = torpedoBomber(300.0f);
    // The rest has meaning only if the height really counts as too high, so this is checked before
    // the first request.
    ASSERT_EQ(TLAirUnit::DR_TOO_HIGH_FOR_TORPEDO, plane.getDropReadiness());
    const std::int32_t before = torpedoes(plane);
    // The first request only warns and leaves the ammunition as it was. The second finds the
    // warning given, shows its own text and releases one torpedo.
    pilot->tryDropBomb(&plane);
    EXPECT_EQ((std::vector<std::string>{"IDS_TORPEDO_WARNING"}), shownKeys());
    EXPECT_EQ(before, torpedoes(plane));
    pilot->tryDropBomb(&plane);
    EXPECT_EQ((std::vector<std::string>{"IDS_TORPEDO_WARNING", "IDS_TORPEDO_POFIG"}), shownKeys());
    EXPECT_EQ(before - 1, torpedoes(plane));
    // The warning is used up by the release, so the next torpedo dropped from too high needs two
    // requests again.
    EXPECT_EQ(0, TLPlayerPlaneController::TorpedoWarningState);
}

TEST_F(TLPlayerPlaneControllerTest, debugControlsWithLeftAltSendAReleaseWhateverTheCode)
{
    TLAirUnit& plane = torpedoBomber(300.0f);
    // As a network client the controller hands its commands to the host, which records them, so a
    // release shows up as an entry in sentCommands.
    pilotHost.netClient = true;
    struct Case
    {
        bool debug;
        bool alt;
        std::size_t sent;
    };
    // Either condition alone sends nothing; both together send one release. The warning state goes
    // back to 0 before each request, since otherwise the warning from the first case would let the
    // second one release as a repeated request.
    const Case cases[] = {{false, true, 0}, {true, false, 0}, {true, true, 1}};
    for (const Case& c : cases)
    {
        pilotHost.sentCommands.clear();
        pilotHost.debugControls = c.debug;
        pilotHost.keysDown = c.alt ? std::vector<int>{OgreExt::KC_LMENU} : std::vector<int>{};
        // The warning state is not what sends it.
        TLPlayerPlaneController::TorpedoWarningState = 0;
        pilot->tryDropBomb(&plane);
        ASSERT_EQ(c.sent, pilotHost.sentCommands.size()) << c.debug << c.alt;
        if (c.sent != 0)
        {
            EXPECT_EQ(Cmd::DROP_BOMB, pilotHost.sentCommands[0].type);
        }
    }
}

TEST_F(TLPlayerPlaneControllerTest, aReleaseOfNothingStillLogsAndDraws)
{
    TLAirUnit& plane = flown("Zeke");
    TLUnitAmmo& ammo = *plane.getAmmo();
    for (auto& [type, count] : ammo.availableBombs)
        count = 0;
    // The counts were changed behind the object's back, so the total has to be worked out again
    // before the release is asked for.
    ammo.recountTotal();
    pilotHost.networkLog.clear();
    // The position in the random sequence is noted just before the command. A release that drops
    // nothing must still advance it by one, because later draws depend on the position.
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    send(Cmd::DROP_BOMB, 0.0f, &plane);
    // The difference is cut back to 16 bits, so a position wrapping from 65535 to 0 still counts
    // as one draw.
    EXPECT_EQ(1, static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before));
    EXPECT_EQ((std::vector<std::string>{"TLPlayerPlaneController::implDropBomb ()"}), pilotHost.networkLog);
}

TEST_F(TLPlayerPlaneControllerTest, aReleasedPilotedBombBecomesTheCurrentAircraftWhenFiredOnesAreSteered)
{
    // The piloted bomb's airframe is the sample fighter's under the bomb's
    // template name; the lookups made of the names are forgotten on both
    // sides of the test.
    struct ForgetTemplates
    {
        ForgetTemplates() { TLUnitManager::forgetTemplates(); }
        // Done in a destructor so that a failed assertion, which returns from the test early,
        // still forgets the lookups made for the added template.
        ~ForgetTemplates() { TLUnitManager::forgetTemplates(); }
    } forget;
    const ObjectAttributeRef airplanes = getChildObject(pilotHost.gameParams, "Airplanes", false);
    ASSERT_TRUE(airplanes);
    const std::string bombTemplate = "O11";
    airplanes->addChild(shareAttribute(airplanes->getChild("SampleFighter"), &bombTemplate, true));

    struct Case
    {
        const char* carrier;
        bool steered;
    };
    for (const Case c : {Case{"Betty", true}, Case{"Nell", false}})
    {
        SCOPED_TRACE(c.carrier);
        TLAirUnit& carrier = flown(c.carrier);
        TLUnitAmmo& ammo = *carrier.getAmmo();
        ammo.availableBombs = {{"Ohka_11", 1}};
        ammo.CurrentAvailableBomb = "Ohka_11";
        ammo.recountTotal();
        pilot->ControlFiredMissiles = c.steered;
        // Taken after the attach in each pass, so aircraft left in the list by the previous case
        // do not disturb the comparison.
        const std::vector<TLUnit*> before = pilot->getPlanesVector();

        send(Cmd::DROP_BOMB, 0.0f, &carrier);
        ASSERT_EQ(0, ammo.getAmmoCount("Ohka_11")) << "the bomb left";
        // Without steering the bomb leaves the carrier, but the pilot stays where he is and his
        // list does not grow.
        if (!c.steered)
        {
            EXPECT_EQ(&carrier, pilot->getCurrentUnit());
            EXPECT_EQ(before, pilot->getPlanesVector());
            continue;
        }
        TLUnit* bomb = pilot->getCurrentUnit();
        ASSERT_NE(nullptr, bomb);
        ASSERT_NE(&carrier, bomb);
        EXPECT_EQ("O11", bomb->TemplateName);
        EXPECT_EQ(pilot, bomb->getController());
        // The bomb is appended behind the aircraft already flown. They stay in the list, so its
        // size grows by exactly one.
        EXPECT_EQ(bomb, pilot->getPlanesVector().back());
        EXPECT_EQ(before.size() + 1, pilot->getPlanesVector().size());
        EXPECT_EQ(bomb, pilotHost.getPlayerUnit(0)) << "the player flies it";
    }
}

TEST_F(TLPlayerPlaneControllerTest, theSectionRoundTripsAndKeepsNamesWithoutUnits)
{
    TLAirUnit& first = flown("Zeke");
    flown("Oscar");
    pilot->ModeControl = 1;
    pilot->ControlFiredMissiles = true;
    pilot->FirstEntrance = false;
    // Oscar was taken last and is current, so this wraps round to Zeke. The saved current unit
    // therefore differs from the last list entry.
    pilot->setNext();
    const ObjectAttributeRef node = makeObjectAttribute("PlayerPlane");
    ASSERT_TRUE(pilot->save(node));
    EXPECT_EQ("Zeke", node->getChild("CurrentUnit")->toString());
    EXPECT_EQ("", node->getChild("CurrentMissile")->toString());
    EXPECT_EQ(2u, ObjectAttributeRef(node->getChild("PlanesVector"))->childCount());

    // Units are stored by name and looked up again on loading, so a second controller ends up with
    // pointers to the very same aircraft.
    TLPlayerPlaneController loaded;
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(1, loaded.ModeControl);
    EXPECT_TRUE(loaded.ControlFiredMissiles);
    EXPECT_FALSE(loaded.FirstEntrance);
    EXPECT_EQ(&first, loaded.getCurrentUnit());
    EXPECT_EQ(pilot->getPlanesVector(), loaded.getPlanesVector());

    // A name no unit bears stays in the list as a null entry.
    getChildObject(node, "PlanesVector", false)->getChild("1")->fromString("Gone");
    ASSERT_TRUE(loaded.load(node));
    // Two entries, not four: loading replaces the list left by the previous load. The null keeps
    // its place, so code walking a loaded list has to expect one.
    EXPECT_EQ((std::vector<TLUnit*>{&first, nullptr}), loaded.getPlanesVector());

    TLPlayerPlaneController empty;
    const ObjectAttributeRef emptyNode = makeObjectAttribute("PlayerPlane");
    ASSERT_TRUE(empty.save(emptyNode));
    EXPECT_EQ("", emptyNode->getChild("CurrentUnit")->toString());
}

TEST_F(TLPlayerPlaneControllerTest, theLocalPilotHearsHitsAndGodModeKeepsHimWhole)
{
    // Set before any hit, as the sound's name is built from this path; the recorded names are
    // expected to start with \"hit_\".
    setTreeText(pilotHost.config, "Loader.Media.SoundFX.BulletHit.Path", "hit");
    setTreeInteger(pilotHost.config, "Loader.Media.SoundFX.BulletHit.SndCount", 3);
    TLAirUnit& plane = flown("Zeke");
    TLAirUnit& enemy = sample("Oscar", "SampleFighter", Ogre::Vector3(100, 1000, 0));
    const Ogre::Ray ray(Ogre::Vector3(100, 1000, 0), Ogre::Vector3::NEGATIVE_UNIT_X);
    struct Case
    {
        bool godMode;
        bool damaged;
    };
    // Both passes expect one sound and differ in the damage alone. The protected pass comes first,
    // and health is measured anew in each, so neither result depends on the other.
    for (const Case c : {Case{true, false}, Case{false, true}})
    {
        pilotHost.sounds.clear();
        plane.getPlaneData()->godMode = c.godMode;
        const float before = plane.getHealthFraction();
        enemy.bulletHit(&plane, 40.0f, ray, false, 1);
        EXPECT_EQ(c.damaged, plane.getHealthFraction() < before) << c.godMode;
        ASSERT_EQ(1u, pilotHost.sounds.size());
        EXPECT_EQ(0u, pilotHost.sounds[0].first.find("hit_")) << pilotHost.sounds[0].first;
    }
    // Nobody hears the hits of an aircraft this machine does not fly.
    pilotHost.sounds.clear();
    enemy.getPlaneData()->godMode = true;
    plane.bulletHit(&enemy, 40.0f, ray, false, 0);
    EXPECT_TRUE(pilotHost.sounds.empty());
}

// Taken over as the player's camera takes an aircraft (its own controller
// waiting on the stack), the aircraft's death gives the pilot up: his guns
// stop, but no cease-fire goes out for the wreck, which every machine would
// refuse with an error.  A living aircraft given up still gets one.
TEST_F(TLPlayerPlaneControllerTest, aPilotGivenUpByHisAircraftsDeathSendsNoCeaseFireForTheWreck)
{
    for (const bool network : {false, true})
    {
        SCOPED_TRACE(network ? "network" : "single play");
        pilotHost.netClient = network;
        TLAirUnit& plane = sample(network ? "Zeke" : "Oscar", "SampleFighter", Ogre::Vector3(0, 1000, 0));
        // The aircraft's own controller must be on the stack before the pilot replaces it, so that
        // there is something to return to when the aircraft dies.
        plane.ControllerStack.push_back(plane.getController());
        plane.setController(pilot);
        ASSERT_EQ(&plane, pilotHost.getPlayerUnit(0));
        // Commands sent while taking over are dropped here, so the list checked below holds what
        // the death alone caused.
        pilotHost.sentCommands.clear();
        plane.makeMeDead(false, "test", -1, 0);
        EXPECT_NE(pilot, plane.getController());
        EXPECT_EQ(0, log.countContaining("isDead")) << testing::PrintToString(log.lines);
        EXPECT_EQ(0, log.countContaining("unit == 0")) << testing::PrintToString(log.lines);
        EXPECT_TRUE(pilotHost.sentCommands.empty());
    }
    // The loop ended with its network pass, so netClient is still true and the cease-fire given on
    // release is recorded by the host.
    TLAirUnit& living = flown("Tony");
    pilotHost.sentCommands.clear();
    living.setController(nullptr);
    ASSERT_EQ(1u, pilotHost.sentCommands.size());
    EXPECT_EQ(Cmd::FIRE, pilotHost.sentCommands[0].type);
    // FIRE carries the guns' state in its value: 100 fires and -100 ceases.
    EXPECT_EQ(-100.0f, pilotHost.sentCommands[0].value);
    EXPECT_EQ("Tony", pilotHost.sentCommands[0].unitName);
}
