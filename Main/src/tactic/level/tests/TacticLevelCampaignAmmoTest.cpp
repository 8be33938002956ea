// The planner's sample battle for the island as a running campaign hands it
// over: the ships fire what their holds give, the bomber carries the rack its
// record names, and the records the battle writes back hold what was left.

#include "SampleBaseBattleStart.h"
#include "StagedGame.h"
#include "TLSaveResume.h"

#include "AINode.h"
#include "CargoHold.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "SLLevelHost.h"
#include "TLAISupervisor.h"
#include "TLAirstripUnit.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Named apart: the test programs compile their sources in batches.
namespace campaign_ammo
{
// Ends with a dot so that a ship's name completes the path, as in
// "Formations.Player_0.LandingForce.Units.Escort_1". The transport's record is found through it
// too.
const char* const ESCORTS = "Formations.Player_0.LandingForce.Units.";
// A whole path without a closing dot; the tests append ".Rack.Ammo" to reach the rack's text
// inside the record.
const char* const BOMBER_RECORD = "Formations.Player_1.IslandAir.Units.Bomber_1";
const std::vector<std::string> LANDING_FORCE = {"Transport_1", "Escort_1", "Escort_2"};
// Every run starts from this one number, because the test of the saved battle compares projectiles
// by step and by generated name across two runs.
constexpr std::uint32_t SEED = 210;

// The strategic level playing the campaign whose battle this is.
class RunningCampaign : public GameModule
{
public:
    explicit RunningCampaign(const SharedRef<Ogre::Root>& root) : GameModule(root, "StrategLevel") {}
    void activate() override {}
    void deactivate() override {}
    bool frameStarted(const Ogre::FrameEvent&) override { return true; }
    void deactivateOnNextFrame(const std::string&) override {}
    bool paused() override { return false; }
    // The answer this module is here to give: with it added the level is expected to report a
    // campaign battle, and without it a planner battle.
    bool isCampaignRunning() const override { return true; }
};

// One projectile as the battle made it.
struct Release
{
    std::int32_t step = 0;
    std::string shooter;
    std::string type;
    std::string name;
    // The generated name counts as well, so two runs are equal only if they made the same
    // projectiles in the same order of naming.
    bool operator==(const Release& other) const
    {
        return step == other.step && shooter == other.shooter && type == other.type && name == other.name;
    }
};

// GoogleTest finds this operator through the namespace of Release and uses it to print the lists
// when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Release& release)
{
    return out << release.step << ' ' << release.shooter << ' ' << release.type << ' ' << release.name;
}

// Joins the battle and its unit records, kept in two files, into one tree. Each run calls this for
// itself, since writeBattleResult() changes the records. A battle file that cannot be restored
// gives a null tree, which started() reports.
ObjectAttributeRef handOver()
{
    const ObjectAttributeRef tree(QMCC::restoreObject(QM_DATA_DIR "/modules/tl/sampleBaseBattle.xml"));
    if (tree)
        tree->addChild(QMCC::restoreObject(QM_DATA_DIR "/modules/tl/sampleBaseRecords.xml"));
    return tree;
}

// The record's hold; null without one.
std::unique_ptr<CargoHold> writtenHold(const ObjectAttributeRef& tree, const std::string& record)
{
    const AttributeRef node = tree->findByDottedPath(record);
    auto hold = std::make_unique<CargoHold>(CargoHold::DRY, -1.0f);
    // The checks run from left to right: the node must be known as an object before it is read as
    // one, and the hold is loaded only when the record has a CargoStore. A failed load gives null
    // too.
    if (!node || node->typeCode() != ATTR_OBJECT || !ObjectAttributeRef(node)->getChild("CargoStore")
        || !hold->load(ObjectAttributeRef(node), "CargoStore"))
        return nullptr;
    return hold;
}

// The record's hold as "id count-or-weight" lines in name order; empty
// without a hold.
std::string heldText(const ObjectAttributeRef& tree, const std::string& record)
{
    const std::unique_ptr<CargoHold> hold = writtenHold(tree, record);
    // Counted cargo is written as a whole number and weighed cargo with the six decimals of
    // std::to_string, so 1.5 of "Ammo" reads "Ammo 1.500000" and thirty shells read
    // "sample_shell_AP 30".
    std::string text;
    if (const CargoHold::KindRecords* ammos = hold ? hold->findKind("Ammos") : nullptr)
        for (const auto& [id, cargo] : *ammos)
            text += id + ' ' + (cargo.mIsInt ? std::to_string(cargo.mAmount) : std::to_string(cargo.mWeight)) + '\n';
    return text;
}

// The battle started from the handed-over tree (or from a save), watched
// step by step for what the units of the landing force and the bomber
// release.
class CampaignBattleRun
{
public:
    CampaignBattleRun(bool campaignRuns, const ObjectAttributeRef& saved = ObjectAttributeRef())
    {
        // Leaves the tree null, so started() is false and the test stops before it touches the
        // level.
        if (!game.ready())
            return;
        if (campaignRuns)
            game.application->getModuleManager()->addModule(
                SharedRef<GameModule>(new RunningCampaign(game.application->getRootRef())));
        tree = handOver();
        // The same tree stays in the member, which is how the tests read what writeBattleResult()
        // puts back into the records. The tree and any saved battle have to be in place before
        // activate() builds the battle.
        game.application->getInterModuleData() = tree;
        if (saved)
            game.level->setSavedBattle(AttributeRef(saved));
        // As a network start does: placement draws and names from one start.
        OgreExt::Math::buildRandTable(SEED);
        QMCC::makeUniqueName(static_cast<int>(SEED));
        // The holds weigh their pieces while the battle is built.
        SLLevelHost::install(&strategic);
        game.activate();
        // Marks the units present at the start as seen without recording them. In a loaded battle
        // that includes projectiles still in flight from the save, which would otherwise be
        // counted as new releases.
        noteUnits(false);
        // The callback holds `this`, so a run has to stay at the address where it was built for as
        // long as its level steps.
        game.level->setFrameDriver(std::make_unique<save_resume::StepWatchDriver>(
            *game.level, [this](std::int32_t step) { noteUnits(true, step); }));
    }
    // The host was given the address of the member `strategic`, so it is withdrawn here, before
    // the members are destroyed.
    ~CampaignBattleRun() { SLLevelHost::install(nullptr); }

