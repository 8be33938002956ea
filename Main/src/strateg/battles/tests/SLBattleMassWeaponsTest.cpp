/*
 * Runs nuclear and biological strikes against a small battle and checks who drops, what is
 * announced and what is lost. StrikeFight builds the scene: a base with four buildings, an
 * attacking cruiser, recorded messages and bombers on request. Some tests go through
 * useMassWeapons(), which counts carriers down minute by minute; others call dropNuclearBombs() or
 * destroyBaseBuilding() directly. Where a loss depends on chance, the test reads the coming random
 * draws, puts the table position back and then strikes, so set-up and draw order must match what
 * the battle does.
 */
#include "SLBattleTestSupport.h"

#include "OgreExt/Math.h"
#include "SLAmmoLoadout.h"
#include "SLBaseBuilder.h"
#include "SLMen.h"
#include "SLMessageManager.h"
#include "SLMessageTestSupport.h"
#include "SLMortalityProcess.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include <gtest/gtest.h>

namespace
{
using UnitRef = SharedRef<SLUnit>;
const char* const BOMBER_MODEL = "Airplanes.SampleFighter";
const char* const ATOM_BOMB = "sample_atom_bomb";
const char* const BIO_BOMB = "test_bio_bomb";
const char* const NUKE_MINE = "IDS_MSG_OnNuclearBombingMyPlayer";
const char* const NUKE_ENEMY = "IDS_MSG_OnNuclearBombingEnemy";
const char* const BIO_MINE = "IDS_MSG_OnBioBombingMyPlayer";
const char* const BIO_ENEMY = "IDS_MSG_OnBioBombingEnemy";
// Every test runs over these seeds of the synchronised table.
const std::uint32_t STRIKE_SEEDS[] = {1u, 5u, 77u, 123u, 2024u, 4242u};

// Widens char by char, which is right only for ASCII text such as the message keys.
StringW wide(const char* text)
{
    const std::string narrow(text);
    return StringW(narrow.begin(), narrow.end());
}

// Brings a fresh formation's parameters up to date and returns the same reference, so the call
// fits into an initialiser list.
SLFormation& joined(SLFormation& formation)
{
    formation.updateParams();
    return formation;
}

// The battle at a base whose owner the other side attacks with a cruiser;
// the messages are recorded as their keys.
struct StrikeFight
{
    // The attacker belongs to whichever side doesn't own the base, so passing FIRST as owner turns
    // the whole fight round and makes SECOND the bombing side.
    explicit StrikeFight(std::uint8_t owner = SLBattleWorld::SECOND)
        : enemy(owner == SLBattleWorld::FIRST ? SLBattleWorld::SECOND : SLBattleWorld::FIRST),
          base(world.base("SampleBase", owner)), attacker(joined(world.force(enemy, {CRUISER}))),
          battle(std::make_unique<SLBattle>(0))
    {
        base.setZoneId(0);
        base.setPosition(Ogre::Vector2(50.0f, 50.0f));
        auto list = std::make_unique<RecordingMessageList>();
        // The raw pointer is taken before ownership moves to the message manager. It is good only
        // while `messages` lives.
        lines = list.get();
        messages = std::make_unique<SLMessageManager>(std::move(list), std::make_unique<RecordingMessageList>());
        // The text of each message is its own key plus the parameter, so a posted line can be
        // recognised by its key. A strike message then reads as the key, a line break and the
        // battle's title.
        for (const char* key : {NUKE_MINE, NUKE_ENEMY, BIO_MINE, BIO_ENEMY})
            world.host.specTexts[key] = wide(key) + u"%par1%";
        writeChildValue<StringAttribute>(getChildObject(world.node("Ammos"), BIO_BOMB, true), "WarHeadTyp",
                                         std::string("Biolog"));
        // Two bunkers and two houses make four buildings. They must stand before setBase(), which
        // is when the battle counts the base's buildings; the tests that look ahead in the random
        // table rely on this number.
        for (const char* kind : {"Bunker", "Bunker", "House", "House"})
            EXPECT_TRUE(base.getBuilder().addBuilding(kind, ""));
        battle->setBase(attacker.getId(), base.getId());
    }
    // Ends the message manager before the members are destroyed, so it goes while the racks, the
    // battle and the world still exist.
    ~StrikeFight() { messages.reset(); }
    // An aircraft of the player with `count` of the ammunition loaded.
    UnitRef bomber(std::uint8_t player, const char* ammo, std::int32_t count)
    {
        const UnitRef plane = world.get(world.owned(player, BOMBER_MODEL));
        SLAmmoAmounts& rack = racks[plane->getId()];
        // The rack has room for at least one bomb even when `count` is 0, so a carrier that spent
        // its bombs is one with a usable rack and nothing loaded.
        rack[ammo] = float(std::max(count, 1));
        plane->getLoadout()->setRack(0, &rack);
        plane->getLoadout()->loadAmmo(ammo, count);
        return plane;
    }
    std::size_t posted(const char* key) const { return posted(wide(key)); }
    // Counts the lines that contain the text, not how often it occurs in them. This works for the
    // four keys because none of them is part of another.
    std::size_t posted(const StringW& wanted) const
    {
        std::size_t count = 0;
        for (const auto& line : lines->lines)
            count += line.text.find(wanted) != StringW::npos ? 1 : 0;
        return count;
    }
    // Returns the process types in the order the base holds them, so callers compare order as well
    // as content. The running time of each process is checked on the way.
    std::vector<std::int32_t> mortality() const
    {
        std::vector<std::int32_t> kinds;
        for (const auto& process : base.getMortalityProcesses())
        {
            kinds.push_back(process->mType);
            EXPECT_EQ(process->mMaxTime, 129600);
        }
        return kinds;
    }
    // Zone 0 is the one the constructor assigns to the base.
    SLZone& zone() const { return *world.zones->getZone(0); }

