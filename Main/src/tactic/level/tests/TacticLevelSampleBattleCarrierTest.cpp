// The sample battle as its player plays it, from every seed of a table,
// every click and key going through the window's event queue.  The cruiser
// is manned at its first gun and given back, the destroyer watched through
// the unit view; the carrier is clicked, its hangar opened and two fighters
// launched, which take off along the deck one after the other, and the
// seaplane is launched off the cruiser's catapult, while the computer's
// island airfield launches its torpedo bombers by itself.  Later a fighter
// is taken under direct control: seen from its cockpit and from outside
// through the view keys, its guns fired, the orbit turned with the mouse, a
// rocket launched and steered under the missile's camera; given back, it is
// sent home with the other fighters.  The rest of the fight is watched
// undrawn from outside: each fighter sent home comes back through the
// deck's rings and is parked, or is lost to something, and the cruiser's
// radar turns.  Whether a torpedo or a rocket of the island's battery hits a
// ship of the player's side, and whether the cruiser's launcher fires at a
// torpedo bomber, is chance: some seed brings the rocket and the launcher.
// The pictures are written for a look (QM_PICTURE_DIR) and probed.

#include "TLSampleFightSupport.h"

#include "TLKeyPress.h"
#include "TLPilotHands.h"
#include "TLPlayerInterface.h"
#include "TLSaveResume.h"
#include "TLSceneChecks.h"

#include "ColourDifference.h"
#include "AIOrdersQueue.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLCameraControllerManager.h"
#include "TLMissileCameraController.h"
#include "TLMissileUnit.h"
#include "TLPlaneCameraController.h"
#include "TLShip.h"
#include "TLShipCameraController.h"
#include "TLTorpedoUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitAmmo.h"
#include "TLUnitViewCameraController.h"
#include "TLUnitSelection.h"
#include "TextConvert.h"

#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/Math.h"

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Named apart: the test programs compile their sources in batches.
namespace sample_battle_carrier
{
using namespace sample_fight;

// Fixed before any was tried.  From each, the fighters launched take off
// and come back to the deck or are lost to something; a torpedo or a rocket
// reaching a ship is chance, and its damage is checked when it comes.
constexpr std::uint32_t CARRIER_SEEDS[] = {6001, 6002, 6003, 6004, 6005, 6006, 6007, 6008, 6009, 6010};
// The deck lets the next fighter run once the last has had it this long.
constexpr int DECK_SPACING = 166;
constexpr std::int32_t LAUNCHES_BY = 1500;
constexpr std::int32_t TAKE_OVER_AT = 2000;
// How high over a unit the camera looks down to click it.
constexpr float CLICKING_HEIGHT = 250.0f;
// Steps the missile camera chases the rocket before its picture.
constexpr int ROCKET_CHASE_STEPS = 20;
// Steps the rocket flies on alone, then as long under the arrow key.
constexpr int ROCKET_STEERING_STEPS = 10;
// The longest roll to level wings, and how level they must be for a release.
constexpr int LEVELLING_STEPS = 300;
constexpr float LEVEL_TILT = 0.3f;
constexpr std::int32_t RETURNS_BY = 6000;
// How far an aircraft off a catapult is clear of its ship.
constexpr float CLEAR_OF_SHIP = 100.0f;
// A torpedo or rocket this near a ship's middle when it went was at its hull.
constexpr float HIT_REACH = 200.0f;
// Bearings a radar passes through in a quarter of a turn.
constexpr std::size_t QUARTER_TURN = 90;

// What the battle does by itself, seen from outside after every logic step:
// the health of the ships and of their anti-aircraft guns from one step to
// the next, the torpedoes and missiles under way, the cruiser's radar and
// the records of the carrier's deck and of the cruiser's catapult.  It only reads: nothing here feeds
// back into the battle.
class SampleBattleWatch
{
public:
    // A torpedo gone in the step a ship of the player's side beside it lost
    // health.
    struct TorpedoHit
    {
        std::int32_t step = -1;
        std::string ship;
        float before = 0.0f;
        float fall = 0.0f;
        // What the torpedo rule gives any hit of that torpedo before the
        // ship's own share (its fire, its magazine).
        float impact = 0.0f;
    };
    // A rocket of the island's battery gone in the step a ship of the
    // player's side beside it was hurt.  The cruiser's side armour stops the
    // rocket's warhead: its burst takes the anti-aircraft guns on deck
    // instead, so their loss counts as well as the hull's.
    struct RocketHit
    {
        std::int32_t step = -1;
        std::string ship;
    };
    // A deck landing: the next ring the aircraft had to pass, whether it
    // rolled out, the step it was parked out of sight.
    struct Landing
    {
        std::string plane;
        std::int32_t nextRing = 0;
        bool rolledOut = false;
        std::int32_t parkedAt = -1;
    };

    explicit SampleBattleWatch(TLUnitManager& units) : mUnits(units) {}

