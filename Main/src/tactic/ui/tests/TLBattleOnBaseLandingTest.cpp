/*
 * Tests how soldiers land at a base, fight its defenders, seize it or are wiped out, and come back
 * aboard. The fixture puts recording hosts in place of the unit, interface and skill hosts, so a
 * test reads back the texts, sounds, questions and owner changes that the battle causes. A test
 * builds the battle with planner(), fills ships or the landing party, then drives the battle
 * directly or through its cadence, its buttons or its window refresh. Fights depend on one global
 * position in a random table, so drawPosition() looks for a position with the wanted draw, which
 * the test sets just before the step.
 */
#include "BaseBattleTestSupport.h"

#include "SLLevelHost.h"
#include "SLMen.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLBattlePlacerView.h"
#include "TLUnitManager.h"
#include "TreeValues.h"

#include "OgreExt/ActionEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The level as the landing sees it: its messages, sounds, network client and
// hand-over recorded or switched by the test.
class LandingUnitHost : public BaseBattleUnitHost
{
public:
    // Each call hands out a new handle, 7, 8, 9 and so on, so that a test can match a stopped
    // sound to the call that started it.
    std::int32_t playSound(const std::string& name, bool looped, std::uint16_t, float volume) override
    {
        played.push_back({name, looped, volume});
        return nextHandle++;
    }
    // The seizure test reads the saved landing party back from this tree, under CommonInfo and
    // DesantOnBase.
    AttributeRef getInterModuleData() const override { return handedOver; }

    struct Played
    {
        std::string name;
        bool looped;
        float volume;
    };
    std::vector<Played> played;
    std::int32_t nextHandle = 7;
    AttributeRef handedOver;
};

class LandingUIHost : public BaseBattleUIHost
{
public:
    void setBaseOwner(int owner, bool removeMarkedUnits, bool writeBasePlayer) override
    {
        owners.push_back({owner, removeMarkedUnits, writeBasePlayer});
    }
    void setReturnStatus(const std::string& status) override { statuses.push_back(status); }
    bool isBattleHandedOverByCampaign() const override { return campaign; }
    // Joins the four arguments with bars into one string. The actions may hold bars of their own,
    // so a recorded question can have more than four fields.
    void askQuestion(const StringW& text, const std::string& actions, const std::string& yesKey,
                     const std::string& noKey) override
    {
        questions.push_back(utf16ToUtf8(text) + "|" + actions + "|" + yesKey + "|" + noKey);
    }
    int getMyNation() const override { return nation; }

    struct Owner
    {
        int owner;
        bool removeMarked;
        bool writeBasePlayer;
    };
    std::vector<Owner> owners;
    std::vector<std::string> statuses;
    std::vector<std::string> questions;
    bool campaign = false;
    int nation = 1;
};

// The battle planner's experience: 3 for the player's side, 1 for the
// computer's; one enemy unit waits when the test says so.
class FakePlacer : public TLBattlePlacerView
{
public:
    // Answers 1 only to a question about aircraft and ships together; a caller asking for one kind
    // alone gets 0. With waitingPlayer at -1 no player numbered from 0 has a unit waiting.
    std::int32_t countPlayerUnits(std::int32_t player, bool aircraft, bool ships) const override
    {
        return aircraft && ships && player == waitingPlayer ? 1 : 0;
    }
    void createReinforcementUnits(std::int32_t) override {}
    std::int32_t getMaxPlanesInPlacer() const override { return 0; }
    std::int32_t getMaxShipsInPlacer() const override { return 0; }
    int getPlannerExperience(bool playerSide) const override { return playerSide ? 3 : 1; }
    std::int32_t waitingPlayer = -1;
};

// Landing skills: a soldier fights as one, a seaman as half of one.
class LandingSkillsHost : public SLLevelHost
{
public:
    // Writes one node for each kind and level, named by the kind's name with _0, _1 and so on
    // behind it. The params object already exists here, because member initializers run before the
    // constructor body.
    LandingSkillsHost()
    {
        const ObjectAttributeRef skills = getChildObject(params, "PeopleLandingSkills", true);
        for (int kind = 0; kind < SLMen::KINDS; ++kind)
            for (int level = 0; level < SLMen::LEVELS; ++level)
                writeChildValue<FloatAttribute>(
                    getChildObject(skills, SLMen::getKindName(kind) + "_" + std::to_string(level), true), "Skill",
                    kind == TLBattleOnBase::SOLDIERS ? 1.0 : 0.5);
    }
    ObjectAttributeRef getGameParams() const override { return params; }
    ObjectAttributeRef params = makeObjectAttribute("GameParams");
};

