// The sample battle with a player in it: player 0 gives its orders through
// what the interface calls (send the fighters ahead of the enemy's bombers,
// send the carrier ahead, attack a destroyer with a rectangle dragged over
// it, send a destroyer off and stop it from the action panel) while the
// computer steers player 1.  From every seed of the table each order is
// obeyed; a second run from one seed with the same orders must pass through
// the same states, and a run from another seed must not.

#include "TLSampleFightSupport.h"

#include "AICMoveTo.h"
#include "AIOGroupMove.h"
#include "AIOrder.h"
#include "AIOrdersQueue.h"
#include "TLPlayerInterface.h"
#include "TLPlayerUnits.h"
#include "TLShip.h"
#include "TLTerrainManager.h"

#include "OgreExt/ButtonGuiElement.h"

#include <OgreCamera.h>

#include <algorithm>
#include <limits>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace sample_fight;

constexpr std::int32_t ORDERS_LAST_STEP = 6000;
constexpr std::int32_t FAST_FROM_FRAME = 10;
constexpr float FAST = 3.0f;
constexpr std::int32_t FIGHTERS_ORDER_STEP = 170;
// The destroyer is sent off and stopped early, before the battle may take it.
constexpr std::int32_t SAIL_ORDER_STEP = 250;
constexpr std::int32_t STOP_ORDER_STEP = 350;
constexpr std::int32_t SHIP_ORDER_STEP = 400;
constexpr std::int32_t RECTANGLE_ORDER_STEP = 670;
// How long the stopped destroyer is watched.
constexpr std::int32_t STOPPED_FOR = 1500;
// How far ahead the carrier and the destroyer are sent, and how near the
// point a ship has arrived.
constexpr float CARRIER_AHEAD = 600.0f;
constexpr float DESTROYER_AHEAD = 1500.0f;
constexpr float ARRIVED = 80.0f;
// The computer's control acts once more than two seconds of battle time
// have passed: in the 67th step of 30 ms.
constexpr std::int32_t COMPUTER_FIRST_STEP = 67;
// Fixed before any was tried: every order must be obeyed from each.
constexpr std::uint32_t ORDERS_SEEDS[] = {5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010};
constexpr std::uint32_t SEED = ORDERS_SEEDS[0];
constexpr std::uint32_t OTHER_SEED = 4712;
constexpr std::int32_t OTHER_SEED_STEPS = 500;
// How far ahead of the enemy's dive bombers the fighters are sent, and the
// height of the camera that the player looks down from to drag the rectangle.
constexpr float AHEAD = 800.0f;
constexpr float EYE_HEIGHT = 1500.0f;
constexpr float RECTANGLE_HALF = 0.06f;
// How much the two fighters' distance may change in the step between the
// order and its command.
constexpr float FIGHTER_STEP_DRIFT = 20.0f;

const char* const FIGHTERS[] = {"Fighter1", "Fighter2"};
const char* const DIVE_BOMBERS[] = {"Divebomber1", "Divebomber2"};

TLUnitRef unitNamed(StagedGame& game, const std::string& name) { return game.level->getUnitManager()->getUnit(name); }

std::string queueOf(const TLUnit& unit)
{
    const AIOrdersQueue* queue = unit.getOrdersQueue();
    return queue != nullptr ? queue->getDescription() : std::string();
}

// Where the unit's front command flies it; null unless that is a move.
const AICMoveTo* moveOf(const TLUnit& unit)
{
    const AIOrdersQueue* queue = unit.getOrdersQueue();
    const AIOrder* order = queue != nullptr ? queue->getFront() : nullptr;
    return order != nullptr ? dynamic_cast<const AICMoveTo*>(order->getCommands().getFront()) : nullptr;
}

Ogre::Vector2 flat(const Ogre::Vector3& v) { return Ogre::Vector2(v.x, v.z); }

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

using player_hands::runScript;