    // Declared first, so that it is built before `base` and `attacker`, which refer to objects
    // made by it, and is destroyed after all the other members.
    SLBattleWorld world;
    std::uint8_t enemy;
    SLBase& base;
    SLFormation& attacker;
    std::unique_ptr<SLBattle> battle;
    RecordingMessageList* lines = nullptr;
    std::unique_ptr<SLMessageManager> messages;
    // Keyed by unit id. A std::map doesn't move its elements on insertion, so the pointer given to
    // setRack() stays good when another bomber is added.
    std::map<std::int32_t, SLAmmoAmounts> racks;
};

// The kinds of the base that have buildings.
std::vector<std::string> builtKinds(const SLBase& base)
{
    std::vector<std::string> kinds;
    const ObjectAttributeRef tree = base.getBuildings();
    for (auto kind = tree->childrenBegin(); kind != tree->childrenEnd(); ++kind)
    {
        // A kind may have no "Buildings" child, or one left empty after its last building went;
        // both are passed over. The `false` asks for the child without creating it.
        const ObjectAttributeRef buildings = getChildObject(ObjectAttributeRef(kind->second), "Buildings", false);
        if (buildings && buildings->childCount() > 0)
            kinds.push_back(kind->first);
    }
    return kinds;
}

// Gives the base's live subtree, not a snapshot: a reference taken before a strike shows the
// buildings left after it.
ObjectAttributeRef buildingsOf(const SLBase& base, const std::string& kind)
{
    return getChildObject(getChildObject(base.getBuildings(), kind, false), "Buildings", false);
}

// Writes to the kind's entry in the world's data rather than to the base, so the value holds for
// all buildings of that kind.
void setKindValue(StrikeFight& fight, const std::string& kind, const char* key, std::int32_t value)
{
    writeChildValue<IntegerAttribute>(getChildObject(fight.world.node("Buildings"), kind, true), key, value);
}
}