// A planner base of player 1 attacked by player 0 (the local side), a
// landing zone of radius 100 around (1000, 0, 0) and ships of the type
// "Transport" (crew 10, 50 passengers).
class TLBattleOnBaseLandingTest : public BaseBattleFixture
{
protected:
    static constexpr int SEAMEN = TLBattleOnBase::SEAMEN;
    static constexpr int PILOTS = TLBattleOnBase::PILOTS;
    static constexpr int SOLDIERS = TLBattleOnBase::SOLDIERS;
    static constexpr int ENGINEERS = TLBattleOnBase::ENGINEERS;

    // Runs after the base fixture is built and puts this fixture's hosts in force. landingHost
    // gets the base fixture's unit root and game parameters, so the units and the ship type set up
    // through the base fixture are also the ones met through landingHost.
    TLBattleOnBaseLandingTest()
    {
        landingHost.unitRoot = unitRoot;
        landingHost.gameParams = host.gameParams;
        TLUnitHost::install(&landingHost);
        TLUIHost::install(&landingUI);
        SLLevelHost::install(&skills);
        const ObjectAttributeRef transport =
            getChildObject(getChildObject(host.gameParams, "Ships", true), "Transport", true);
        writeChildValue<IntegerAttribute>(transport, "Crew", 10);
        writeChildValue<IntegerAttribute>(transport, "Passengers", 50);
        for (const auto& [key, value] : {std::pair<const char*, const char*>{"SoundFX.DesantSnd", "landing.wav"},
                                         {"SoundFX.USA.VicDesant", "usa_won.wav"},
                                         {"SoundFX.Japan.VicDesant", "japan_won.wav"},
                                         {"SoundFX.USA.DesDesant", "usa_lost.wav"},
                                         {"SoundFX.Japan.DesDesant", "japan_lost.wav"}})
            writeConfig(std::string("Loader.Media.") + key, value);
        // The manager is handed the address of a member of this fixture, which is why the
        // destructor sets it back to null.
        manager->setBattlePlacer(&placer);
        areas = std::make_unique<TLAreaManager>(world.scene);
        areas->registerStandardFactories();
        TLArea* zone = areas->createArea("LandingZone", "Circular", "Invisible");
        zone->setPosition(Ogre::Vector3(1000.0f, 0.0f, 0.0f));
        zone->setDimensions(100.0f, 100.0f);
    }
    // The order matters: the battle goes first, while the hosts, areas and placer it worked with
    // still exist. The other hosts are then installed again, because landingHost, landingUI,
    // placer and skills are members of this class and are gone before the base fixture's own
    // destructor runs.
    ~TLBattleOnBaseLandingTest() override
    {
        battle.reset();
        TLUIHost::install(&uiHost);
        areas.reset();
        manager->setBattlePlacer(nullptr);
        TLUnitHost::install(&baseHost);
        SLLevelHost::install(nullptr);
    }