// A side's list that notes the steps in which the computer's control ran
// for it; the control itself is the list's own.
class WatchedSide : public TLPlayerUnits
{
public:
    WatchedSide(std::int32_t player, TLUnitManager* manager, const TacticLevelModule& level)
        : TLPlayerUnits(player, manager), mLevel(level)
    {
    }
    void update(float elapsed) override
    {
        steps.push_back(mLevel.getOnFrameStartedCount());
        TLPlayerUnits::update(elapsed);
    }
    std::vector<std::int32_t> steps;

private:
    const TacticLevelModule& mLevel;
};

bool sailing(const TLShip& ship) { return !ship.CurTargetPoints.empty() || !ship.GlobalTargetPos.empty(); }

// A point `distance` from `from` with open water all the way, in the first
// of eight bearings that has it; `from` itself without one.
Ogre::Vector3 openWaterAway(const TLTerrainManager& terrain, const Ogre::Vector3& from, float distance)
{
    constexpr int BEARINGS = 8;
    constexpr float SAMPLE_EVERY = 50.0f;
    for (int bearing = 0; bearing < BEARINGS; ++bearing)
    {
        const Ogre::Radian angle(Ogre::Math::TWO_PI * float(bearing) / float(BEARINGS));
        const Ogre::Vector3 way(Ogre::Math::Cos(angle), 0.0f, Ogre::Math::Sin(angle));
        bool open = true;
        for (float along = SAMPLE_EVERY; open && along <= distance; along += SAMPLE_EVERY)
        {
            const Ogre::Vector3 at = from + way * along;
            open = terrain.getHeight(at.x, at.z) < 0.0f;
        }
        if (open)
            return Ogre::Vector3(from.x, 0.0f, from.z) + way * distance;
    }
    return from;
}

// A ship the player sent to a point: how near it came while afloat.
struct SentShip
{
    bool sent = false;
    Ogre::Vector3 goal = Ogre::Vector3::ZERO;
    float nearest = std::numeric_limits<float>::max();
    bool lost = false;
    // Its order and whether it sailed in the frame after it was sent.
    std::optional<std::string> queue;
    bool sailing = false;
};

// The state of each unit the orders name, as the order's command left it.
// A frame at speed 3 holds several steps, and a stopped ship that keeps its
// target may turn broadside in the next of them: what the Stop must have
// dropped is the destination the ship sailed for when it was clicked.
struct ShipAfterStop
{
    bool seen = false;
    std::string queue;
    bool sailingWhenClicked = false;
    bool destinationDropped = false;
    bool attackPointCleared = false;
    bool protectedCleared = false;
    bool gunsWithoutTarget = false;
    // Whether it was watched after the click, and the step it sailed for
    // its old destination again.
    bool watchedStopped = false;
    std::optional<std::int32_t> resumedAt;
};

struct OrdersRun
{
    Digests digests;
    std::int32_t lastStep = 0;
    bool sideLost = false;
    // The steps in which the computer's control ran, by player.
    std::vector<std::int32_t> controlSteps[2];
    std::map<std::string, std::string> diveBomberQueueAtFirstBomb;
    // The fighters' order.
    std::map<std::string, std::string> fighterQueues;
    // The point sent to, the fighters' places when sent and their goals, on
    // the water's plane.
    Ogre::Vector2 sentTo = Ogre::Vector2::ZERO;
    std::vector<Ogre::Vector2> fighterPlaces;
    std::vector<Ogre::Vector2> fighterGoals;
    std::uint32_t groupMovesAdded = 0;
    std::set<std::string> fightersWithEnemyTarget;
    // The rectangle.
    bool rectangleGiven = false;
    std::vector<std::string> cruiserTargetNames;
    bool cruiserUserTarget = true;
    // The carrier sent ahead, and the destroyer sent off before the Stop.
    SentShip carrier;
    SentShip destroyerSent;
    // Stop.
    bool destroyerAliveAtStop = false;
    bool stopButtonFound = false;
    ShipAfterStop destroyer;
    // Losses.
    bool side0Hurt = false;
    bool side1Hurt = false;
    std::map<std::string, std::int32_t> playerLosses;
    std::map<std::string, std::int32_t> enemyLosses;
    std::int32_t frags[2] = {0, 0};
    std::set<std::string> deadTemplates;
    // Ground units count under their kind, never as ships.
    std::set<std::string> groundTemplates;
    CleanEnd end;
};