    void afterStep(std::int32_t step)
    {
        std::map<std::string, ShipHealth> health;
        std::map<std::string, Torpedo> torpedoes;
        std::map<std::string, Ogre::Vector3> rockets;
        for (const auto& [name, unit] : mUnits.getUnits())
        {
            const bool flying = (unit->Flags & TLUnit::UF_REMOVE) == 0;
            if (unit->Parent == nullptr && unit->isShip() && !unit->isDead() && unit->getPlayerId() == 0)
                health[name] = ShipHealth{unit->getHealth(), static_cast<const TLShip&>(*unit).AAVitality};
            if ((unit->Flags & TLUnit::UF_TORPEDO) != 0 && flying)
                torpedoes[name] = seenTorpedo(name, *unit);
            if ((unit->Flags & TLUnit::UF_MISSILE) != 0 && samEngagedAt < 0)
                watchSam(step, *unit);
            if ((unit->Flags & TLUnit::UF_MISSILE) != 0 && flying && launchedBy(*unit, "Battery2"))
                rockets[name] = unit->getPosition();
        }
        if (!torpedoHit)
            for (const auto& [name, torpedo] : mTorpedoes)
                if (torpedoes.count(name) == 0)
                    findTorpedoHit(step, torpedo, health);
        if (!rocketHit)
            for (const auto& [name, at] : mRockets)
                if (const std::string* ship = rockets.count(name) == 0 ? shipHurtBeside(at, health, true) : nullptr)
                    rocketHit = RocketHit{step, *ship};
        mTorpedoes = std::move(torpedoes);
        mRockets = std::move(rockets);
        mHealth = std::move(health);
        watchRadar(step);
        watchDeck(step);
        watchHomecomers();
        watchCatapult();
        if (seaplaneLaunched && seaplaneLaunchedAt < 0)
            seaplaneLaunchedAt = step;
    }

    std::optional<TorpedoHit> torpedoHit;
    std::optional<RocketHit> rocketHit;
    std::int32_t samEngagedAt = -1;
    // The whole degrees of the radar's bearing on its ship seen so far.
    std::set<int> radarBearings;
    std::int32_t radarQuarterTurnAt = -1;
    // The planes held go before the battle does.
    void letGo() { mHeld.clear(); }

    std::optional<Landing> landing;
    std::map<std::string, Landing> parked;
    // The aircraft sent home, and those lost on the way with their causes.
    std::set<std::string> homecomers;
    std::map<std::string, std::string> lost;
    std::map<std::string, std::string> lastSeen;
    bool seaplaneLaunched = false;
    std::int32_t seaplaneLaunchedAt = -1;

private:
    struct ShipHealth
    {
        float hull = 0.0f;
        float guns = 0.0f;
    };
    struct Torpedo
    {
        Ogre::Vector3 at = Ogre::Vector3::ZERO;
        float impact = 0.0f;
    };