    // Creates an object for each part of the dotted path but the last, and writes the value under
    // the last one. Loader.Media.SoundFX.USA.VicDesant gives the nested objects Loader, Media,
    // SoundFX and USA, with VicDesant as a string in USA.
    void writeConfig(const std::string& path, const std::string& value)
    {
        ObjectAttributeRef node = landingHost.config;
        std::string rest = path;
        for (std::size_t dot = rest.find('.'); dot != std::string::npos; dot = rest.find('.'))
        {
            node = getChildObject(node, rest.substr(0, dot), true);
            rest = rest.substr(dot + 1);
        }
        writeChildValue<StringAttribute>(node, rest, value);
    }
    // Destroys the old battle before the new one is constructed; assigning from make_unique alone
    // would have both alive for a moment. It also points landingUI at the new battle, so landingUI
    // must be replaced before this call, not after it. References to the earlier battle dangle
    // afterwards.
    TLBattleOnBase& planner(std::int32_t owner, std::int32_t baseSize)
    {
        battle.reset();
        battle = std::make_unique<TLBattleOnBase>(owner, baseSize);
        landingUI.battle = battle.get();
        return *battle;
    }
    // A ship of `player` of the type "Transport", with seamen and soldiers.
    TLUnit& ship(const std::string& name, std::int32_t player, const Ogre::Vector3& at, std::int32_t seamen,
                 std::int32_t soldiers, int soldierLevel = 2)
    {
        // The template name ties the ship to the crew of 10 and the 50 passengers written by the
        // constructor. Owner, position and men are set before the unit joins the manager, so it is
        // complete from the start.
        TLUnitRef built = unit(name, TLUnit::UF_UPDATEABLE | TLUnit::UF_SELECTABLE);
        built->IsShip = true;
        built->PlayerID = player;
        built->TemplateName = "Transport";
        built->setMaxHealth(100.0f);
        built->setPosition(at);
        built->Men = std::make_unique<SLMen>();
        built->Men->addMen(SEAMEN, 2, seamen, 0.5f);
        built->Men->addMen(SOLDIERS, soldierLevel, soldiers, 0.5f);
        manager->add(built);
        return *built;
    }
    // Converts the rows to UTF-8 so that expectations can be plain string literals.
    static std::vector<std::string> texts(const std::vector<StringW>& rows)
    {
        std::vector<std::string> out;
        for (const StringW& row : rows)
            out.push_back(utf16ToUtf8(row));
        return out;
    }
    std::vector<std::string> shownKeys() const
    {
        std::vector<std::string> keys;
        for (const auto& shown : landingHost.shownTexts)
            keys.push_back(shown.first);
        return keys;
    }
    // A table position whose first draw takes (or misses) the fight round.
    static std::uint16_t drawPosition(bool exchange)
    {
        // Tries the 65536 positions in turn until the draw made from one falls on the wanted side
        // of 0.05. The trial draw moves the global position on, so the caller has to set the
        // returned position again before the step under test.
        for (std::uint32_t position = 0; position < 65536; ++position)
        {
            OgreExt::Math::SetRandomPos(static_cast<std::uint16_t>(position));
            if ((OgreExt::Math::UnitRandom() <= 0.05f) == exchange)
                return static_cast<std::uint16_t>(position);
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, hence the return
        // value after it.
        ADD_FAILURE() << "no table position " << exchange;
        return 0;
    }
    // The party ashore, straight from `soldiers` men at level 2.
    void putAshore(std::int32_t soldiers)
    {
        // The men join the party before it is sent, so they go through the landing losses and
        // fewer may be ashore than the argument says. A test that needs the number reads it from
        // the party afterwards.
        battle->getLandingParty().addMen(SOLDIERS, 2, soldiers, 0.5f);
        // The lander carries no soldiers, so sending adds nobody to the men put in above. Later
        // calls in the same test find the ship by name and use it again.
        if (!manager->getUnit("lander"))
            ship("lander", 0, Ogre::Vector3(1000, 0, 0), 0, 0);
        battle->sendLandingParty();
        // Forgets the message and the sound of the landing itself, so that later checks see just
        // what the fight or the refresh brings.
        landingHost.shownTexts.clear();
        landingHost.played.clear();
    }

    LandingSkillsHost skills;
    LandingUnitHost landingHost;
    LandingUIHost landingUI;
    FakePlacer placer;
    std::unique_ptr<TLAreaManager> areas;
};
} // namespace

TEST_F(TLBattleOnBaseLandingTest, plannerDefendersFollowTheBaseSizeTheFirstPortAndAirportAndTheOwnersSide)
{
    // The second port and the second airport must add nothing: a base of size 9 still has 100
    // seamen and 80 pilots.
    for (const auto& [name, kind] : std::vector<std::pair<const char*, const char*>>{
             {"a_house", "House"}, {"b_port", "Port"}, {"c_port", "Port"}, {"d_airport", "Airport"},
             {"e_airport", "Airport"}, {"f_bunker", "Bunker"}, {"g_store", "Store"}, {"h_defence", "Defence"}})
        place(name, kind);
    struct Case
    {
        std::int32_t owner;
        std::int32_t baseSize;
        int level;
        std::int32_t soldiers;
        std::int32_t seamen;
        std::int32_t pilots;
    };
    // The expected men are (size + 1) tenths of the full number, with sizes above 9 counted as 9:
    // size 4 gives 130 * 5 / 10 = 65 soldiers, size 0 gives 13 and size 20 the full 130. The level
    // is the placer's experience, 1 for owner 1 and 3 for owner 0, the local side.
    for (const Case& c : {Case{1, 9, 1, 130, 100, 80}, Case{1, 20, 1, 130, 100, 80}, Case{1, 0, 1, 13, 10, 8},
                          Case{1, 4, 1, 65, 50, 40}, Case{0, 9, 3, 130, 100, 80}})
    {
        SCOPED_TRACE("owner " + std::to_string(c.owner) + " size " + std::to_string(c.baseSize));
        const SLMen& defenders = *planner(c.owner, c.baseSize).getDefenders();
        EXPECT_EQ(c.soldiers, defenders.getMen(SOLDIERS, c.level));
        EXPECT_EQ(c.seamen, defenders.getMen(SEAMEN, c.level));
        EXPECT_EQ(c.pilots, defenders.getMen(PILOTS, c.level));
        // The total shows that no men are hidden at another level.
        EXPECT_EQ(c.soldiers + c.seamen + c.pilots, defenders.getTotal());
        EXPECT_EQ(0, defenders.getKindCount(ENGINEERS));
    }
}