class OrdersPlay
{
public:
    OrdersPlay(StagedGame& game, OrdersRun& run) : mGame(game), mRun(run) {}

    void start()
    {
        for (std::int32_t player : {0, 1})
        {
            auto side = std::make_unique<WatchedSide>(player, &units(), *mGame.level);
            mSides[player] = side.get();
            units().replacePlayerUnits(player, std::move(side));
        }
        for (const auto& [name, unit] : units().getUnits())
            mStartHealth[name] = unit->getHealthFraction();
    }

    // Before the frame: the orders due.
    void beforeFrame(std::int32_t frame, std::int32_t step)
    {
        if (frame == FAST_FROM_FRAME)
            mGame.level->setGameSpeed(FAST);
        if (!mFightersSent && step >= FIGHTERS_ORDER_STEP)
            sendFighters();
        if (!mRun.carrier.sent && step >= SHIP_ORDER_STEP)
            sendShip("Carrier1", CARRIER_AHEAD, mRun.carrier);
        if (!mRectangleDone && step >= RECTANGLE_ORDER_STEP)
            attackByRectangle();
        if (!mRun.destroyerSent.sent && step >= SAIL_ORDER_STEP)
            sendShip("Destroyer1", DESTROYER_AHEAD, mRun.destroyerSent);
        if (!mStopDone && step >= STOP_ORDER_STEP)
            stopDestroyer();
    }

    // After the frame: what the orders and the battle have done.
    void afterFrame()
    {
        noteFighters();
        noteCruiser();
        noteDestroyer();
        noteSent("Carrier1", mRun.carrier);
        noteSent("Destroyer1", mRun.destroyerSent);
        noteRest();
        noteDiveBombers();
        noteLosses();
    }

    // Before the battle goes: the lists go with it.
    void finish()
    {
        for (std::int32_t player : {0, 1})
            mRun.controlSteps[player] = mSides[player]->steps;
    }

    bool oneSideWithoutShips() const
    {
        bool ships[2] = {false, false};
        for (const auto& [name, unit] : mGame.level->getUnitManager()->getUnits())
            if (unit->isShip() && unit->Parent == nullptr && !unit->isDead() && unit->getPlayerId() >= 0 &&
                unit->getPlayerId() <= 1)
                ships[unit->getPlayerId()] = true;
        return !ships[0] || !ships[1];
    }

private:
    TLUnitManager& units() const { return *mGame.level->getUnitManager(); }

    // The two fighters selected and sent to a world point ahead of the
    // enemy's dive bombers.
    void sendFighters()
    {
        mFightersSent = true;
        Ogre::Vector3 centre = Ogre::Vector3::ZERO;
        Ogre::Vector3 heading = Ogre::Vector3::ZERO;
        int count = 0;
        for (const char* name : DIVE_BOMBERS)
            if (const TLUnitRef bomber = unitNamed(mGame, name))
            {
                centre += bomber->getPosition();
                heading += bomber->getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z;
                ++count;
            }
        ASSERT_GT(count, 0);
        centre /= static_cast<float>(count);
        heading.y = 0.0f;
        const Ogre::Vector3 goal = centre + heading.normalisedCopy() * AHEAD;
        mGroupMovesBefore = AIOGroupMove::getGroupCounter();
        mRun.sentTo = flat(goal);
        for (const char* name : FIGHTERS)
            if (const TLUnitRef fighter = unitNamed(mGame, name))
                mRun.fighterPlaces.push_back(flat(fighter->getPosition()));
        runScript("tl_unselect_all (0)");
        for (const char* name : FIGHTERS)
            runScript(std::string("tl_select_unit (0, '") + name + "')");
        runScript("tl_send_units_to_point ({x = " + std::to_string(goal.x) + ", y = " + std::to_string(goal.y) +
                  ", z = " + std::to_string(goal.z) + "}, 1)");
        mFightersPending = true;
    }