    Torpedo seenTorpedo(const std::string& name, TLUnit& unit)
    {
        const auto known = mTorpedoes.find(name);
        Torpedo torpedo;
        if (known != mTorpedoes.end())
            torpedo = known->second;
        else
        {
            // The rule draws from the battle's sequence: the draw is put back.
            const std::uint16_t draw = OgreExt::Math::GetRandomPos();
            torpedo.impact = TLMissileUnit::getTorpedoHitDamage(nullptr, &unit);
            OgreExt::Math::SetRandomPos(draw);
        }
        torpedo.at = unit.getPosition();
        return torpedo;
    }
    // The ship of the player's side within reach of `at` whose hull lost
    // health in this step, or with `guns` its anti-aircraft guns; null
    // without one.
    const std::string* shipHurtBeside(const Ogre::Vector3& at, const std::map<std::string, ShipHealth>& health,
                                      bool guns) const
    {
        for (const auto& [ship, before] : mHealth)
        {
            const auto after = health.find(ship);
            const ShipHealth now = after != health.end() ? after->second : ShipHealth{};
            const bool hurt = now.hull < before.hull || (guns && now.guns < before.guns);
            const TLUnitRef unit = mUnits.getUnit(ship);
            if (hurt && unit && unit->getPosition().distance(at) < HIT_REACH)
                return &ship;
        }
        return nullptr;
    }
    void findTorpedoHit(std::int32_t step, const Torpedo& torpedo, const std::map<std::string, ShipHealth>& health)
    {
        const std::string* ship = shipHurtBeside(torpedo.at, health, false);
        if (ship == nullptr)
            return;
        const float before = mHealth.at(*ship).hull;
        const auto after = health.find(*ship);
        const float now = after != health.end() ? after->second.hull : 0.0f;
        torpedoHit = TorpedoHit{step, *ship, before, before - now, torpedo.impact};
    }
    // Whether the missile left a launcher mounted on the named unit.
    bool launchedBy(const TLUnit& missile, const char* unit) const
    {
        const TLUnitRef launcher = mUnits.getUnit(missile.UnitWhoThrowBomb);
        const TLUnit* top = launcher ? launcher->getTopParent() : nullptr;
        return top != nullptr && top->Name == unit;
    }
    // A missile of the cruiser's launcher flying at a torpedo bomber.
    void watchSam(std::int32_t step, const TLUnit& missile)
    {
        const TLUnit* target = missile.Target;
        if (launchedBy(missile, "Cruiser1") && target != nullptr &&
            target->TemplateName.find("TorpedoBomber") != std::string::npos)
            samEngagedAt = step;
    }
    void watchRadar(std::int32_t step)
    {
        const TLUnitRef cruiser = mUnits.getUnit("Cruiser1");
        if (!cruiser || radarQuarterTurnAt >= 0)
            return;
        // The propellers turn the same way; the radar's template names it.
        for (const TLUnit* part : cruiser->SubUnits)
            if (part != nullptr && part->isRadar() && part->TemplateName.find("radar") != std::string::npos)
            {
                const Ogre::Quaternion bearing = cruiser->getOrientation().Inverse() * part->getOrientation();
                radarBearings.insert(static_cast<int>(std::lround(bearing.getYaw().valueDegrees())));
                if (radarBearings.size() >= QUARTER_TURN)
                    radarQuarterTurnAt = step;
            }
    }
    void watchDeck(std::int32_t step)
    {
        TLAirstripUnit* deck = deckOf(mUnits, "Carrier1");
        if (deck == nullptr)
            return;
        for (const auto& [name, record] : deck->ControlledUnits)
        {
            const std::int32_t state = record->UnitState;
            if (state == 1)
                mLandings[name].plane = name;
            const auto seen = mLandings.find(name);
            if (seen == mLandings.end())
                continue;
            seen->second.nextRing = std::max(seen->second.nextRing, record->CurrentLandingRing);
            seen->second.rolledOut = seen->second.rolledOut || state == 2;
            const TLUnitRef plane = mUnits.getUnit(name);
            if (state == 3 && plane && !plane->IsVisible && seen->second.parkedAt < 0)
            {
                seen->second.parkedAt = step;
                parked[name] = seen->second;
                if (!landing)
                    landing = seen->second;
            }
        }
    }
    // Each aircraft sent home that went down: what brought it down, or
    // nothing when no cause shows.  A crash, hurt by anything, dry tanks, a
    // lost deck: each is one.
    void watchHomecomers()
    {
        const TLUnitRef carrier = mUnits.getUnit("Carrier1");
        const bool deckLost = !carrier || carrier->isDead();
        for (const std::string& name : homecomers)
        {
            if (lost.count(name) != 0 || parked.count(name) != 0)
            {
                mHeld.erase(name);
                continue;
            }
            // Held here: a plane that crashes leaves the battle in the step
            // it dies, and what it died of is read from it then.
            TLUnitRef plane = mUnits.getUnit(name);
            if (!plane && mHeld.count(name) != 0)
                plane = mHeld[name];
            else if (plane)
                mHeld[name] = plane;
            // Without its deck it has nowhere to come back to.
            if (deckLost)
            {
                lost[name] = "its deck lost";
                continue;
            }
            if (plane && !plane->isDead())
            {
                mLastHealth[name] = plane->getHealthFraction();
                mLastFuel[name] = plane->FuelPercent;
                mLastSeen[name] = describe(*plane);
                continue;
            }
            std::string cause;
            if (plane && plane->isDead() && plane->UnitIsCrashed)
                cause = "crashed";
            else if (mLastHealth.count(name) != 0 && mLastHealth[name] < 1.0f)
                cause = "hurt";
            else if (plane && plane->LastPlayerWhoMakeDamage >= 0)
                cause = "hit";
            else if (mLastFuel.count(name) != 0 && mLastFuel[name] <= 0.0f)
                cause = "out of fuel";
            lost[name] = cause;
            mHeld.erase(name);
            lastSeen[name] = mLastSeen[name];
        }
    }
    static std::string describe(const TLUnit& plane)
    {
        std::ostringstream text;
        text << "at " << plane.getPosition() << " fuel " << plane.FuelPercent;
        if (const auto* air = dynamic_cast<const TLAirUnit*>(&plane))
            text << " landing " << air->LandingStatus << " mode " << air->AirMode;
        const AIOrdersQueue* queue = plane.getOrdersQueue();
        text << " queue " << (queue != nullptr ? queue->getDescription() : std::string("none"));
        return text.str();
    }
    // The seaplane leaves its turntable once the catapult's record has it
    // taking off and it is clear of its ship.
    void watchCatapult()
    {
        TLAirstripUnit* catapult = deckOf(mUnits, "Cruiser1");
        if (catapult == nullptr || seaplaneLaunched)
            return;
        for (const auto& [name, record] : catapult->ControlledUnits)
            if (record->UnitState == 4)
                mLaunching.insert(name);
        for (const std::string& name : mLaunching)
        {
            const TLUnitRef plane = mUnits.getUnit(name);
            seaplaneLaunched = seaplaneLaunched ||
                               (plane && plane->getPosition().distance(catapult->getPosition()) > CLEAR_OF_SHIP);
        }
    }