// Each case lists one carrier with the full countdown and runs six minutes. A drop needs an enemy
// base and a loaded bomb. A carrier that may not drop here stays listed, while one without bombs
// is taken off the list when its time is up, with no strike and no message.
TEST(SLBattleMassWeapons, aCarrierDropsInTheFifthMinuteAfterJoiningOnlyOnAnEnemyBase)
{
    struct Case
    {
        const char* name;
        bool ownersCarrier;
        bool atSea;
        int kind;
        std::int32_t bombs;
        bool drops;
        bool stays;
    };
    const Case cases[] = {
        {"a nuclear carrier of the attacker", false, false, SLBattle::MASS_WEAPON_NUCLEAR, 1, true, false},
        {"a biological carrier of the attacker", false, false, SLBattle::MASS_WEAPON_BIOLOGICAL, 1, true, false},
        {"a nuclear carrier of the base's owner", true, false, SLBattle::MASS_WEAPON_NUCLEAR, 1, false, true},
        {"a biological carrier at sea", false, true, SLBattle::MASS_WEAPON_BIOLOGICAL, 1, false, true},
        {"a nuclear carrier at sea", false, true, SLBattle::MASS_WEAPON_NUCLEAR, 1, false, true},
        {"a carrier that spent its bombs", false, false, SLBattle::MASS_WEAPON_NUCLEAR, 0, false, false},
    };
    for (std::uint32_t seed : STRIKE_SEEDS)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            OgreExt::Math::buildRandTable(seed);
            StrikeFight fight;
            // Replaces the base battle by one between two formations. The new battle is fully
            // built, and has taken over the attacker, before the assignment destroys the old one.
            if (c.atSea)
            {
                SLFormation& other = joined(fight.world.force(SLBattleWorld::SECOND, {CRUISER}));
                fight.battle = std::make_unique<SLBattle>(1, fight.attacker.getId(), other.getId());
            }
            const bool nuclear = c.kind == SLBattle::MASS_WEAPON_NUCLEAR;
            const std::uint8_t side = c.ownersCarrier ? SLBattleWorld::SECOND : SLBattleWorld::FIRST;
            const UnitRef plane = fight.bomber(side, nuclear ? ATOM_BOMB : BIO_BOMB, c.bombs);
            auto& carriers = nuclear ? fight.battle->nuclearBombCarriers : fight.battle->bioBombCarriers;
            carriers[plane->getId()] = SLBattle::MASS_WEAPON_COUNTDOWN;
            // The notices have two slots per side, picked by kind: for nuclear bombs slot 1
            // belongs to the attacker and slot 3 to the base's owner, for biological ones slots 0
            // and 2.
            const std::size_t notice = std::size_t((c.ownersCarrier ? 2 : 0) + c.kind);

            // Four calls must change nothing yet: no bomb is counted, and even the carrier without
            // bombs is still listed.
            for (int minute = 1; minute < 5; ++minute)
                fight.battle->useMassWeapons(c.kind);
            EXPECT_EQ(fight.battle->massWeaponNotices.at(notice), 0);
            EXPECT_EQ(carriers.count(plane->getId()), 1u);
            fight.battle->useMassWeapons(c.kind);
            // The fifth call above is the one that drops. This sixth call shows that a carrier
            // which is done doesn't strike again, since the notice has to stay at 1.
            fight.battle->useMassWeapons(c.kind);

            EXPECT_EQ(fight.battle->massWeaponNotices.at(notice), c.drops ? 1 : 0);
            EXPECT_EQ(carriers.count(plane->getId()), c.stays ? 1u : 0u);
            EXPECT_EQ(plane->getLoadout()->getLoaded(nuclear ? ATOM_BOMB : BIO_BOMB), c.drops ? 0.0f : float(c.bombs));
            const std::size_t messages = fight.posted(NUKE_MINE) + fight.posted(BIO_MINE);
            EXPECT_EQ(messages, c.drops ? 1u : 0u);
            // The battle at sea has no base, so the base's mortality processes are compared only
            // in the other cases.
            if (!c.atSea)
                EXPECT_EQ(fight.mortality().empty(), !c.drops);
        }
}