    void noteFighters()
    {
        if (mFightersPending)
        {
            mFightersPending = false;
            mRun.groupMovesAdded = AIOGroupMove::getGroupCounter() - mGroupMovesBefore;
            for (const char* name : FIGHTERS)
                if (const TLUnitRef fighter = unitNamed(mGame, name))
                {
                    mRun.fighterQueues[name] = queueOf(*fighter);
                    if (const AICMoveTo* move = moveOf(*fighter))
                        mRun.fighterGoals.push_back(flat(move->getTargetPos()));
                }
        }
        if (!mFightersSent)
            return;
        for (const char* name : FIGHTERS)
        {
            const TLUnitRef fighter = unitNamed(mGame, name);
            if (fighter && !fighter->isDead() && fighter->Target != nullptr && fighter->Target->getPlayerId() == 1)
                mRun.fightersWithEnemyTarget.insert(name);
        }
    }

    // The ship alone selected and sent to open water `ahead` of it.
    void sendShip(const char* name, float ahead, SentShip& sent)
    {
        sent.sent = true;
        const TLUnitRef ship = unitNamed(mGame, name);
        ASSERT_TRUE(ship && !ship->isDead()) << name << " is gone before it is sent";
        ASSERT_NE(nullptr, mGame.level->getTerrainManager());
        sent.goal = openWaterAway(*mGame.level->getTerrainManager(), ship->getPosition(), ahead);
        ASSERT_NE(flat(sent.goal), flat(ship->getPosition())) << "no open water around " << name;
        runScript("tl_unselect_all (0)");
        runScript(std::string("tl_select_unit (0, '") + name + "')");
        runScript("tl_send_units_to_point ({x = " + std::to_string(sent.goal.x) + ", y = 0, z = " +
                  std::to_string(sent.goal.z) + "}, 1)");
    }

    void noteSent(const char* name, SentShip& sent) const
    {
        if (!sent.sent || sent.lost)
            return;
        const TLUnitRef ship = unitNamed(mGame, name);
        if (!ship || ship->isDead())
        {
            sent.lost = true;
            return;
        }
        sent.nearest = std::min(sent.nearest, flat(ship->getPosition()).distance(flat(sent.goal)));
        if (!sent.queue)
        {
            sent.queue = queueOf(*ship);
            sent.sailing = sailing(static_cast<const TLShip&>(*ship));
        }
    }

    // Whether the stopped destroyer sails for the destination it was sent
    // to again.  A ship that keeps a target may still shift a few lengths
    // on the spot in its combat manoeuvres, as any standing ship does.
    void noteRest()
    {
        if (!mStopDone || !mStopStep)
            return;
        const TLUnitRef ship = unitNamed(mGame, "Destroyer1");
        const std::int32_t step = mGame.level->getOnFrameStartedCount();
        if (!ship || ship->isDead() || step > *mStopStep + STOPPED_FOR)
            return;
        const auto& hull = static_cast<const TLShip&>(*ship);
        ShipAfterStop& after = mRun.destroyer;
        after.watchedStopped = true;
        if (sailing(hull) && flat(hull.getFinalTargetPoint()).distance(flat(mRun.destroyerSent.goal)) < ARRIVED)
            after.resumedAt = step;
    }

    // "Cruiser1" selected; the player looks down on "Destroyer2" and drags
    // a rectangle over it, then gives it to the attack.
    void attackByRectangle()
    {
        mRectangleDone = true;
        const TLUnitRef target = unitNamed(mGame, "Destroyer2");
        ASSERT_TRUE(target && !target->isDead()) << "Destroyer2 is gone before the rectangle";
        Ogre::Camera& camera = *mGame.level->getCamera();
        lookDownOn(camera, target->getPosition(), EYE_HEIGHT);
        const Ogre::Vector2 at = player_hands::screenPlace(camera, target->getPosition());
        runScript("tl_unselect_all (0)");
        runScript("tl_select_unit (0, 'Cruiser1')");
        const Ogre::Vector2 corner(RECTANGLE_HALF, RECTANGLE_HALF);
        ASSERT_TRUE(player_hands::dragSelectionFrame(at - corner, at + corner)) << "no mouse events for the scripts";
        runScript("tl_select_by_rect (1, false, true)");
        mRun.rectangleGiven = true;
        mRectanglePending = true;
    }