    // To be asserted before the other methods are used, as they go through the level and its unit
    // manager without checking either.
    bool started() const { return game.ready() && tree && game.level->getUnitManager() != nullptr; }
    TacticLevelModule& level() const { return *game.level; }
    TLUnit* unit(const std::string& name) const { return level().getUnitManager()->getUnit(name).get(); }
    // The count goes on from the saved value when a battle is loaded, so steps of the first run
    // and of the loaded one compare directly.
    std::int32_t step() const { return level().getOnFrameStartedCount(); }

    // Steps until `done` holds or `limit` is reached; false when the loop ends.
    template <class Done>
    bool runUntil(std::int32_t limit, Done done)
    {
        // The limit is an absolute step, not a number of frames. Both conditions are tested before
        // each frame, so nothing runs if one is already met. Reaching the limit also returns true,
        // and callers must check themselves whether `done` came about. One frame in fifty is drawn
        // and the others are only stepped.
        for (int frame = 1; step() < limit && !done(); ++frame)
            if (!(frame % 50 == 0 ? game.frame() : game.stepUndrawn()))
                return false;
        return true;
    }
    bool runTo(std::int32_t last)
    {
        return runUntil(last, [] { return false; });
    }

    // An empty type counts every projectile of the shooter: 45 HE and 30 AP shells make 75 for
    // Escort_1.
    std::int32_t fired(const std::string& shooter, const std::string& type = std::string()) const
    {
        std::int32_t count = 0;
        for (const Release& release : releases)
            if (release.shooter == shooter && (type.empty() || release.type == type))
                ++count;
        return count;
    }
    std::vector<Release> releasesAfter(std::int32_t from) const
    {
        std::vector<Release> out;
        // Strictly later: what was released in the step of the save itself belongs to the time
        // before it.
        for (const Release& release : releases)
            if (release.step > from)
                out.push_back(release);
        return out;
    }

