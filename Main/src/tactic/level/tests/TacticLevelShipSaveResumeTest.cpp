// A cruiser sent along a route into the guns of the other side, with a
// destroyer escorting it, saved with the whole battle while both fire and
// are fired at: once a fresh activation has built the battle from the save,
// every step after it must leave the two ships where the unsaved battle
// left them, with the same fires and anti-aircraft guns, and every gun laid
// and reloading as the unsaved battle's.

#include "TLSaveResume.h"

#include "TLCannonUnit.h"
#include "TLShip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ios>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace sample_fight;
using namespace save_resume;

// From 2024 to 2027 the cruiser loses the fight, or no ship burns, before
// the steps compared are over.
constexpr std::uint32_t SHIPS_SEED = 2028;
constexpr std::int32_t SHIPS_SAVE_STEP = 400;
constexpr std::int32_t SHIPS_STEPS_AFTER_SAVE = 600;
const char* const CRUISER = "Cruiser1";
const char* const ESCORT = "Destroyer1";
// Where the cruiser is sent, past the other side's destroyers: it turns
// onto its way around the island while its guns fight them, and sets off
// late in the steps compared.
const Ogre::Vector3 CRUISER_GOAL(2400.0f, 0.0f, 1300.0f);

using ShipLines = std::map<std::int32_t, std::string>;

void writeExactFloat(std::ostringstream& out, float value)
{
    // Exact: a rounding apart is a battle apart.
    out << std::hexfloat << value << std::defaultfloat << ' ';
}

void writeGun(std::ostringstream& out, TLCannonUnit& gun)
{
    float yaw = 0.0f;
    float elevation = 0.0f;
    gun.getTurretAngles(yaw, elevation);
    out << "\n  " << gun.getNameRef() << ' ';
    for (const float angle : {yaw, elevation, gun.mMyYAngle, gun.mWeaponYAngle, gun.mStvolAngleToTarget})
        writeExactFloat(out, angle);
    out << "reload " << gun.ReloadCounter << ' ' << gun.TimeToReloadBomb << ' ' << gun.TimeToReloadTorpedo << ' '
        << gun.mTimeToReloadAntiAir << ' ' << gun.TimeLastFire << ' ' << gun.mCountCiclesWithoutFire << " target "
        << (gun.Target != nullptr ? gun.Target->getName() : std::string("-"));
}

// The ship's place and heading, its fires by port and smoke, its
// anti-aircraft count and each of its guns.
std::string shipLine(TLUnitManager& units, const std::string& name)
{
    std::ostringstream out;
    out << name;
    auto* ship = dynamic_cast<TLShip*>(units.getUnit(name).get());
    if (ship == nullptr)
        return out.str() + " gone";
    out << ' ';
    const Ogre::Vector3& at = ship->getPosition();
    const Ogre::Quaternion& q = ship->getOrientation();
    for (const float value : {at.x, at.y, at.z, q.w, q.x, q.y, q.z, ship->OrientationAngle, ship->getHealth()})
        writeExactFloat(out, value);
    out << "fires";
    for (std::size_t fire = 0; fire < ship->getFireCount(); ++fire)
        out << ' ' << ship->getFirePortIndex(fire) << ':' << ship->getFireSmoke(fire);
    out << " aa " << ship->AACount << " escorts " << ship->getProtectedUnitName() << '/'
        << ship->getFollowUnitName() << " route " << ship->CurTargetPoints.size() << ' '
        << ship->GlobalTargetPos.size() << ' ';
    const Ogre::Vector3 goal = ship->getFinalTargetPoint();
    for (const float value : {goal.x, goal.z})
        writeExactFloat(out, value);
    std::vector<TLUnit*> mounts;
    ship->collectSubUnits(mounts);
    for (TLUnit* mount : mounts)
        if (auto* gun = dynamic_cast<TLCannonUnit*>(mount))
            writeGun(out, *gun);
    return out.str();
}

// What the steps compared must have shown, for the comparison to mean
// anything: the guns laid and fired, the cruiser hit, turned and burning,
// anti-aircraft guns lost.
struct Fight
{
    std::int32_t rounds = 0;
    std::int32_t layings = 0;
    std::int32_t firesLit = 0;
    std::int32_t aaLost = 0;
    float turned = 0.0f;
    float healthLost = 0.0f;
};

class FightWatch
{
public:
    void note(TLUnitManager& units)
    {
        for (const char* name : {CRUISER, ESCORT})
            if (auto* ship = dynamic_cast<TLShip*>(units.getUnit(name).get()))
                noteShip(*ship, name == CRUISER);
    }
    Fight fight;

private:
    struct Gun
    {
        std::int32_t reload = 0;
        float yaw = 0.0f;
    };
    struct Ship
    {
        std::size_t fires = 0;
        std::int32_t aa = 0;
        float heading = 0.0f;
        float health = 0.0f;
    };