    void noteCruiser()
    {
        if (!mRectanglePending)
            return;
        mRectanglePending = false;
        if (const TLUnitRef cruiser = unitNamed(mGame, "Cruiser1"))
        {
            mRun.cruiserTargetNames = cruiser->EnemiesNames;
            mRun.cruiserUserTarget = cruiser->IsUserTarget;
        }
    }

    // "Destroyer1" selected, and the action panel's "Stop" clicked: the
    // panel shows the selection's buttons after the interface's update.
    void stopDestroyer()
    {
        if (!mStopSelected)
        {
            mStopSelected = true;
            runScript("tl_unselect_all (0)");
            runScript("tl_select_unit (0, 'Destroyer1')");
            return;
        }
        mStopDone = true;
        const TLUnitRef destroyer = unitNamed(mGame, "Destroyer1");
        mRun.destroyerAliveAtStop = destroyer && !destroyer->isDead();
        OgreExt::ButtonGuiElement* stop = player_hands::actionButton(*mGame.level, "Stop");
        mRun.stopButtonFound = stop != nullptr;
        if (stop == nullptr)
            return;
        if (const auto* ship = dynamic_cast<const TLShip*>(unitNamed(mGame, "Destroyer1").get());
            ship != nullptr && sailing(*ship))
            mDestinationWhenClicked = ship->getFinalTargetPoint();
        player_hands::click(*stop);
        mStopPending = true;
        mStopStep = mGame.level->getOnFrameStartedCount();
        // The Stop takes the guns' targets at once; free again, they may
        // pick one of their own in the frame's steps, as they are allowed to.
        if (const auto* ship = dynamic_cast<const TLShip*>(unitNamed(mGame, "Destroyer1").get()))
            mRun.destroyer.gunsWithoutTarget = gunsHoldNoTarget(*ship);
    }

    void noteDestroyer()
    {
        if (!mStopPending)
            return;
        mStopPending = false;
        const TLUnitRef unit = unitNamed(mGame, "Destroyer1");
        const auto* ship = dynamic_cast<const TLShip*>(unit.get());
        if (ship == nullptr)
            return;
        ShipAfterStop& after = mRun.destroyer;
        after.seen = true;
        after.queue = queueOf(*ship);
        after.sailingWhenClicked = mDestinationWhenClicked.has_value();
        after.destinationDropped =
            !sailing(*ship) || !mDestinationWhenClicked || ship->getFinalTargetPoint() != *mDestinationWhenClicked;
        after.attackPointCleared = ship->PointAttack == Ogre::Vector3::ZERO;
        after.protectedCleared = !ship->hasProtectedUnit();
    }

    static bool gunsHoldNoTarget(const TLShip& ship)
    {
        return std::none_of(ship.SubUnits.begin(), ship.SubUnits.end(), [](const TLUnit* sub) {
            return sub != nullptr && sub->isCannon() && sub->Target != nullptr;
        });
    }

    // Each dive bomber's queue when its first bomb leaves it.
    void noteDiveBombers()
    {
        for (const auto& [name, unit] : units().getUnits())
        {
            if (unit->TemplateName != "sample_bomb" || mBombs.count(name) != 0)
                continue;
            mBombs.insert(name);
            const std::string& thrower = unit->UnitWhoThrowBomb;
            if (std::find(std::begin(DIVE_BOMBERS), std::end(DIVE_BOMBERS), thrower) == std::end(DIVE_BOMBERS) ||
                mRun.diveBomberQueueAtFirstBomb.count(thrower) != 0)
                continue;
            const TLUnitRef bomber = unitNamed(mGame, thrower);
            mRun.diveBomberQueueAtFirstBomb[thrower] = bomber ? mLastDiveQueue[thrower] : std::string();
        }
        for (const char* name : DIVE_BOMBERS)
            if (const TLUnitRef bomber = unitNamed(mGame, name))
            {
                const std::string queue = queueOf(*bomber);
                if (startsWith(queue, "AIODiveBombing"))
                    mLastDiveQueue[name] = queue;
            }
    }