TEST_F(TLBattleOnBaseLandingTest, aFightRoundIsDrawnOnlyAtEvery52ndStepAndTakesPlaceAtMostOneTimeInTwenty)
{
    place("a_house", "House");
    planner(1, 9);
    putAshore(100);
    const std::int32_t party = battle->getLandingParty().getTotal();
    const std::uint16_t miss = drawPosition(false);
    // The table position is the witness here: a draw moves it on by one, so an unchanged position
    // after 51 steps means that nothing was drawn.
    OgreExt::Math::SetRandomPos(miss);
    std::int32_t countdown = TLBattleOnBase::FULL_UPDATE_RELOAD;
    for (int step = 1; step <= 51; ++step)
        battle->stepCadence(countdown);
    EXPECT_EQ(miss, OgreExt::Math::GetRandomPos()) << "no draw before the 52nd step";
    battle->stepCadence(countdown);
    EXPECT_EQ(static_cast<std::uint16_t>(miss + 1), OgreExt::Math::GetRandomPos()) << "one draw at the 52nd";
    EXPECT_EQ(TLBattleOnBase::FULL_UPDATE_RELOAD, countdown);
    EXPECT_EQ(100, battle->getDefenders()->getKindCount(SOLDIERS)) << "a draw above 0.05 fights nobody";
    EXPECT_EQ(party, battle->getLandingParty().getKindCount(SOLDIERS));

    // Calls the round directly, without the 52 steps of the cadence, from a position whose first
    // draw lets it take place.
    OgreExt::Math::SetRandomPos(drawPosition(true));
    battle->fightStep();
    EXPECT_LT(battle->getDefenders()->getKindCount(SOLDIERS), 100) << "a draw of at most 0.05 fights";
}

TEST_F(TLBattleOnBaseLandingTest, theRoundsLimitIsATwentiethOfTheLargerSideAndAtLeast20)
{
    struct Case
    {
        std::int32_t party;
        std::int32_t defenders;
        std::int32_t limit;
    };
    // The twentieth is cut to whole men: 419 / 20 = 20.95 gives 20, while 420 gives 21. For 300
    // men it would be 15, so the lower bound of 20 applies. The swapped pairs show that either
    // side can be the larger one.
    for (const Case& c : {Case{300, 10, 20}, Case{10, 300, 20}, Case{1000, 200, 50}, Case{200, 1000, 50},
                          Case{0, 0, 20}, Case{419, 0, 20}, Case{420, 0, 21}})
        EXPECT_EQ(c.limit, TLBattleOnBase::getExchangeLimit(c.party, c.defenders)) << c.party << " " << c.defenders;

    // The round itself fights with that limit: the same round fought by
    // hand with a limit of 50 leaves the same men.
    planner(1, 9).getDefenders()->addMen(SOLDIERS, 2, 1000, 0.5f);
    // The 1000 defenders outnumber the party whatever the landing takes from the 900, so the
    // round's limit is 1000 / 20 = 50.
    putAshore(900);
    // Both sides are copied after the landing and before any fight, so the round fought by hand
    // and the battle's own round start from the same men.
    SLMen defenders = *battle->getDefenders();
    SLMen party = battle->getLandingParty();
    const std::uint16_t hit = drawPosition(true);
    // fightStep() spends the draw at this position on deciding whether to fight, so its round
    // begins one position later. The round fought by hand has no such decision and must start
    // there to get the same draws.
    OgreExt::Math::SetRandomPos(static_cast<std::uint16_t>(hit + 1));
    defenders.landingFight(SOLDIERS, party, 50);
    OgreExt::Math::SetRandomPos(hit);
    battle->fightStep();
    // Makes sure that the round cost men; two fights that did nothing would agree as well.
    EXPECT_LT(defenders.getTotal(), 1000);
    EXPECT_EQ(defenders.getTotal(), battle->getDefenders()->getTotal());
    EXPECT_EQ(party.getKindCount(SOLDIERS), battle->getLandingParty().getKindCount(SOLDIERS));
}