    TLUnitManager& mUnits;
    std::map<std::string, ShipHealth> mHealth;
    std::map<std::string, Torpedo> mTorpedoes;
    std::map<std::string, Ogre::Vector3> mRockets;
    std::map<std::string, Landing> mLandings;
    std::map<std::string, float> mLastHealth;
    std::map<std::string, float> mLastFuel;
    std::map<std::string, std::string> mLastSeen;
    std::map<std::string, TLUnitRef> mHeld;
    std::set<std::string> mLaunching;
};

// What chance brought in one seed's battle.
struct ByChance
{
    bool landed = false;
    bool rocketHit = false;
    bool samEngaged = false;
};

class TacticLevelSampleBattleCarrierTest : public testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }

    // One seed's battle, played through and ended.
    void play(std::uint32_t seed, ByChance& chance)
    {
        battle.emplace(seed);
        ASSERT_TRUE(battle->started());
        // The mission script stocks the decks and the airfield at the first step.
        ASSERT_TRUE(game().frame());
        playStarted(chance);
    }
    void playStarted(ByChance& chance);

    StagedGame& game() { return battle->game; }
    TLUnitManager& units() { return *game().level->getUnitManager(); }
    // A left click at the point of the window, and two frames that bring
    // what it did to the screen.
    ::testing::AssertionResult clickAt(float x, float y)
    {
        const player_hands::WindowHands hands(game().window());
        hands.click(int(x * float(game().window().getWidth())), int(y * float(game().window().getHeight())));
        if (!game().frame() || !game().frame())
            return ::testing::AssertionFailure() << "the game ended";
        return ::testing::AssertionSuccess();
    }
    // The unit clicked where it shows under the camera: it is then the
    // player's whole selection.
    ::testing::AssertionResult clickUnit(const std::string& name, float height)
    {
        const TLUnitRef unit = units().getUnit(name);
        if (!unit)
            return ::testing::AssertionFailure() << name << " is gone";
        Ogre::Camera& camera = *game().level->getCamera();
        lookDownOn(camera, unit->getPosition(), height);
        const Ogre::Vector2 at = player_hands::screenPlace(camera, unit->getPosition());
        const ::testing::AssertionResult clicked = clickAt(at.x, at.y);
        if (!clicked)
            return clicked;
        const auto& selected = units().getSelection(game().level->getMyPlayerNum()).getMembers();
        if (selected.size() != 1 || selected.count(name) == 0)
            return ::testing::AssertionFailure() << "the click on " << name << " selected " << selected.size()
                                                 << " units";
        return ::testing::AssertionSuccess();
    }
    void stepTo(std::int32_t step)
    {
        while (game().level->getOnFrameStartedCount() < step)
            ASSERT_TRUE(game().step());
    }
    // What the message lines told the player, for a refusal's reason.
    std::string told()
    {
        std::string text;
        for (const TLMessage& line : game().level->getMessageLines().getLog())
            text += utf16ToUtf8(line.text) + "\n";
        return text;
    }
    // The view of the window now, written for a look.
    Frame picture(const char* file)
    {
        game().window().writeContentsToFile(picturePath(game(), file));
        return Frame(game().window());
    }
    ::testing::AssertionResult clickAction(const std::string& action)
    {
        OgreExt::ButtonGuiElement* button = player_hands::actionButton(*game().level, action);
        if (button == nullptr)
            return ::testing::AssertionFailure() << "no button shows " << action;
        Ogre::OverlayElement& face = *button->getOverlayElement();
        return clickAt(face._getDerivedLeft() + face._getWidth() / 2, face._getDerivedTop() + face._getHeight() / 2);
    }

    void flyFighter(const std::string& name);
    // Where an aircraft is and what it does, for a failure's message.
    std::string whereIs(const std::string& name)
    {
        std::ostringstream text;
        const TLUnitRef plane = units().getUnit(name);
        if (!plane)
            return "gone";
        text << "at " << plane->getPosition() << " queue " << queueDescription(*plane) << " fuel "
             << plane->FuelPercent << " health " << plane->getHealthFraction();
        if (const auto* air = dynamic_cast<const TLAirUnit*>(plane.get()))
            text << " landing " << air->LandingStatus << " mode " << air->AirMode;
        if (TLAirstripUnit* deck = deckOf(units(), "Carrier1"))
        {
            text << " deck at " << deck->getPosition();
            const auto record = deck->ControlledUnits.find(name);
            if (record != deck->ControlledUnits.end())
                text << " state " << record->second->UnitState << " ring " << record->second->CurrentLandingRing;
            else
                text << " no record";
        }
        return text.str();
    }
    static std::string queueDescription(const TLUnit& unit)
    {
        const AIOrdersQueue* queue = unit.getOrdersQueue();
        return queue != nullptr ? queue->getDescription() : std::string("none");
    }
    void fireFromCockpit(TLUnit& fighter);
    void turnOrbitWithMouse(const TLPlaneCameraController& camera);
    void launchSteeredRocket(TLUnit& fighter);
    void levelWings(const TLUnit& fighter);
    void manCruiser();
    void watchDestroyer();

    std::optional<SampleBattleRun> battle;
};