    void noteLosses()
    {
        // The aircraft that the mission script puts on the decks join after
        // the start, and those parked on a deck that sinks go with it within
        // the frame: a unit seen once and gone since is lost as well.
        for (auto seen = mTemplates.begin(); seen != mTemplates.end();)
        {
            const TLUnitRef unit = units().getUnit(seen->first);
            if (unit && !unit->isDead())
            {
                ++seen;
                continue;
            }
            mRun.deadTemplates.insert(seen->second);
            seen = mTemplates.erase(seen);
        }
        for (const auto& [name, unit] : units().getUnits())
        {
            if (unit->Parent != nullptr)
                continue;
            if (!unit->isDead() && mRun.deadTemplates.count(unit->TemplateName) == 0)
                mTemplates.emplace(name, unit->TemplateName);
            if (unit->isGround())
                mRun.groundTemplates.insert(unit->TemplateName);
            const auto start = mStartHealth.find(name);
            if (start != mStartHealth.end() && unit->getHealthFraction() < start->second)
                (unit->getPlayerId() == 0 ? mRun.side0Hurt : mRun.side1Hurt) = true;
        }
        mRun.playerLosses = units().PlayerLosses;
        mRun.enemyLosses = units().EnemyLosses;
        mRun.frags[0] = units().getFrags(0);
        mRun.frags[1] = units().getFrags(1);
    }

    StagedGame& mGame;
    OrdersRun& mRun;
    WatchedSide* mSides[2] = {nullptr, nullptr};
    std::map<std::string, float> mStartHealth;
    // The template of every unit on the field, by name, until it is lost.
    std::map<std::string, std::string> mTemplates;
    std::set<std::string> mBombs;
    std::map<std::string, std::string> mLastDiveQueue;
    std::optional<Ogre::Vector3> mDestinationWhenClicked;
    std::optional<std::int32_t> mStopStep;
    std::uint32_t mGroupMovesBefore = 0;
    bool mFightersSent = false;
    bool mFightersPending = false;
    bool mRectangleDone = false;
    bool mRectanglePending = false;
    bool mStopSelected = false;
    bool mStopDone = false;
    bool mStopPending = false;
};

// The battle from `seed` with the three orders, for up to `lastStep` steps
// or until a side has no ship left; the digest after every 100th step.  A
// drawn run draws every fiftieth frame, which puts the battle's units and
// lasting effects before the renderer, and steps the others with the scene
// brought up to date; a run that is not drawn steps the same battle without
// the renderer.
constexpr std::int32_t ORDERS_DRAWN_EVERY = 50;

OrdersRun play(std::uint32_t seed, std::int32_t lastStep, bool drawn)
{
    OrdersRun run;
    SampleBattleRun battle(seed);
    if (!battle.started())
        return run;
    StagedGame& game = battle.game;
    // Single play: the orders run here, not through a network game.
    EXPECT_FALSE(game.level->hasNetClient());
    EXPECT_FALSE(game.level->isCooperative());
    EXPECT_EQ(0, game.level->getMyPlayerNum());
    OrdersPlay orders(game, run);
    orders.start();
    for (std::int32_t frame = 1; game.level->getOnFrameStartedCount() < lastStep; ++frame)
    {
        orders.beforeFrame(frame, game.level->getOnFrameStartedCount());
        if (::testing::Test::HasFatalFailure() || !(drawn && frame % ORDERS_DRAWN_EVERY == 0 ? game.frame() : game.step()))
        {
            ADD_FAILURE() << "the run ended at step " << game.level->getOnFrameStartedCount();
            break;
        }
        orders.afterFrame();
        battle.noteDigest(run.digests);
        if ((run.sideLost = orders.oneSideWithoutShips()))
            break;
    }
    run.lastStep = game.level->getOnFrameStartedCount();
    orders.finish();
    run.end = battle.end();
    return run;
}