TEST_F(TLBattleOnBaseLandingTest, defendersWithoutSoldiersFightWithTheirSeamenFirst)
{
    // No building is placed, so the defenders are just the men added here. After one round seamen
    // are missing while the 40 engineers are untouched, which shows who faces the party first.
    SLMen& defenders = *planner(1, 9).getDefenders();
    defenders.addMen(ENGINEERS, 2, 40, 0.5f);
    defenders.addMen(SEAMEN, 2, 60, 0.5f);
    putAshore(200);
    OgreExt::Math::SetRandomPos(drawPosition(true));
    battle->fightStep();
    EXPECT_LT(defenders.getKindCount(SEAMEN), 60);
    EXPECT_EQ(40, defenders.getKindCount(ENGINEERS));
    EXPECT_FALSE(battle->isSeized());
}

// A lone seaman or pilot is too weak to count in a fight (strength below one
// man) and a lone veteran soldier loses less than himself to a round of one
// man's strength: neither may hold the base against a stronger party for
// ever.  A seasoned squad still fights its rounds.
TEST_F(TLBattleOnBaseLandingTest, defendersThatNoRoundCanTakeDoNotHoldTheBaseForever)
{
    struct Case
    {
        int kind;
        int level;
        std::int32_t men;
        bool seizedAfterTwoRounds;
    };
    for (const Case& c : {Case{SEAMEN, 0, 1, true}, Case{PILOTS, 0, 1, true}, Case{SOLDIERS, 1, 1, true},
                          Case{SOLDIERS, 4, 1, true}, Case{SOLDIERS, 1, 40, false}})
    {
        SCOPED_TRACE(std::to_string(c.kind) + " level " + std::to_string(c.level) + " x" + std::to_string(c.men));
        // Drops what the last case recorded. The object keeps its address, so the installed host
        // stays valid, but its battle pointer is overwritten too and planner() has to set it
        // again.
        landingUI = LandingUIHost();
        SLMen& defenders = *planner(1, 0).getDefenders();
        defenders.addMen(c.kind, c.level, c.men, 0.5f);
        putAshore(83);
        for (int round = 0; round < 2 && !battle->isSeized(); ++round)
        {
            // A round that is fought moves the table position on, so the position is set anew each
            // time; otherwise the second draw could miss.
            OgreExt::Math::SetRandomPos(drawPosition(true));
            battle->fightStep();
        }
        EXPECT_EQ(c.seizedAfterTwoRounds, battle->isSeized());
        if (!c.seizedAfterTwoRounds)
        {
            EXPECT_LT(defenders.getKindCount(c.kind), c.men) << "the squad fights";
        }
    }
}