// The fighter clicked, taken with the direct-control key (U) and seen through
// the view keys; its guns fired from the cockpit with Space, the orbit
// turned with the mouse, a rocket launched under the player's own steering
// and chased, the view taken back to the aircraft with Tab, and the
// fighter given back with U.
void TacticLevelSampleBattleCarrierTest::flyFighter(const std::string& name)
{
    TacticLevelModule& level = *game().level;
    const TLUnitRef fighter = units().getUnit(name);
    ASSERT_TRUE(fighter && !fighter->isDead()) << name << " was lost before step " << TAKE_OVER_AT;
    ASSERT_TRUE(clickUnit(name, CLICKING_HEIGHT));
    pressAfterKeyGate(game(), SDL_SCANCODE_U);
    ASSERT_EQ(TLPlaneCameraController::NAME, TLCameraControllerManager::activeControllerName()) << told();
    ASSERT_EQ(fighter.get(), level.getPlayerUnit(level.getMyPlayerNum()));
    TLPlaneCameraController& camera = *TLPlaneCameraController::registered();
    struct View
    {
        SDL_Scancode key;
        int type;
        // Null: the view is only switched to.
        const char* file;
    };
    for (const View view : {View{SDL_SCANCODE_1, TLPlaneCameraController::TYPE_COCKPIT, "sample_battle_cockpit.png"},
                            View{SDL_SCANCODE_2, TLPlaneCameraController::TYPE_CHASE, "sample_battle_chase.png"},
                            View{SDL_SCANCODE_3, TLPlaneCameraController::TYPE_LEVEL_CHASE, nullptr},
                            View{SDL_SCANCODE_4, TLPlaneCameraController::TYPE_ORBIT, "sample_battle_orbit.png"}})
    {
        SCOPED_TRACE(view.key);
        pressAfterKeyGate(game(), view.key);
        ASSERT_TRUE(game().frame());
        EXPECT_EQ(view.type, camera.CurrentCamType);
        if (view.type == TLPlaneCameraController::TYPE_COCKPIT)
        {
            // Key 1 takes the next seat of the aircraft; the keypad's 5 is the pilot's.
            pressAfterKeyGate(game(), SDL_SCANCODE_KP_5);
            ASSERT_TRUE(game().frame());
            ASSERT_NE(nullptr, fighter->getActiveCockpit());
            EXPECT_EQ(TLUnitCockpit::PILOT, fighter->getActiveCockpit()->kind);
        }
        if (view.file == nullptr)
            continue;
        const Frame seen = picture(view.file);
        const Ogre::ColourValue sky = seen.atScreen(0.5f, 0.03f);
        if (view.type == TLPlaneCameraController::TYPE_COCKPIT)
        {
            // The instrument panel stands before the eye: a gauge's pale face
            // in the middle of the view, on its dark board.
            const Ogre::ColourValue gauge = seen.atScreen(0.525f, 0.45f);
            const Ogre::ColourValue board = seen.atScreen(0.15f, 0.6f);
            EXPECT_GT(gauge.r + gauge.g + gauge.b, 2.4f) << "gauge " << gauge;
            EXPECT_LT(board.r + board.g + board.b, 0.6f) << "board " << board;
            EXPECT_FALSE(shows(gauge, SEA_COLOUR) || shows(board, SEA_COLOUR)) << gauge << " " << board;
            ASSERT_NO_FATAL_FAILURE(fireFromCockpit(*fighter));
        }
        else
        {
            const Ogre::ColourValue at = seen.at(*level.getCamera(), fighter->getPosition());
            EXPECT_GT(colour_difference::summed(at, sky), 0.1f) << "fighter " << at << " sky " << sky;
        }
    }
    ASSERT_NO_FATAL_FAILURE(turnOrbitWithMouse(camera));
    ASSERT_NO_FATAL_FAILURE(launchSteeredRocket(*fighter));
    pressAfterKeyGate(game(), SDL_SCANCODE_U);
    EXPECT_EQ(nullptr, level.getPlayerUnit(level.getMyPlayerNum())) << "the fighter given back";
}

// Space held in the cockpit fires the fighter's guns; let go they stop.
void TacticLevelSampleBattleCarrierTest::fireFromCockpit(TLUnit& fighter)
{
    auto* plane = dynamic_cast<TLAirUnit*>(&fighter);
    ASSERT_NE(nullptr, plane);
    ASSERT_NE(nullptr, fighter.getActiveCockpit());
    const player_hands::WindowHands hands(game().window());
    hands.hold({SDL_SCANCODE_SPACE});
    ASSERT_TRUE(game().frame());
    ASSERT_TRUE(game().frame());
    EXPECT_TRUE(plane->IsNowFire) << "the guns fire while Space is held";
    hands.letGo({SDL_SCANCODE_SPACE});
    ASSERT_TRUE(game().frame());
    ASSERT_TRUE(game().frame());
    EXPECT_FALSE(plane->IsNowFire) << "the guns stop once Space is let go";
}

// The middle button held, the mouse moved: the orbit turns about the aircraft.
void TacticLevelSampleBattleCarrierTest::turnOrbitWithMouse(const TLPlaneCameraController& camera)
{
    ASSERT_EQ(TLPlaneCameraController::TYPE_ORBIT, camera.CurrentCamType);
    const Ogre::Vector2 before = camera.RotCam[TLPlaneCameraController::TYPE_ORBIT];
    const player_hands::WindowHands hands(game().window());
    hands.press(int(game().window().getWidth() / 2), int(game().window().getHeight() / 2), SDL_BUTTON_MIDDLE);
    ASSERT_TRUE(game().frame());
    hands.moveBy(80, 0);
    ASSERT_TRUE(game().frame());
    hands.release(SDL_BUTTON_MIDDLE);
    ASSERT_TRUE(game().frame());
    const Ogre::Vector2 after = camera.RotCam[TLPlaneCameraController::TYPE_ORBIT];
    EXPECT_GT(std::abs(after.x - before.x), 0.01f) << "the orbit turned " << before << " to " << after;
    // Without the button the mouse leaves the view alone.
    hands.moveBy(80, 0);
    ASSERT_TRUE(game().frame());
    EXPECT_EQ(after, camera.RotCam[TLPlaneCameraController::TYPE_ORBIT]);
}

// How far the wing's tip stands above or below the other: from a steeper
// bank the rack refuses the release.
float wingTilt(const TLUnit& plane) { return (plane.getOrientation() * Ogre::Vector3::UNIT_Z).y; }

// The pilot rolls his wings level with the arrow keys, each held while it
// turns the right way.
void TacticLevelSampleBattleCarrierTest::levelWings(const TLUnit& fighter)
{
    const player_hands::WindowHands hands(game().window());
    SDL_Scancode held = SDL_SCANCODE_UNKNOWN;
    for (int i = 0; i < LEVELLING_STEPS && std::abs(wingTilt(fighter)) > LEVEL_TILT; ++i)
    {
        const SDL_Scancode key = wingTilt(fighter) > 0.0f ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_LEFT;
        if (key != held)
        {
            if (held != SDL_SCANCODE_UNKNOWN)
                hands.letGo({held});
            hands.hold({key});
            held = key;
        }
        ASSERT_TRUE(game().step());
    }
    if (held != SDL_SCANCODE_UNKNOWN)
        hands.letGo({held});
    ASSERT_TRUE(game().step());
    EXPECT_LE(std::abs(wingTilt(fighter)), LEVEL_TILT) << "the wings levelled";
}