// Each seed's watched run is long: one process plays it once for every
// check that reads it.
const OrdersRun& watchedRun(std::uint32_t seed)
{
    static std::map<std::uint32_t, OrdersRun> runs;
    const auto found = runs.find(seed);
    if (found != runs.end())
        return found->second;
    return runs.emplace(seed, play(seed, ORDERS_LAST_STEP, true)).first->second;
}

class TacticLevelSampleOrders : public ::testing::TestWithParam<std::uint32_t>
{
};

std::int32_t countOf(const std::map<std::string, std::int32_t>& counts, const std::string& key)
{
    const auto found = counts.find(key);
    return found != counts.end() ? found->second : 0;
}
}

TEST_P(TacticLevelSampleOrders, ordersOfThePlayerAndTheComputerDoWhatTheySay)
{
    SKIP_WITHOUT_DISPLAY();
    const OrdersRun& run = watchedRun(GetParam());
    EXPECT_TRUE(run.lastStep >= ORDERS_LAST_STEP || run.sideLost) << "ended at step " << run.lastStep;
    {
        SCOPED_TRACE("the computer's control acts first in its 67th step");
        // The local player's side is never the computer's.
        EXPECT_TRUE(run.controlSteps[0].empty()) << ::testing::PrintToString(run.controlSteps[0]);
        ASSERT_FALSE(run.controlSteps[1].empty());
        EXPECT_EQ(COMPUTER_FIRST_STEP, run.controlSteps[1].front());
    }
    {
        SCOPED_TRACE("the fighters sent ahead of the dive bombers");
        for (const char* name : FIGHTERS)
        {
            EXPECT_EQ("AIOExecuteCommands.AICMoveTo", run.fighterQueues.count(name) ? run.fighterQueues.at(name) : "")
                << name;
            EXPECT_EQ(1u, run.fightersWithEnemyTarget.count(name)) << name << " never had an enemy target";
        }
        EXPECT_EQ(1u, run.groupMovesAdded);
        // Each goal is the point plus the fighter's offset from the pair's
        // centre; the pair flew on for one step before the order ran.
        ASSERT_EQ(2u, run.fighterGoals.size());
        ASSERT_EQ(2u, run.fighterPlaces.size());
        EXPECT_LT(((run.fighterGoals[0] + run.fighterGoals[1]) * 0.5f).distance(run.sentTo), 1.0f);
        const Ogre::Vector2 apart = run.fighterGoals[1] - run.fighterGoals[0];
        EXPECT_LT(apart.distance(run.fighterPlaces[1] - run.fighterPlaces[0]), FIGHTER_STEP_DRIFT);
    }
    {
        SCOPED_TRACE("the rectangle dragged over Destroyer2");
        EXPECT_TRUE(run.rectangleGiven);
        EXPECT_NE(run.cruiserTargetNames.end(),
                  std::find(run.cruiserTargetNames.begin(), run.cruiserTargetNames.end(), "Destroyer2"))
            << ::testing::PrintToString(run.cruiserTargetNames);
        EXPECT_FALSE(run.cruiserUserTarget);
    }
    {
        SCOPED_TRACE("the carrier sent ahead");
        ASSERT_TRUE(run.carrier.sent);
        EXPECT_TRUE(run.carrier.lost || run.carrier.nearest < ARRIVED)
            << "came no nearer than " << run.carrier.nearest << " to " << run.carrier.goal;
    }
    {
        SCOPED_TRACE("Stop clicked for Destroyer1");
        ASSERT_TRUE(run.destroyerAliveAtStop) << "Destroyer1 was lost before Stop";
        ASSERT_TRUE(run.stopButtonFound);
        const ShipAfterStop& after = run.destroyer;
        ASSERT_TRUE(after.seen);
        EXPECT_TRUE(after.queue.empty() || after.queue == "AIOExecuteCommands.AICShipStop") << after.queue;
        // Sent off a hundred steps before, it sails when Stop is clicked.
        EXPECT_TRUE(after.sailingWhenClicked)
            << "Destroyer1 lay still when Stop was clicked; sent with " << run.destroyerSent.queue.value_or("?")
            << (run.destroyerSent.sailing ? ", sailing" : ", not sailing");
        EXPECT_TRUE(after.destinationDropped);
        EXPECT_TRUE(after.attackPointCleared);
        EXPECT_TRUE(after.protectedCleared);
        EXPECT_TRUE(after.gunsWithoutTarget);
        EXPECT_TRUE(after.watchedStopped);
        EXPECT_FALSE(after.resumedAt.has_value())
            << "Destroyer1 sailed for " << run.destroyerSent.goal << " again at step " << after.resumedAt.value_or(-1);
    }
    {
        SCOPED_TRACE("losses and frags");
        EXPECT_TRUE(run.side0Hurt);
        EXPECT_TRUE(run.side1Hurt);
        ASSERT_FALSE(run.deadTemplates.empty());
        const std::int32_t lost = countOf(run.playerLosses, "Ship") + countOf(run.playerLosses, "Air") +
                                  countOf(run.enemyLosses, "Ship") + countOf(run.enemyLosses, "Air");
        EXPECT_GT(lost, 0);
        std::int32_t byTemplate = 0;
        for (const std::string& kind : run.deadTemplates)
            if (run.groundTemplates.count(kind) == 0)
                byTemplate += countOf(run.playerLosses, kind) + countOf(run.enemyLosses, kind);
        EXPECT_EQ(lost, byTemplate);
    }
    expectCleanEnd(run.end);
}