TEST_F(TLBattleOnBaseLandingTest, aBaseWithoutDefendersIsSeizedAtTheNextRoundByASingleSoldier)
{
    landingHost.handedOver = BaseBattleFixture::parse("BattleInfo", "<object name=\"CommonInfo\"/>");
    struct Case
    {
        bool campaign;
        int nation;
        const char* sound;
    };
    // The nation picks the victory sound: 1 the USA one, 2 the Japanese one.
    for (const Case& c : {Case{false, 1, "usa_won.wav"}, Case{true, 2, "japan_won.wav"}})
    {
        SCOPED_TRACE(c.campaign ? "handed over" : "planner");
        landingUI = LandingUIHost();
        landingUI.campaign = c.campaign;
        landingUI.nation = c.nation;
        // The smallest base: a single soldier survives the landing.
        planner(1, 0);
        putAshore(1);
        OgreExt::Math::SetRandomPos(drawPosition(false));
        battle->fightStep();
        EXPECT_FALSE(battle->isSeized()) << "not without a round";
        OgreExt::Math::SetRandomPos(drawPosition(true));
        battle->fightStep();

        EXPECT_TRUE(battle->isSeized());
        // The party no longer counts as ashore, yet it keeps its men: the surviving soldier is
        // still in it when it is compared with the saved one below.
        EXPECT_FALSE(battle->isAshore());
        ASSERT_EQ(1u, landingUI.owners.size());
        EXPECT_EQ(0, landingUI.owners[0].owner);
        EXPECT_FALSE(landingUI.owners[0].removeMarked);
        EXPECT_TRUE(landingUI.owners[0].writeBasePlayer);
        EXPECT_EQ(std::vector<std::string>{"Win_0"}, landingUI.statuses);
        EXPECT_EQ(std::vector<std::string>{"IDS_MSG_BASE_SEIZE"}, shownKeys());
        // Only the battle handed over by the campaign asks whether to leave. The expected string
        // is the text key, then the actions with three bars of their own, then the keys for yes
        // and no.
        const std::vector<std::string> questions =
            c.campaign ? std::vector<std::string>{"IDS_MSG_BASE_SEIZE_QUESTION|MsgBox/Yes|close_mission_and_exit_to_"
                                                  "strateg ()|MsgBox/No|tl_set_paused (false,true)|IDS_MSG_BASE_SEIZE_"
                                                  "QUESTION_EXIT|IDS_MSG_BASE_SEIZE_QUESTION_CONTINUE"}
                       : std::vector<std::string>{};
        EXPECT_EQ(questions, landingUI.questions);
        ASSERT_EQ(1u, landingHost.played.size());
        EXPECT_EQ(c.sound, landingHost.played[0].name);
        EXPECT_FALSE(landingHost.played[0].looped);
        EXPECT_FALSE(landingHost.stoppedSounds.empty()) << "the landing sound stops";

        SLMen saved;
        ASSERT_TRUE(saved.load(getChildObject(
            getChildObject(ObjectAttributeRef(landingHost.handedOver), "CommonInfo", false), "DesantOnBase", false)));
        EXPECT_EQ(battle->getLandingParty().getKindCount(SOLDIERS), saved.getKindCount(SOLDIERS));
        EXPECT_EQ(1, saved.getKindCount(SOLDIERS));
        // landingHost lives through both cases and putAshore() does not clear this list, so a stop
        // left from the first case would satisfy the check in the second.
        landingHost.stoppedSounds.clear();
    }
}

TEST_F(TLBattleOnBaseLandingTest, aPartyAshoreWithoutSoldiersIsDestroyedAtTheNextRefresh)
{
    planner(1, 9).getDefenders()->addMen(SOLDIERS, 2, 10, 0.5f);
    putAshore(5);
    const std::int32_t landingSound = battle->getSoundHandle();
    ASSERT_NE(-1, landingSound);
    // At most 5 men survived the landing, so removing 5 leaves no soldier. No fight round follows:
    // the refresh alone has to notice that the party is gone.
    battle->getLandingParty().removeFromKind(SOLDIERS, 5, true);
    battle->markDirty();
    battle->graphUpdate(false);
    EXPECT_FALSE(battle->isAshore());
    EXPECT_FALSE(battle->isSeized());
    EXPECT_EQ(std::vector<std::string>{"IDS_MSG_DESANT_DESTROY"}, shownKeys());
    EXPECT_EQ(std::vector<std::int32_t>{landingSound}, landingHost.stoppedSounds);
    ASSERT_EQ(1u, landingHost.played.size());
    EXPECT_EQ("usa_lost.wav", landingHost.played[0].name) << "the local side attacked and lost";
}

TEST_F(TLBattleOnBaseLandingTest, sendingTakesTheSoldiersOfTheShipsInTheZoneAndLosesAShareAtEveryLevel)
{
    planner(1, 1);
    TLUnit& inZone = ship("a_in", 0, Ogre::Vector3(1000, 0, 0), 10, 100, 4);
    inZone.Men->addMen(SOLDIERS, 1, 50, 0.5f);
    // One ship of the local side outside the zone and one enemy ship inside it: both must keep
    // their soldiers, so place and owner both count.
    TLUnit& outside = ship("b_out", 0, Ogre::Vector3(5000, 0, 0), 10, 40);
    TLUnit& enemy = ship("c_enemy", 1, Ogre::Vector3(1000, 0, 10), 10, 30);
    battle->sendLandingParty();

    const SLMen& party = battle->getLandingParty();
    EXPECT_TRUE(battle->isAshore());
    EXPECT_EQ(91, party.getMen(SOLDIERS, 4)) << "9 % of 100";
    EXPECT_EQ(45, party.getMen(SOLDIERS, 1)) << "4.5 rounded up";
    EXPECT_EQ(0, inZone.Men->getKindCount(SOLDIERS));
    EXPECT_EQ(10, inZone.Men->getKindCount(SEAMEN));
    EXPECT_EQ(40, outside.Men->getKindCount(SOLDIERS));
    EXPECT_EQ(30, enemy.Men->getKindCount(SOLDIERS));
    EXPECT_EQ(std::vector<std::string>{"IDS_MSG_DESANT_SEND"}, shownKeys());
    ASSERT_EQ(1u, landingHost.played.size());
    EXPECT_EQ("landing.wav", landingHost.played[0].name);
    EXPECT_TRUE(landingHost.played[0].looped);

    // Nobody's ship in the zone: the survivors stay ashore after the losses.
    inZone.setPosition(Ogre::Vector3(5000, 0, 100));
    battle->returnLandingParty();
    EXPECT_FALSE(battle->isAshore());
    // The return takes 9 % again, now from the survivors: 91 lose 8.19, rounded to 8, and 45 lose
    // 4.05, rounded to 4.
    EXPECT_EQ(83, party.getMen(SOLDIERS, 4));
    EXPECT_EQ(41, party.getMen(SOLDIERS, 1));
    EXPECT_EQ(-1, battle->getSoundHandle());
    EXPECT_EQ(std::vector<std::string>({"IDS_MSG_DESANT_SEND", "IDS_MSG_DESANT_RETURN"}), shownKeys());
}