// Two carriers drop 2 + 1 bombs in the same minute. The notice counter must reach 3, while the
// message and the mortality processes appear once for the whole strike: one process of type 1 for
// nuclear bombs, types 2 and 3 for biological ones.
TEST(SLBattleMassWeapons, eachKindAndSideIsAnnouncedOnceAndEveryBombCounted)
{
    struct Case
    {
        const char* name;
        std::uint8_t owner;
        int kind;
        const char* message;
        std::vector<std::int32_t> processes;
        std::size_t notice;
    };
    const Case cases[] = {
        {"local nuclear bombs", SLBattleWorld::SECOND, SLBattle::MASS_WEAPON_NUCLEAR, NUKE_MINE, {1}, 1},
        {"local biological bombs", SLBattleWorld::SECOND, SLBattle::MASS_WEAPON_BIOLOGICAL, BIO_MINE, {2, 3}, 0},
        {"the other side's nuclear bombs", SLBattleWorld::FIRST, SLBattle::MASS_WEAPON_NUCLEAR, NUKE_ENEMY, {1}, 3},
        {"the other side's biological bombs", SLBattleWorld::FIRST, SLBattle::MASS_WEAPON_BIOLOGICAL, BIO_ENEMY,
         {2, 3}, 2},
    };
    for (std::uint32_t seed : STRIKE_SEEDS)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            OgreExt::Math::buildRandTable(seed);
            StrikeFight fight(c.owner);
            const bool nuclear = c.kind == SLBattle::MASS_WEAPON_NUCLEAR;
            auto& carriers = nuclear ? fight.battle->nuclearBombCarriers : fight.battle->bioBombCarriers;
            const UnitRef first = fight.bomber(fight.enemy, nuclear ? ATOM_BOMB : BIO_BOMB, 2);
            const UnitRef second = fight.bomber(fight.enemy, nuclear ? ATOM_BOMB : BIO_BOMB, 1);
            // With 1 left on the countdown, both carriers drop in the single call below.
            carriers[first->getId()] = 1;
            carriers[second->getId()] = 1;

            fight.battle->useMassWeapons(c.kind);

            EXPECT_EQ(fight.posted(c.message), 1u);
            // Summing over all four keys catches a message of the wrong kind or side, which the
            // check of the expected key alone would miss.
            std::size_t announcements = 0;
            for (const char* key : {NUKE_MINE, NUKE_ENEMY, BIO_MINE, BIO_ENEMY})
                announcements += fight.posted(key);
            EXPECT_EQ(announcements, 1u);
            EXPECT_EQ(fight.posted(wide(c.message) + u"\n" + makeBattleTitle(*fight.battle)), 1u);
            EXPECT_EQ(fight.mortality(), c.processes);
            // All three bombs go into the one slot of this side and kind; the other three slots
            // stay at 0.
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_EQ(fight.battle->massWeaponNotices.at(k), k == c.notice ? 3 : 0);
            EXPECT_TRUE(carriers.empty());
        }
}

// The dead are a random share between 0 and 0.2 of the kind's "Personal" value, not of the base's
// population. With 100 staff and a draw of 0.13, 13 of the 1000 people die. A base without people
// must stay at 0 instead of going negative.
TEST(SLBattleMassWeapons, aDestroyedBuildingKillsUpToAFifthOfItsStaff)
{
    struct Case
    {
        const char* name;
        std::int32_t people;
    };
    const Case cases[] = {{"a base of 1000 people", 1000}, {"a base without people", 0}};
    for (std::uint32_t seed : STRIKE_SEEDS)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            StrikeFight fight;
            const std::vector<std::string> kinds = builtKinds(fight.base);
            ASSERT_FALSE(kinds.empty());
            const std::string& kind = kinds.front();
            setKindValue(fight, kind, "Personal", 100);
            SLMen& people = fight.base.getMen();
            people.scale(1.0f);
            if (c.people > 0)
                people.addMen(0, 0, c.people, 0.5f);
            // The loss is measured against this total, so the pool has to hold the people of the
            // case and nobody else.
            ASSERT_EQ(people.getTotal(), c.people);
            const ObjectAttributeRef buildings = buildingsOf(fight.base, kind);
            // The name is copied, because the building's node is gone after the call and its
            // absence is looked up by this name.
            const std::string building = buildings->childrenBegin()->first;
            const std::size_t before = buildings->childCount();
            OgreExt::Math::buildRandTable(seed);
            // Reads the draw that destroyBaseBuilding() is about to use: remember the position,
            // draw with the same range, go back. No other draw may come between the restored
            // position and the call.
            const std::uint16_t position = OgreExt::Math::GetRandomPos();
            const float draw = OgreExt::Math::RangeRandom(0.0f, 0.2f);
            OgreExt::Math::SetRandomPos(position);

            fight.battle->destroyBaseBuilding(kind + ".Buildings." + building);

            EXPECT_EQ(buildings->childCount(), before - 1);
            EXPECT_FALSE(buildings->getChild(building));
            if (c.people > 0)
                EXPECT_NEAR(c.people - people.getTotal(), draw * 100.0f, 1.0f);
            else
                EXPECT_EQ(people.getTotal(), 0);
        }
}

// The path ends at "Buildings" and names no building. The error has to be logged with the path,
// and neither the building tree nor the number of people may change.
TEST(SLBattleMassWeapons, aPathWithoutABuildingIsLoggedAndChangesNothing)
{
    StrikeFight fight;
    const std::int32_t people = fight.base.getMen().getTotal();
    const std::string before = fight.base.getBuildings()->toString();

    fight.battle->destroyBaseBuilding("Artillery.Buildings");

    EXPECT_TRUE(fight.world.logged("Artillery.Buildings"));
    EXPECT_EQ(fight.base.getBuildings()->toString(), before);
    EXPECT_EQ(fight.base.getMen().getTotal(), people);
}