// A dive bomber that the computer sends against a ship is given its target
// and no dive order: its bombs leave it from its own run.  Single play
// counts each loss under its kind but scores no frag; frags are a network
// game's.
TEST_P(TacticLevelSampleOrders, diveBombersBombFromTheirOwnRunAndSinglePlayCountsLossesWithoutFrags)
{
    SKIP_WITHOUT_DISPLAY();
    const OrdersRun& run = watchedRun(GetParam());
    EXPECT_FALSE(run.diveBomberQueueAtFirstBomb.empty()) << "no dive bomber dropped a bomb";
    for (const auto& [name, queue] : run.diveBomberQueueAtFirstBomb)
        EXPECT_EQ("", queue) << name << " had a dive order before its first bomb";
    const std::int32_t lost = countOf(run.playerLosses, "Ship") + countOf(run.playerLosses, "Air") +
                              countOf(run.enemyLosses, "Ship") + countOf(run.enemyLosses, "Air");
    EXPECT_GT(lost, 0) << "nothing was lost, so no frag could have been scored";
    EXPECT_EQ(0, run.frags[0]);
    EXPECT_EQ(0, run.frags[1]);
    EXPECT_TRUE(errorLines(run.end.log).empty()) << ::testing::PrintToString(errorLines(run.end.log));
}

INSTANTIATE_TEST_SUITE_P(Seeds, TacticLevelSampleOrders, ::testing::ValuesIn(ORDERS_SEEDS),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "seed" + std::to_string(info.param);
                         });

TEST(TacticLevelSampleOrdersRepeated, twoRunsWithTheSameOrdersAgreeAndAnotherSeedSplitsEarly)
{
    SKIP_WITHOUT_DISPLAY();
    const OrdersRun& first = watchedRun(SEED);
    const auto ballast = scatterHeap();
    const OrdersRun second = play(SEED, ORDERS_LAST_STEP, false);
    expectCleanEnd(second.end);
    ASSERT_FALSE(first.digests.empty());
    expectEqualDigests(first.digests, second.digests);

    const OrdersRun other = play(OTHER_SEED, OTHER_SEED_STEPS, false);
    expectCleanEnd(other.end);
    expectSplitByTheEnd(first.digests, other.digests);
}