    StagedGame game;
    // Lent to SLLevelHost by address from the constructor until the destructor.
    BattleStrategicParams strategic;
    ObjectAttributeRef tree;
    std::vector<Release> releases;

private:
    void noteUnits(bool record, std::int32_t at = 0)
    {
        for (const auto& [name, made] : level().getUnitManager()->getUnits())
        {
            // The insertion has to come first in the condition, so that names are remembered on
            // the unrecorded pass as well. A unit is looked at once, when its name first appears,
            // however many steps it lives.
            if (!mSeen.insert(name).second || !record)
                continue;
            const std::string& shooter = made->UnitWhoThrowBomb;
            // A search from position 0 that returns 0 is a test for the prefix, so both escorts
            // match. Ordinary units and the shots of other ships, such as the island's guard, are
            // left out.
            if (shooter.rfind("Escort_", 0) == 0 || shooter == "Transport_1" || shooter == "Bomber_1")
                releases.push_back({at, shooter, made->TemplateName, name});
        }
    }

    std::set<std::string> mSeen;
};

class TacticLevelCampaignAmmoTest : public testing::Test
{
protected:
    // Placed in SetUp because GoogleTest does not run the body of a test that was skipped there.
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
};

TEST_F(TacticLevelCampaignAmmoTest, theBomberTakesTheRackOfItsRecordFromItsHold)
{
    for (const bool campaign : {true, false})
    {
        SCOPED_TRACE(campaign ? "campaign battle" : "planner battle");
        CampaignBattleRun run(campaign);
        ASSERT_TRUE(run.started()) << run.game.installation.log();
        EXPECT_EQ(campaign, run.level().isCampaignBattle());
        TLUnit* bomber = run.unit("Bomber_1");
        ASSERT_NE(nullptr, bomber);
        ASSERT_NE(nullptr, bomber->getPlaneData());
        TLUnitAmmo& ammo = *bomber->getAmmo();
        EXPECT_EQ(4, ammo.getAmmoCount("sample_bomb")) << "variant 1 of the record";
        ASSERT_NE(nullptr, ammo.getCargoStore());
        EXPECT_NEAR(1.5, ammo.getCargoStore()->getAmount("Ammos", "Ammo"), 1e-4)
            << "the rack is loaded from the hold, which the rack's bombs are part of";
        if (campaign)
        {
            // At 0.25 a bomb the 1.5 in the hold makes six bombs, and the four on the rack are
            // among them, not added to them.
            EXPECT_EQ(6, ammo.getAvailableCount("sample_bomb")) << "six bombs' weight held";
        }
    }
}

// Escort_1 meets the island's first destroyer with seventy-five rounds in
// its hold; Escort_2, ten rounds aboard, meets nobody; the transport carries
// forty for them and fires none.
TEST_F(TacticLevelCampaignAmmoTest, anEscortFallsSilentWhenItsHoldRunsDryAndTheRecordsShowWhatWasFired)
{
    CampaignBattleRun run(true);
    ASSERT_TRUE(run.started()) << run.game.installation.log();
    ASSERT_TRUE(run.level().isCampaignBattle());
    std::map<std::string, std::string> before;
    // Taken before the result is written, since writeBattleResult() changes this same tree.
    for (const std::string& ship : LANDING_FORCE)
        before[ship] = heldText(run.tree, ESCORTS + ship);
    ASSERT_EQ("Ammo 1.500000\nsample_shell_AP 30\nsample_shell_HE 45\n", before["Escort_1"]);

    ASSERT_TRUE(run.runUntil(6000, [&] { return run.fired("Escort_1") >= 75; }));
    // The wait above also succeeds when step 6000 is reached, so this is what proves that the hold
    // was fired empty, and with no shot beyond its 45 + 30 shells.
    ASSERT_EQ(75, run.fired("Escort_1")) << "by step " << run.step();
    EXPECT_EQ(45, run.fired("Escort_1", "sample_shell_HE"));
    EXPECT_EQ(30, run.fired("Escort_1", "sample_shell_AP"));
    const TLUnit* escort = run.unit("Escort_1");
    ASSERT_NE(nullptr, escort);
    const CargoHold* hold = escort->findAmmo()->getCargoStore();
    EXPECT_EQ(0, hold->getCount("Ammos", "sample_shell_HE"));
    EXPECT_EQ(0, hold->getCount("Ammos", "sample_shell_AP"));

    // Still at its enemy, the escort fires nothing more.
    ASSERT_TRUE(run.runTo(run.step() + 1500));
    EXPECT_EQ(75, run.fired("Escort_1")) << "fired with an empty hold";
    const TLUnit* guard = run.unit("Guard_1");
    ASSERT_NE(nullptr, guard);
    EXPECT_FALSE(guard->isDead());
    // Shows that the silence comes from the empty hold and not from a lost or sunken enemy.
    EXPECT_EQ(guard, escort->Target) << "the escort no longer fights";
    EXPECT_EQ(0, run.fired("Escort_2"));
    EXPECT_EQ(0, run.fired("Transport_1"));

    run.level().writeBattleResult();
    const std::unique_ptr<CargoHold> written = writtenHold(run.tree, std::string(ESCORTS) + "Escort_1");
    ASSERT_TRUE(written);
    EXPECT_EQ(0, written->getCount("Ammos", "sample_shell_HE"));
    EXPECT_EQ(0, written->getCount("Ammos", "sample_shell_AP"));
    EXPECT_FLOAT_EQ(1.5f, written->getAmount("Ammos", "Ammo")) << "the generic ammunition is not the shells'";
    for (const char* ship : {"Escort_2", "Transport_1"})
        EXPECT_EQ(before[ship], heldText(run.tree, std::string(ESCORTS) + ship)) << ship << " fired nothing";

    // The bomber's rack keeps what it did not drop, its hold loses the rest.
    const std::int32_t bombs = run.fired("Bomber_1", "sample_bomb");
    EXPECT_GT(bombs, 0) << "the bomber went for the transport";
    // Bombs are all the bomber released, so the rack and hold sums below account for everything.
    EXPECT_EQ(bombs, run.fired("Bomber_1"));
    ASSERT_NE(nullptr, run.unit("Bomber_1")) << "shot down: its record was written off";
    // With one bomb dropped the rack reads "sample_bomb.3." and the hold keeps 1.5 - 0.25 = 1.25.
    EXPECT_EQ("sample_bomb." + std::to_string(4 - bombs) + ".",
              getStringValue(run.tree->findByDottedPath(std::string(BOMBER_RECORD) + ".Rack.Ammo"), ""));
    const std::unique_ptr<CargoHold> bomberHold = writtenHold(run.tree, BOMBER_RECORD);
    ASSERT_TRUE(bomberHold);
    EXPECT_FLOAT_EQ(1.5f - 0.25f * static_cast<float>(bombs), bomberHold->getAmount("Ammos", "Ammo"));
}

TEST_F(TacticLevelCampaignAmmoTest, aBattleSavedAfterTwoSalvosFiresTheSameSalvosAndWritesTheSameHoldsOnceLoaded)
{
    constexpr std::int32_t AFTER_SAVE = 1500;
    // These outlive the block below, which ends the first run before the second is built; both
    // runs use the same SLLevelHost::install().
    ObjectAttributeRef section;
    std::int32_t saveStep = 0;
    std::vector<Release> next;
    std::map<std::string, std::string> written;
    {
        CampaignBattleRun run(true);
        ASSERT_TRUE(run.started()) << run.game.installation.log();
        // A salvo is a step in which an escort fired. Several shells in one step count once, even
        // if they come from both escorts, and bombs do not count.
        const auto salvos = [&run] {
            std::set<std::int32_t> steps;
            for (const Release& release : run.releases)
                if (release.shooter.rfind("Escort_", 0) == 0)
                    steps.insert(release.step);
            return steps.size();
        };
        ASSERT_TRUE(run.runUntil(12000, [&] { return salvos() >= 2; }));
        ASSERT_EQ(2u, salvos());
        // The run goes on after saving, and its next 1500 steps become the pattern the loaded
        // battle must repeat.
        section = run.level().saveAll();
        ASSERT_TRUE(section);
        saveStep = run.step();
        ASSERT_TRUE(run.runTo(saveStep + AFTER_SAVE));
        next = run.releasesAfter(saveStep);
        run.level().writeBattleResult();
        for (const std::string& ship : LANDING_FORCE)
            written[ship] = heldText(run.tree, ESCORTS + ship);
        written["Bomber_1"] = heldText(run.tree, BOMBER_RECORD);
    }
    // Without this, two empty lists would compare equal and the test would prove nothing.
    ASSERT_FALSE(next.empty()) << "nothing fired after the save";

    // No campaign runs now: the saved battle says it is the campaign's.
    CampaignBattleRun loaded(false, section);
    ASSERT_TRUE(loaded.started()) << loaded.game.installation.log();
    EXPECT_TRUE(loaded.level().isCampaignBattle());
    ASSERT_EQ(saveStep, loaded.step());
    ASSERT_TRUE(loaded.runTo(saveStep + AFTER_SAVE));
    EXPECT_EQ(next, loaded.releasesAfter(saveStep));
    loaded.level().writeBattleResult();
    for (const std::string& ship : LANDING_FORCE)
        EXPECT_EQ(written[ship], heldText(loaded.tree, ESCORTS + ship)) << ship;
    EXPECT_EQ(written["Bomber_1"], heldText(loaded.tree, BOMBER_RECORD));
}

// The bomber, three of its four bombs dropped, put down on a carrier of its
// side: its rack is filled from its own hold first and then from the
// carrier's.
TEST_F(TacticLevelCampaignAmmoTest, aBomberParkedOnACarrierIsRearmedFromItsHoldAndThenFromTheCarriers)
{
    // Three drops leave one bomb on the rack and 1.5 - 0.75 = 0.75 in the hold, the weight of
    // three bombs including the one hanging. The bomber's own hold therefore fills the rack to
    // three. The fourth needs 0.25 from the carrier, which leaves 1.0 in the hold and 1.75 of the
    // carrier's 2.0; an empty carrier leaves the rack at three.
    struct Case
    {
        const char* what;
        double carrierAmmo;
        std::int32_t rack;
        double hold;
        double carrierLeft;
    };
    // A bomb weighs 0.25 of the generic ammunition.
    const Case cases[] = {
        {"the carrier tops the hold up", 2.0, 4, 1.0, 1.75},
        {"an empty carrier adds nothing", 0.0, 3, 0.75, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CampaignBattleRun run(true);
        ASSERT_TRUE(run.started()) << run.game.installation.log();
        TLAISupervisor::createDefaultUnitModification("HomeCarrier", "SampleCarrier", 1,
                                                      appendNewAINode(run.level().getPlayerData(1).aiRoots),
                                                      Ogre::Vector3(-4000, 0, -4000), false, "", "");
        // One step runs before the new carrier is looked up by name.
        ASSERT_TRUE(run.game.step());
        TLUnit* carrier = run.unit("HomeCarrier");
        ASSERT_NE(nullptr, carrier);
        TLAirstripUnit* deck = sample_fight::deckOf(*run.level().getUnitManager(), "HomeCarrier");
        ASSERT_NE(nullptr, deck);
        CargoHold* carrierHold = carrier->getAmmo()->getCargoStore();
        ASSERT_NE(nullptr, carrierHold) << "a ship is built with a hold";
        if (c.carrierAmmo > 0.0)
            carrierHold->add("Ammos", "Ammo", c.carrierAmmo);

        TLUnit* bomber = run.unit("Bomber_1");
        ASSERT_NE(nullptr, bomber);
        TLUnitAmmo& ammo = *bomber->getAmmo();
        // Bounded at four turns, so the loop ends even if the count on the rack does not go down.
        for (int drop = 0; drop < 4 && ammo.getAmmoCount("sample_bomb") > 1; ++drop)
            ASSERT_NE(nullptr, ammo.dropAmmo("sample_bomb"));
        ASSERT_EQ(1, ammo.getAmmoCount("sample_bomb"));
        ASSERT_NEAR(0.75, ammo.getCargoStore()->getAmount("Ammos", "Ammo"), 1e-4) << "each bomb left the hold";

        // The rearming is expected within this call: the counts below are read without another
        // step.
        deck->addAirplane(bomber);

        EXPECT_EQ(c.rack, ammo.getAmmoCount("sample_bomb"));
        EXPECT_NEAR(c.hold, ammo.getCargoStore()->getAmount("Ammos", "Ammo"), 1e-4);
        EXPECT_NEAR(c.carrierLeft, carrierHold->getAmount("Ammos", "Ammo"), 1e-4);
    }
}
} // namespace campaign_ammo