TEST(SLBattleMassWeapons, aNuclearBombStrikesBuildingsAndTheZone)
{
    struct Case
    {
        const char* name;
        std::int32_t population;
        std::int32_t highest;
        std::int32_t lowest;
    };
    // Equal bounds demand an exact result: 300,000 people lose 60,000. The zone of 40,000 is
    // smaller than that loss and may keep at most 400, one in a hundred.
    const Case cases[] = {
        {"a zone of 300,000", 300000, 240000, 240000},
        {"a zone of 40,000", 40000, 400, 0},
    };
    for (std::uint32_t seed : STRIKE_SEEDS)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            OgreExt::Math::buildRandTable(seed);
            StrikeFight fight;
            const std::vector<std::string> kinds = builtKinds(fight.base);
            ASSERT_GE(kinds.size(), 2u);
            // The chance is given in thousandths. At 1000 every building of the first kind falls
            // whatever the draw; at 300 a building of the second kind falls with a chance of 0.3,
            // and a survivor loses 0.3 of the maximum health.
            setKindValue(fight, kinds[0], "Nuc_Dest_Prob", 1000);
            setKindValue(fight, kinds[1], "Nuc_Dest_Prob", 300);
            const ObjectAttributeRef damaged = buildingsOf(fight.base, kinds[1]);
            const float maxHealth =
                getFloatAttribute(getChildObject(fight.base.getBuildings(), kinds[1], false), "MaxHealth", 0.0f);
            // Recorded by name before the strike, because some of these buildings may be
            // destroyed. The loop after the strike meets the survivors and looks up what each had
            // before.
            std::map<std::string, float> health;
            for (auto it = damaged->childrenBegin(); it != damaged->childrenEnd(); ++it)
                health[it->first] = getFloatAttribute(ObjectAttributeRef(it->second), "Health", 0.0f);
            fight.zone().setPopulation(c.population);
            const UnitRef plane = fight.bomber(SLBattleWorld::FIRST, ATOM_BOMB, 1);

            EXPECT_EQ(fight.battle->dropNuclearBombs(plane), 1);

            EXPECT_EQ(buildingsOf(fight.base, kinds[0])->childCount(), 0u);
            for (auto it = damaged->childrenBegin(); it != damaged->childrenEnd(); ++it)
                EXPECT_FLOAT_EQ(getFloatAttribute(ObjectAttributeRef(it->second), "Health", 0.0f),
                                health.at(it->first) - 0.3f * maxHealth);
            EXPECT_LE(fight.zone().getPopulation(), c.highest);
            EXPECT_GE(fight.zone().getPopulation(), c.lowest);
        }
}

// Crews not on the bomber's side lose 0.3 of mood, or 0.5 when the base is in the home country:
// 0.8 falls to 0.5 or 0.3. The loss comes once per strike, since two bombs would otherwise leave
// 0.2. The units are in no formation, so the effect reaches beyond the battle.
TEST(SLBattleMassWeapons, aNuclearBombShakesEveryOtherCrewOnceAndSparesTheBombersOwn)
{
    struct Case
    {
        const char* name;
        std::int32_t bombs;
        bool homeCountry;
        float calmAfter;
    };
    const Case cases[] = {
        {"one bomb", 1, false, 0.5f},
        {"two bombs", 2, false, 0.5f},
        {"one bomb on a home-country base", 1, true, 0.3f},
    };
    for (std::uint32_t seed : STRIKE_SEEDS)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            OgreExt::Math::buildRandTable(seed);
            StrikeFight fight;
            fight.base.setMetropoly(c.homeCountry);
            // Far from the battle.
            const UnitRef calm = fight.world.get(fight.world.owned(SLBattleWorld::SECOND, CRUISER));
            const UnitRef nervous = fight.world.get(fight.world.owned(SLBattleWorld::SECOND, CRUISER));
            const UnitRef own = fight.world.get(fight.world.owned(SLBattleWorld::FIRST, CRUISER));
            calm->getMen().setMood(0.8f);
            // 0.3 minus the loss gives 0 or less. Such a crew breaks down and ends somewhere
            // between 0.05 and 0.12 instead.
            nervous->getMen().setMood(0.3f);
            own->getMen().setMood(0.8f);
            const UnitRef plane = fight.bomber(SLBattleWorld::FIRST, ATOM_BOMB, c.bombs);

            EXPECT_EQ(fight.battle->dropNuclearBombs(plane), c.bombs);

            EXPECT_FLOAT_EQ(calm->getMen().getMood(), c.calmAfter);
            EXPECT_GE(nervous->getMen().getMood(), 0.05f);
            EXPECT_LE(nervous->getMen().getMood(), 0.12f);
            EXPECT_FLOAT_EQ(own->getMen().getMood(), 0.8f);
            // The base's people must end in the same breakdown range in all cases, home country or
            // not.
            EXPECT_GE(fight.base.getMen().getMood(), 0.05f);
            EXPECT_LE(fight.base.getMen().getMood(), 0.12f);
        }
}