TEST_F(TLBattleOnBaseLandingTest, returningFillsOnlyTheRoomOfTheShipsInTheZone)
{
    struct Case
    {
        const char* what;
        std::int32_t seamen;
        std::int32_t soldiers;
        std::int32_t taken;
    };
    // Room = 50 passengers + min(10 crew, seamen) - everyone aboard.
    for (const Case& c : {Case{"full", 10, 60, 0}, Case{"over full", 10, 90, 0}, Case{"empty", 10, 0, 50},
                          Case{"short of crew", 4, 0, 50}, Case{"half", 10, 20, 30}})
    {
        SCOPED_TRACE(c.what);
        // Every case uses the same name, so the transport of the case before has to leave first;
        // on the first pass there is none yet.
        manager->remove("a_transport");
        planner(1, 9);
        // These men join the party without a landing, so the losses of the return are the only
        // ones they suffer.
        battle->getLandingParty().addMen(SOLDIERS, 3, 100, 0.5f);
        TLUnit& transport = ship("a_transport", 0, Ogre::Vector3(1000, 0, 0), c.seamen, c.soldiers);
        // A base of size 9 costs 45 %: 45.5 is cut to 45, so 55 men look for room. The half full
        // ship has 50 + 10 - 30 = 30 places and leaves 25 men ashore. The over full one has 60 -
        // 100 = -40, which must count as no room and not take men off the ship.
        const std::int32_t partyBefore = 100 - static_cast<std::int32_t>(100 * 0.45f + 0.5f);
        battle->returnLandingParty();
        EXPECT_EQ(c.soldiers + c.taken, transport.Men->getKindCount(SOLDIERS));
        EXPECT_EQ(partyBefore - c.taken, battle->getLandingParty().getKindCount(SOLDIERS));
    }
}