// E gives the pilot his missiles to steer, Ctrl+Space launches the rocket:
// the missile camera chases it.  Tab takes the view back to the aircraft.
void TacticLevelSampleBattleCarrierTest::launchSteeredRocket(TLUnit& fighter)
{
    TLPlayerPlaneController* pilot = pilot_hands::battlePilot();
    ASSERT_NE(nullptr, pilot);
    TLUnitAmmo& ammo = *fighter.getAmmo();
    // The mission's fighters fly with empty racks: a rocket is hung on
    // Fighter1 as a rocket rack would hold it.
    ASSERT_EQ(0, ammo.getAvailableCount("sample_rocket_R"));
    ammo.availableBombs = {{"sample_rocket_R", 1}};
    ammo.recountTotal();
    ASSERT_TRUE(ammo.setCurrentType("sample_rocket_R"));
    ASSERT_NO_FATAL_FAILURE(levelWings(fighter));
    ASSERT_FALSE(pilot->ControlFiredMissiles);
    pressAfterKeyGate(game(), SDL_SCANCODE_E);
    ASSERT_TRUE(pilot->ControlFiredMissiles) << told();
    // The keys of the aircraft share one gate: the launch waits out E's.
    for (std::uint32_t waited = 0; waited <= 350; waited += game().frameMs)
        ASSERT_TRUE(game().step());
    const player_hands::WindowHands hands(game().window());
    hands.hold({SDL_SCANCODE_LCTRL, SDL_SCANCODE_SPACE});
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(game().frame());
    hands.letGo({SDL_SCANCODE_LCTRL, SDL_SCANCODE_SPACE});
    ASSERT_TRUE(game().frame());
    ASSERT_EQ(TLMissileCameraController::NAME, TLCameraControllerManager::activeControllerName()) << told();
    TLMissileUnit* rocket = TLMissileCameraController::registered()->getMissile();
    ASSERT_NE(nullptr, rocket);
    EXPECT_EQ(rocket, pilot->CurrentMissile) << "the pilot steers the rocket";
    // Left alone the rocket flies on; the left arrow turns it.
    const auto heading = [&rocket]() { return rocket->getOrientation() * Ogre::Vector3::UNIT_X; };
    const Ogre::Vector3 launched = heading();
    for (int i = 0; i < ROCKET_STEERING_STEPS; ++i)
        ASSERT_TRUE(game().step());
    const Ogre::Vector3 flownOn = heading();
    hands.hold({SDL_SCANCODE_LEFT});
    for (int i = 0; i < ROCKET_STEERING_STEPS; ++i)
        ASSERT_TRUE(game().step());
    hands.letGo({SDL_SCANCODE_LEFT});
    const Ogre::Vector3 steered = heading();
    const float alone = launched.angleBetween(flownOn).valueDegrees();
    const float turned = flownOn.angleBetween(steered).valueDegrees();
    EXPECT_GT(turned, alone + 0.5f) << "the rocket turned " << turned << " degrees steered, " << alone << " alone";
    // The view closes in on the rocket over its first second.
    for (int i = 0; i < ROCKET_CHASE_STEPS; ++i)
        ASSERT_TRUE(game().step());
    ASSERT_TRUE(game().frame());
    rocket = TLMissileCameraController::registered()->getMissile();
    ASSERT_NE(nullptr, rocket) << "the rocket burst before its picture";
    const Frame seen = picture("sample_battle_missile.png");
    const Ogre::Camera& view = *game().level->getCamera();
    const Ogre::ColourValue at = seen.at(view, rocket->getPosition());
    // Beside the rocket, a tenth of the view away, the sky shows.
    const Ogre::Vector2 place = player_hands::screenPlace(view, rocket->getPosition());
    const Ogre::ColourValue sky = seen.atScreen(place.x + 0.1f, place.y);
    EXPECT_GT(colour_difference::summed(at, sky), 0.1f) << "rocket " << at << " sky " << sky;
    pressAfterKeyGate(game(), SDL_SCANCODE_TAB);
    EXPECT_EQ(TLPlaneCameraController::NAME, TLCameraControllerManager::activeControllerName());
}

// Destroyer1 clicked and watched through the unit view, then the overview
// again.
void TacticLevelSampleBattleCarrierTest::watchDestroyer()
{
    ASSERT_TRUE(clickUnit("Destroyer1", 2.0f * CLICKING_HEIGHT));
    player_hands::runScript("tl_activate_cc ('CCUnitView')");
    ASSERT_TRUE(game().frame());
    ASSERT_TRUE(game().frame());
    ASSERT_EQ(TLUnitViewCameraController::NAME, TLCameraControllerManager::activeControllerName());
    const auto* view = dynamic_cast<const TLUnitViewCameraController*>(
        theTLCameraControllerManager->getController(TLUnitViewCameraController::NAME).get());
    ASSERT_NE(nullptr, view);
    ASSERT_NE(nullptr, view->getUnit());
    EXPECT_EQ("Destroyer1", view->getUnit()->Name);
    // The pointer is moved off the destroyer, which the view holds in its middle.
    const player_hands::WindowHands hands(game().window());
    hands.dragTo(int(game().window().getWidth()) * 9 / 10, int(game().window().getHeight()) * 9 / 10);
    ASSERT_TRUE(game().frame());
    const Frame seen = picture("sample_battle_unit_view.png");
    const Ogre::ColourValue ship = seen.at(*game().level->getCamera(), view->getUnit()->getPosition());
    EXPECT_FALSE(shows(ship, SEA_COLOUR)) << "destroyer " << ship;
    // Far above it in the view, the sea around it.
    const Ogre::ColourValue around = seen.atScreen(0.5f, 0.1f);
    EXPECT_GT(colour_difference::summed(ship, around), 0.1f) << "destroyer " << ship << " around " << around;
    player_hands::runScript("tl_activate_cc ('CCGodView')");
    ASSERT_TRUE(game().frame());
}