TEST(SLBattleMassWeapons, aNuclearBombSinksOrDamagesTheShipsOfEverySide)
{
    for (std::uint32_t seed : STRIKE_SEEDS)
    {
        SCOPED_TRACE(seed);
        OgreExt::Math::buildRandTable(seed);
        StrikeFight fight;
        // Written to the type's node, so it also applies to the attacker's cruiser, which already
        // exists. 600 thousandths mean a chance of 0.6.
        writeChildValue<IntegerAttribute>(fight.world.node(CRUISER), "Nuc_Dest_Prob", 600);
        SLFormation& defenders = joined(fight.world.force(SLBattleWorld::SECOND, {CRUISER}));
        fight.battle->addFormation(defenders.getId(), false);
        const UnitRef enemyShip = fight.world.get(defenders.getAllUnits().at(0));
        const UnitRef ownShip = fight.world.get(fight.attacker.getAllUnits().at(0));
        const float ownHealth = ownShip->getHealth();
        // Both ships must be undamaged, because the losses are worked out from full values. The
        // defender is of the same type, so `ownHealth` serves as its starting health too.
        ASSERT_EQ(ownHealth, ownShip->getMaxHealth());
        ASSERT_EQ(ownShip->getAAVitality(), ownShip->getMaxAAVitality());
        for (const UnitRef& ship : {ownShip, enemyShip})
            ship->getMen().setMood(0.8f);
        const UnitRef plane = fight.bomber(SLBattleWorld::FIRST, ATOM_BOMB, 1);
        // One draw per building, then the first side's ship.
        std::int32_t buildings = 0;
        for (const auto& kind : fight.battle->Buildings)
            buildings += kind.second;
        ASSERT_EQ(buildings, 4);
        // Looks ahead at the draws of the strike: four for the buildings, one for the first side's
        // ship, one for the second side's. The position is then restored so that
        // dropNuclearBombs() meets the same numbers.
        const std::uint16_t position = OgreExt::Math::GetRandomPos();
        for (std::int32_t draw = 0; draw < buildings; ++draw)
            OgreExt::Math::UnitRandom();
        const float ownDraw = OgreExt::Math::UnitRandom();
        const float enemyDraw = OgreExt::Math::UnitRandom();
        OgreExt::Math::SetRandomPos(position);

        fight.battle->dropNuclearBombs(plane);

        // The type's chance for the enemy, half of it for the bomber's own
        // side; a survivor loses that share of its health.
        struct Struck
        {
            const UnitRef& ship;
            float chance;
            float draw;
        };
        std::size_t sunk = 0;
        for (const Struck& struck : {Struck{ownShip, 0.3f, ownDraw}, Struck{enemyShip, 0.6f, enemyDraw}})
        {
            // A draw equal to the chance still sinks the ship. With a draw of 0.45 the bomber's
            // own ship survives at 0.3, while the enemy's goes down at 0.6.
            const bool expectSunk = struck.draw <= struck.chance;
            sunk += expectSunk ? 1 : 0;
            EXPECT_EQ(!fight.world.get(struck.ship->getId()), expectSunk);
            if (expectSunk)
                continue;
            const SLUnit& ship = *struck.ship;
            // From full health the bomber's own ship keeps 70 percent and the enemy's 40 percent.
            EXPECT_FLOAT_EQ(ship.getHealth(), ownHealth - struck.chance * ship.getMaxHealth());
            // Anti-aircraft vitality loses twice the share, capped at 0.98. The own ship loses 0.6
            // and keeps 40 percent; the enemy's 1.2 is cut to 0.98, which leaves 2 percent.
            const float aaShare = std::min(2.0f * struck.chance, 0.98f);
            EXPECT_FLOAT_EQ(ship.getAAVitality(), ship.getMaxAAVitality() * (1.0f - aaShare));
            // The enemy's crew breaks down, and morale falls on it again.
            if (&ship == enemyShip.get())
            {
                // The general loss of morale alone would take 0.8 to 0.5. Ending in the breakdown
                // range shows that a struck enemy crew suffers more than one that was out of
                // reach.
                EXPECT_GE(ship.getMen().getMood(), 0.05f);
                EXPECT_LE(ship.getMen().getMood(), 0.12f);
            }
            else
                EXPECT_FLOAT_EQ(ship.getMen().getMood(), 0.8f);
        }
        // Each sunk ship adds its own entry under the same key, so the count can be 0, 1 or 2.
        EXPECT_EQ(fight.battle->killedUnits.count("Nuke"), sunk);
    }
}