    void noteShip(TLShip& ship, bool cruiser)
    {
        const auto [was, first] = mShips.try_emplace(ship.getNameRef());
        Ship& last = was->second;
        if (!first)
        {
            fight.firesLit += static_cast<std::int32_t>(ship.getFireCount() > last.fires);
            fight.aaLost += std::max(0, last.aa - ship.AACount);
            if (cruiser)
            {
                fight.turned += std::abs(ship.OrientationAngle - last.heading);
                fight.healthLost += std::max(0.0f, last.health - ship.getHealth());
            }
        }
        last = Ship{ship.getFireCount(), ship.AACount, ship.OrientationAngle, ship.getHealth()};
        std::vector<TLUnit*> mounts;
        ship.collectSubUnits(mounts);
        for (TLUnit* mount : mounts)
            if (auto* gun = dynamic_cast<TLCannonUnit*>(mount))
                noteGun(*gun);
    }
    void noteGun(TLCannonUnit& gun)
    {
        float yaw = 0.0f;
        float elevation = 0.0f;
        gun.getTurretAngles(yaw, elevation);
        const auto [was, first] = mGuns.try_emplace(gun.getNameRef());
        if (!first)
        {
            fight.rounds += static_cast<std::int32_t>(gun.TimeToReloadBomb > was->second.reload);
            fight.layings += static_cast<std::int32_t>(yaw != was->second.yaw);
        }
        was->second = Gun{gun.TimeToReloadBomb, yaw};
    }

    std::map<std::string, Ship> mShips;
    std::map<std::string, Gun> mGuns;
};

struct Watched
{
    ShipLines ships;
    FightWatch watch;
};

void watchShips(StagedGame& game, Watched& watched, std::int32_t from)
{
    const TacticLevelModule& level = *game.level;
    game.level->setFrameDriver(std::make_unique<StepWatchDriver>(level, [&level, &watched, from](std::int32_t step) {
        if (step < from)
            return;
        TLUnitManager& units = *level.getUnitManager();
        watched.ships[step] = shipLine(units, CRUISER) + '\n' + shipLine(units, ESCORT);
        watched.watch.note(units);
    }));
}

// The orders a player would have given before the fight: the cruiser on
// its way, the destroyer keeping by it.
bool sendTheCruiserWithItsEscort(TLUnitManager& units)
{
    auto* cruiser = dynamic_cast<TLShip*>(units.getUnit(CRUISER).get());
    auto* escort = dynamic_cast<TLShip*>(units.getUnit(ESCORT).get());
    if (cruiser == nullptr || escort == nullptr)
        return false;
    cruiser->moveTo(CRUISER_GOAL.x, CRUISER_GOAL.y, CRUISER_GOAL.z, 0, 1);
    escort->setFollowUnit(cruiser);
    escort->ProtectedUnit = CRUISER;
    return true;
}

struct SavedShips
{
    ObjectAttributeRef section;
    std::int32_t step = 0;
    Watched watched;
};

SavedShips playShipsAndSave()
{
    SavedShips saved;
    SampleBattleRun run(SHIPS_SEED);
    if (!run.started())
        return saved;
    EXPECT_TRUE(sendTheCruiserWithItsEscort(*run.game.level->getUnitManager()));
    watchShips(run.game, saved.watched, SHIPS_SAVE_STEP);
    EXPECT_TRUE(runUntil(run.game, SHIPS_SAVE_STEP));
    saved.section = run.game.level->saveAll();
    saved.step = run.game.level->getOnFrameStartedCount();
    EXPECT_TRUE(runUntil(run.game, saved.step + SHIPS_STEPS_AFTER_SAVE));
    expectCleanEnd(run.end());
    return saved;
}

Watched playShipsLoaded(const SavedShips& saved)
{
    Watched watched;
    StagedGame game;
    EXPECT_TRUE(game.ready()) << game.installation.log();
    if (!game.ready())
        return watched;
    const Census census;
    game.level->setSavedBattle(AttributeRef(saved.section));
    game.activate();
    sample_fight::watchPastTheEnd(game);
    EXPECT_EQ(saved.step, game.level->getOnFrameStartedCount());
    watchShips(game, watched, saved.step);
    EXPECT_TRUE(runUntil(game, saved.step + SHIPS_STEPS_AFTER_SAVE));
    EXPECT_TRUE(errorLines(game.installation.log()).empty())
        << ::testing::PrintToString(errorLines(game.installation.log()));
    expectCleanEnd(deactivate(game, census));
    return watched;
}
}

TEST(TacticLevelShipSaveResume, aCruiserAndItsEscortUnderFireGoOnAsIfTheBattleHadNeverBeenSaved)
{
    SKIP_WITHOUT_DISPLAY();
    const SavedShips saved = playShipsAndSave();
    ASSERT_TRUE(saved.section);
    const Watched loaded = playShipsLoaded(saved);
    const std::int32_t end = saved.step + SHIPS_STEPS_AFTER_SAVE;
    for (std::int32_t step = saved.step + 1; step <= end; ++step)
    {
        const auto unsaved = saved.watched.ships.find(step);
        const auto again = loaded.ships.find(step);
        ASSERT_NE(saved.watched.ships.end(), unsaved) << step;
        ASSERT_NE(loaded.ships.end(), again) << "the loaded battle never reached step " << step;
        ASSERT_TRUE(unsaved->second == again->second)
            << "parted at step " << step << firstDifference(unsaved->second, again->second);
    }
    const Fight& fight = saved.watched.watch.fight;
    EXPECT_GT(fight.rounds, 20) << "the guns fired and reloaded";
    EXPECT_GT(fight.layings, 100) << "the guns were laid";
    EXPECT_GT(fight.firesLit, 0) << "a ship caught fire";
    EXPECT_GT(fight.aaLost, 0) << "an anti-aircraft gun was lost";
    EXPECT_GT(fight.turned, 0.2f) << "the cruiser turned";
    EXPECT_GT(fight.healthLost, 0.0f) << "the cruiser was hit";
    EXPECT_NE(std::string::npos, saved.watched.ships.at(end).find("escorts Cruiser1/Cruiser1"))
        << "the destroyer escorts the cruiser to the end";
}