// The cruiser clicked and manned with U at its first gun, given back with U.
void TacticLevelSampleBattleCarrierTest::manCruiser()
{
    TacticLevelModule& level = *game().level;
    const TLUnitRef cruiser = units().getUnit("Cruiser1");
    ASSERT_TRUE(cruiser && !cruiser->isDead()) << "Cruiser1 was lost before step "
                                               << level.getOnFrameStartedCount();
    ASSERT_TRUE(clickUnit("Cruiser1", 2.0f * CLICKING_HEIGHT));
    pressAfterKeyGate(game(), SDL_SCANCODE_U);
    ASSERT_EQ(TLShipCameraController::NAME, TLCameraControllerManager::activeControllerName()) << told();
    ASSERT_NE(nullptr, cruiser->getActiveCockpit());
    const Ogre::OverlayElement* row = Ogre::OverlayManager::getSingleton().getOverlayElement("TL/ShipCockpits/Picture");
    EXPECT_TRUE(row != nullptr && row->isVisible()) << "the guns' button row";
    const Frame seen = picture("sample_battle_aa_cockpit.png");
    // The gun's model stands in the middle of the view, under the sight.
    const Ogre::ColourValue gun = seen.atScreen(0.54f, 0.53f);
    EXPECT_FALSE(shows(gun, SEA_COLOUR)) << "gun " << gun;
    // The ship's mast stands above the gun: the sky shows up to its left.
    const Ogre::ColourValue sky = seen.atScreen(0.15f, 0.25f);
    EXPECT_GT(colour_difference::summed(gun, sky), 0.1f) << "gun " << gun << " sky " << sky;
    pressAfterKeyGate(game(), SDL_SCANCODE_U);
    EXPECT_EQ(nullptr, level.getPlayerUnit(level.getMyPlayerNum())) << "the cruiser given back";
}