TEST_F(TLBattleOnBaseLandingTest, theWindowCountsBothSidesAndSaysWhySoldiersCannotLand)
{
    place("a_house", "House");
    place("b_port", "Port");
    planner(1, 0);
    ship("a_aboard", 0, Ogre::Vector3(5000, 0, 0), 10, 70);
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        std::string reason;
        std::vector<std::string> myRows;
        bool canSend;
        bool canReturn;
    };
    // Each case builds on the state the one before it left, so their order matters. The 2 in the
    // first reason is the enemy ship plus the waiting unit. Of 30 men sent, 29 arrive. The 20 late
    // soldiers show in both rows at their first refresh, 70 + 20 = 90 aboard and 29 + 20 = 49
    // ashore, and in the next case just ashore.
    const std::vector<Case> cases{
        {"enemy ship and a waiting enemy", [this] { ship("z_enemy", 1, Ogre::Vector3(0, 0, 0), 10, 0); },
         "IDS_LANDING_CANNOT_SEND IDS_LANDING_DEFENDER_HAVE_UNITS 2).",
         {"SoldiersOnBort 70", "SoldiersReadyToSend 0", "SoldiersDesant 0", "Experience 50"}, false, false},
        {"nobody in the zone", [this] { placer.waitingPlayer = -1; manager->remove("z_enemy"); },
         "IDS_LANDING_CANNOT_SEND IDS_LANDING_NO_UNITS_IN_LANDING_ZONE",
         {"SoldiersOnBort 70", "SoldiersReadyToSend 0", "SoldiersDesant 0", "Experience 50"}, false, false},
        {"can send", [this] { ship("b_ready", 0, Ogre::Vector3(1000, 0, 0), 10, 30); }, "IDS_LANDING_CAN_SEND",
         {"SoldiersOnBort 100", "SoldiersReadyToSend 30", "SoldiersDesant 0", "Experience 50"}, true, false},
        {"ashore", [this] { battle->sendLandingParty(); },
         "IDS_LANDING_CANNOT_SEND IDS_LANDING_NO_UNITS_IN_LANDING_ZONE",
         {"SoldiersOnBort 70", "SoldiersReadyToSend 0", "SoldiersDesant 29", "Experience 50"}, false, true},
        {"more soldiers reach the zone while ashore",
         [this] { ship("c_late", 0, Ogre::Vector3(1000, 0, 10), 10, 20); },
         "IDS_LANDING_CANNOT_SEND IDS_LANDING_NO_UNITS_IN_LANDING_ZONE",
         {"SoldiersOnBort 90", "SoldiersReadyToSend 0", "SoldiersDesant 49", "Experience 50"}, false, true},
        {"seized", [this] { battle->getDefenders()->scale(1.0f); OgreExt::Math::SetRandomPos(drawPosition(true));
                            battle->fightStep(); },
         "IDS_LANDING_CANNOT_SEND IDS_LANDING_BASE_ALREADY_OUR",
         {"SoldiersOnBort 70", "SoldiersReadyToSend 0", "SoldiersDesant 49", "Experience 50"}, false, false},
    };
    // House 100 and port 100 of a base of size 0, all prepared men (a
    // quarter of the way to elite); the planner base has no zone's people.
    battle->graphUpdate(false);
    EXPECT_EQ(std::vector<std::string>({"Soldiers 10", "Seamen 10", "Pilots 0", "Engineers 0", "IDS_Total 20",
                                        "IDS_Population 0", "Experience 25"}),
              texts(battle->getWindowState().enemyRows));
    // Set after the first refresh, for the first case; the second case sets it back to -1.
    placer.waitingPlayer = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.arrange();
        battle->markDirty();
        battle->graphUpdate(false);
        const TLBattleOnBase::WindowState& window = battle->getWindowState();
        EXPECT_EQ(c.reason, utf16ToUtf8(window.reason));
        EXPECT_EQ(c.myRows, texts(window.myRows));
        EXPECT_EQ(c.canSend, window.canSend);
        EXPECT_EQ(c.canReturn, window.canReturn);
    }
}

TEST_F(TLBattleOnBaseLandingTest, theButtonsActOnTheirOwnUnconsumedEventsAndNeverInNetworkPlay)
{
    planner(1, 0);
    ship("a_ready", 0, Ogre::Vector3(1000, 0, 0), 10, 30);
    // Returns whether the event ends up consumed. For an event consumed beforehand that is true in
    // any case, so there the check that nobody is ashore is the one that counts.
    const auto press = [this](const std::string& command, bool consumed) {
        OgreExt::ActionEvent event(nullptr, OgreExt::ActionEvent::ACTION_PERFORMED, command, 0, 0);
        if (consumed)
            event.consume();
        battle->actionPerformed(&event);
        return event.isConsumed();
    };
    EXPECT_FALSE(press("TL/BattleBase/Other", false));
    EXPECT_TRUE(press(TLBattleOnBase::SEND_BUTTON, true));
    EXPECT_FALSE(battle->isAshore()) << "an event consumed before does nothing";

    landingHost.netClient = true;
    // In network play the button still consumes its event, although nobody lands.
    EXPECT_TRUE(press(TLBattleOnBase::SEND_BUTTON, false));
    EXPECT_FALSE(battle->isAshore()) << "network play";
    EXPECT_EQ(0, battle->getLandingParty().getTotal());

    landingHost.netClient = false;
    EXPECT_TRUE(press(TLBattleOnBase::SEND_BUTTON, false));
    EXPECT_TRUE(battle->isAshore());
    EXPECT_EQ(29, battle->getLandingParty().getKindCount(SOLDIERS));
    EXPECT_TRUE(press(TLBattleOnBase::RETURN_BUTTON, false));
    EXPECT_FALSE(battle->isAshore());
    // One of the 30 men is lost on landing and one of the 29 on the way back. The ship has 50 + 10
    // - 10 = 50 places, so the remaining 28 all fit aboard.
    EXPECT_EQ(28, manager->getUnit("a_ready")->Men->getKindCount(SOLDIERS));
}