// Without the chance in its type data, a kind is skipped with a logged warning and the strike goes
// on: both bombs still count as dropped. Comparing the subtree as text shows that the bunkers lost
// no health either.
TEST(SLBattleMassWeapons, aBuildingKindWithoutItsChanceIsLeftStandingAndWarnedOf)
{
    for (std::uint32_t seed : STRIKE_SEEDS)
    {
        SCOPED_TRACE(seed);
        OgreExt::Math::buildRandTable(seed);
        StrikeFight fight;
        fight.world.node("Buildings.Bunker")->removeChild("Nuc_Dest_Prob");
        const std::string before = buildingsOf(fight.base, "Bunker")->toString();
        ASSERT_EQ(buildingsOf(fight.base, "Bunker")->childCount(), 2u);
        const UnitRef plane = fight.bomber(SLBattleWorld::FIRST, ATOM_BOMB, 2);

        EXPECT_EQ(fight.battle->dropNuclearBombs(plane), 2);

        EXPECT_EQ(buildingsOf(fight.base, "Bunker")->toString(), before);
        EXPECT_TRUE(fight.world.logged("Building kind Bunker has no \"Nuc_Dest_Prob\""));
    }
}

// Aircraft in formations fall at a draw of up to 0.1 on the bomber's side and up to 0.3 on the
// enemy's. A draw of 0.2 would spare the first and down the second.
TEST(SLBattleMassWeapons, aNuclearBombDownsATenthOfTheBombersFormedAircraftAndAThirdOfTheEnemys)
{
    for (std::uint32_t seed : STRIKE_SEEDS)
    {
        SCOPED_TRACE(seed);
        OgreExt::Math::buildRandTable(seed);
        StrikeFight fight;
        SLFormation& ownGroup = joined(fight.world.force(SLBattleWorld::FIRST, {BOMBER_MODEL}));
        SLFormation& enemyGroup = joined(fight.world.force(SLBattleWorld::SECOND, {BOMBER_MODEL}));
        for (const SLFormation* group : {&ownGroup, &enemyGroup})
            fight.battle->addFormation(group->getId(), false);
        // Formation ids are kept in a std::set, so the lower id comes first. The look-ahead below
        // needs the attacker's cruiser to use its draw before the aircraft of the same side.
        ASSERT_LT(fight.attacker.getId(), ownGroup.getId());
        const UnitRef own = fight.world.get(ownGroup.getAllUnits().at(0));
        const UnitRef enemy = fight.world.get(enemyGroup.getAllUnits().at(0));
        const UnitRef plane = fight.bomber(SLBattleWorld::FIRST, ATOM_BOMB, 1);
        // One draw per building, the attacker's cruiser, then the aircraft
        // side by side.
        const std::uint16_t position = OgreExt::Math::GetRandomPos();
        // Four buildings and the cruiser use up five draws. The bomber itself belongs to no
        // formation and takes none.
        for (int draw = 0; draw < 5; ++draw)
            OgreExt::Math::UnitRandom();
        const float ownDraw = OgreExt::Math::UnitRandom();
        const float enemyDraw = OgreExt::Math::UnitRandom();
        OgreExt::Math::SetRandomPos(position);

        fight.battle->dropNuclearBombs(plane);

        EXPECT_EQ(!fight.world.get(own->getId()), ownDraw <= 0.1f);
        EXPECT_EQ(!fight.world.get(enemy->getId()), enemyDraw <= 0.3f);
    }
}