void TacticLevelSampleBattleCarrierTest::playStarted(ByChance& chance)
{
    TLAirstripUnit* deck = deckOf(units(), "Carrier1");
    auto* island = dynamic_cast<TLAirstripUnit*>(units().getUnit("Airfield2").get());
    ASSERT_NE(nullptr, deck);
    ASSERT_NE(nullptr, island);
    const std::vector<std::string> fighters = parkedNamesOn(*deck);
    const std::vector<std::string> bombers = parkedNamesOn(*island);
    ASSERT_EQ(4u, fighters.size());
    ASSERT_EQ(2u, bombers.size());
    const std::string fighterTemplate = units().getUnit(fighters.front())->TemplateName;
    SampleBattleWatch watch(units());
    game().level->setFrameDriver(std::make_unique<save_resume::StepWatchDriver>(
        *game().level, [&watch](std::int32_t step) { watch.afterStep(step); }));
    // The cruiser's guns are manned while they are all there: the battle
    // takes them one by one.
    ASSERT_NO_FATAL_FAILURE(manCruiser());
    ASSERT_NO_FATAL_FAILURE(watchDestroyer());

    ASSERT_TRUE(clickUnit("Carrier1", 700.0f));
    ASSERT_TRUE(clickAction("Takeoffhangar"));
    ASSERT_TRUE(clickAction(fighterTemplate));
    ASSERT_TRUE(clickAction(fighterTemplate));
    const std::vector<std::string> left = parkedNamesOn(*deck);
    std::vector<std::string> launched;
    for (const std::string& name : fighters)
        if (std::find(left.begin(), left.end(), name) == left.end())
            launched.push_back(name);
    ASSERT_EQ(2u, launched.size());

    // The step each leaves the deck's queue to run along it.
    std::map<std::string, std::int32_t> runs;
    while (runs.size() < launched.size() && game().level->getOnFrameStartedCount() < LAUNCHES_BY)
    {
        for (const std::string& name : launched)
            if (runs.count(name) == 0 &&
                std::find(deck->TakeOffQueue.begin(), deck->TakeOffQueue.end(), name) == deck->TakeOffQueue.end())
                runs[name] = game().level->getLogicStepCount() - deck->TimeFromLastTakeOff;
        ASSERT_TRUE(game().step());
    }
    ASSERT_EQ(launched.size(), runs.size()) << "both fighters ran by step " << LAUNCHES_BY;
    EXPECT_EQ(DECK_SPACING, std::abs(runs[launched[0]] - runs[launched[1]]));

    // The seaplane launched off the cruiser's catapult the same way.
    TLAirstripUnit* catapult = deckOf(units(), "Cruiser1");
    ASSERT_NE(nullptr, catapult);
    const std::vector<std::string> seaplanes = parkedNamesOn(*catapult);
    ASSERT_EQ(1u, seaplanes.size());
    ASSERT_TRUE(clickAction("Back")) << "the carrier's hangar closed";
    ASSERT_TRUE(clickUnit("Cruiser1", 2.0f * CLICKING_HEIGHT));
    ASSERT_TRUE(clickAction("Takeoffhangar"));
    ASSERT_TRUE(clickAction(units().getUnit(seaplanes.front())->TemplateName));
    EXPECT_TRUE(parkedNamesOn(*catapult).empty()) << told();

    stepTo(LAUNCHES_BY);
    const std::vector<std::string> stillParked = parkedNamesOn(*island);
    for (const std::string& name : bombers)
        EXPECT_EQ(stillParked.end(), std::find(stillParked.begin(), stillParked.end(), name))
            << name << " never took off";

    stepTo(TAKE_OVER_AT);
    // Fighter1 is flown, or the first of the player's fighters still flying.
    std::vector<std::string> flyable = {"Fighter1", "Fighter2"};
    flyable.insert(flyable.end(), launched.begin(), launched.end());
    const auto flying = std::find_if(flyable.begin(), flyable.end(), [this](const std::string& name) {
        const TLUnitRef plane = units().getUnit(name);
        return plane && !plane->isDead();
    });
    ASSERT_NE(flyable.end(), flying) << "every fighter of the player was lost by step " << TAKE_OVER_AT;
    const std::string flown = *flying;
    ASSERT_NO_FATAL_FAILURE(flyFighter(flown));
    // The one flown, given back, and the two launched are sent home to the
    // deck, each clicked and told to land, those still flying.
    if (std::find(launched.begin(), launched.end(), flown) == launched.end())
        launched.push_back(flown);
    std::vector<std::string> sentHome;
    const bool deckAfloat = [this] {
        const TLUnitRef carrier = units().getUnit("Carrier1");
        return carrier && !carrier->isDead();
    }();
    for (const std::string& name : launched)
    {
        const TLUnitRef plane = units().getUnit(name);
        if (!plane || plane->isDead())
            continue;
        // With the carrier lost there is no deck to send them to.
        if (!deckAfloat)
        {
            sentHome.push_back(name);
            continue;
        }
        ASSERT_TRUE(clickUnit(name, CLICKING_HEIGHT));
        ASSERT_TRUE(clickAction("Landing")) << told();
        sentHome.push_back(name);
    }
    watch.homecomers.insert(sentHome.begin(), sentHome.end());

    // The rest of the fight is watched without drawing it.
    const auto allHome = [&watch, &sentHome]() {
        return std::all_of(sentHome.begin(), sentHome.end(), [&watch](const std::string& name) {
            return watch.parked.count(name) != 0 || watch.lost.count(name) != 0;
        });
    };
    while (game().level->getOnFrameStartedCount() < RETURNS_BY &&
           !(allHome() && watch.seaplaneLaunched && watch.radarQuarterTurnAt >= 0))
        ASSERT_TRUE(game().stepUndrawn());
    // Chance brings a torpedo or a rocket to a ship, or not: a hit takes
    // what the torpedo rule gives, and more when the ship burns or its
    // magazine goes up, but never more than the ship had.
    if (watch.torpedoHit)
        EXPECT_GE(watch.torpedoHit->fall, std::min(watch.torpedoHit->impact, watch.torpedoHit->before))
            << watch.torpedoHit->ship << " at step " << watch.torpedoHit->step;
    EXPECT_GE(watch.radarQuarterTurnAt, 0) << "the cruiser's radar passed only " << watch.radarBearings.size()
                                           << " bearings";
    for (const std::string& name : sentHome)
    {
        SCOPED_TRACE(name);
        const auto landed = watch.parked.find(name);
        const auto lost = watch.lost.find(name);
        ASSERT_TRUE(landed != watch.parked.end() || lost != watch.lost.end())
            << "neither back on the deck nor lost by step " << RETURNS_BY << ": " << whereIs(name);
        if (lost != watch.lost.end())
        {
            EXPECT_NE("", lost->second) << "lost with no cause, last seen " << watch.lastSeen[name];
            continue;
        }
        EXPECT_EQ(4, landed->second.nextRing) << "all four rings passed";
        EXPECT_TRUE(landed->second.rolledOut);
    }
    // Only those sent home land.
    for (const auto& [name, landing] : watch.parked)
        EXPECT_NE(sentHome.end(), std::find(sentHome.begin(), sentHome.end(), name)) << name << " landed unbidden";
    EXPECT_TRUE(watch.seaplaneLaunched) << "the seaplane never left the catapult";
    chance = ByChance{!watch.parked.empty(), watch.rocketHit.has_value(), watch.samEngagedAt >= 0};
    watch.letGo();
    expectCleanEnd(battle->end());
}

TEST_F(TacticLevelSampleBattleCarrierTest, thePlayerLaunchesTwoFightersMansTheCruiserAndFliesAFighterThroughTheWindow)
{
    std::map<std::uint32_t, ByChance> chances;
    for (const std::uint32_t seed : CARRIER_SEEDS)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        play(seed, chances[seed]);
        // A battle cut short by a failure still goes away before the next.
        if (battle && battle->started() && game().level->getUnitManager() != nullptr)
            battle->end();
        battle.reset();
    }
    // Chance may keep any one battle from them, never all.
    const auto fromSome = [&chances](bool ByChance::*what) {
        return std::any_of(chances.begin(), chances.end(), [what](const auto& seen) { return seen.second.*what; });
    };
    EXPECT_TRUE(fromSome(&ByChance::landed)) << "no fighter came back to the deck";
    EXPECT_TRUE(fromSome(&ByChance::rocketHit)) << "no rocket of Battery2 hit a ship of the player's side";
    EXPECT_TRUE(fromSome(&ByChance::samEngaged)) << "the cruiser's launcher never fired at a torpedo bomber";
}
} // namespace sample_battle_carrier
