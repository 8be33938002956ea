/*
 * Runs the order that founds a base at a zone's site, from the march there to the landing of
 * engineers. The order takes its goal from the zone; on its turn it looks for a free site, then
 * for the money, then creates the base and moves men from the crews to it. FoundingWorld supplies
 * the site, the prices and a message log, and CrowdedZoneBases can fill a new base in advance to
 * limit the room for those men. Many tests call execute on an order that was never queued, which
 * skips the march because the ships already stand at the site.
 */
#include "FoundBaseAction.h"

#include "GoToPointAction.h"
#include "SLCargoTestSupport.h"
#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "SLMen.h"
#include "SLMessageManager.h"
#include "SLMessageTestSupport.h"
#include "SLZoneBases.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Kind and levels are the numbers that addMen and getMen take. A higher level means better men,
// and founding lands the highest level first.
constexpr int ENGINEERS = 3;
constexpr int RECRUIT = 0;
constexpr int VETERAN = 3;
constexpr int ELITE = 4;
constexpr std::uint8_t FOUNDER_USA = 0;
constexpr std::uint8_t FOUNDER_JAPAN = 1;

// The base manager, except that every new base already houses `crowd` men.
class CrowdedZoneBases : public SLZoneBases
{
public:
    // Takes the manager's place for as long as it lives. The manager must outlive it, so it is
    // declared after the world that holds the manager.
    CrowdedZoneBases(SLBaseManager& bases, std::int32_t crowd) : mBases(bases), mCrowd(crowd) { install(this); }
    // Puts back the manager it was given, not whatever was installed before, so two of these must
    // not be nested.
    ~CrowdedZoneBases() override { install(&mBases); }
    CrowdedZoneBases(const CrowdedZoneBases&) = delete;
    CrowdedZoneBases& operator=(const CrowdedZoneBases&) = delete;

    std::int32_t createBase(const std::string& configName) override
    {
        // The crowd can only move in once the real manager has made the base. They are men of kind
        // 0, so they use up room without being counted as engineers. A failed creation passes its
        // id through unchanged.
        const std::int32_t id = mBases.createBase(configName);
        SLBase* base = mBases.getBase(id);
        if (base != nullptr && mCrowd > 0)
            base->getMen().addMen(0, RECRUIT, mCrowd, 0.5f);
        return id;
    }
    // From here on the calls go straight to the manager, so the crowd is the only difference.
    ObjectAttributeRef getBaseConfig(const std::string& name) const override { return mBases.getBaseConfig(name); }
    bool hasBase(std::int32_t id) const override { return mBases.hasBase(id); }
    void setZoneId(std::int32_t id, std::int32_t zoneId) override { mBases.setZoneId(id, zoneId); }
    void setMetropoly(std::int32_t id, bool metropoly) override { mBases.setMetropoly(id, metropoly); }
    void setMainBase(std::int32_t id, bool mainBase) override { mBases.setMainBase(id, mainBase); }
    void setPlayerId(std::int32_t id, std::uint8_t playerId) override { mBases.setPlayerId(id, playerId); }
    CargoHold* getCargoStore(std::int32_t id, std::int32_t kind) override { return mBases.getCargoStore(id, kind); }
    void update(std::int32_t id, SLEconomist& economist) override { mBases.update(id, economist); }
    std::string getConfigName(std::int32_t id) const override { return mBases.getConfigName(id); }
    bool getPosition(std::int32_t id, Ogre::Vector2& point) const override { return mBases.getPosition(id, point); }

private:
    SLBaseManager& mBases;
    std::int32_t mCrowd;
};

// Zone 0 is the site of the base "Wake" at about (64, 100); zone 1 has no
// base site.  A base costs either nation 20000; the message log records.
struct FoundingWorld : CargoWorld
{
    FoundingWorld()
        : log(new RecordingMessageList()),
          messages(std::unique_ptr<RecordingMessageList>(log), std::make_unique<RecordingMessageList>())
    {
        float longitude = 0.0f;
        float latitude = 0.0f;
        // The config stores the site in degrees, so the map point is converted here and back again
        // when the zone is asked. Rounding may shift it slightly, which is why tests compare with
        // getBasePosition and not with (64, 100).
        map->mapToGeo(Ogre::Vector2(64.0f, 100.0f), longitude, latitude);
        const ObjectAttributeRef config = getChildObject(node("Bases"), "Wake", true);
        writeChildValue<FloatAttribute>(config, "Longitude", longitude);
        writeChildValue<FloatAttribute>(config, "Latitude", latitude);
        // The name in the zone's config is what gives zone 0 a site; no base exists yet.
        writeChildValue<StringAttribute>(site().getConfig(), "Base", "Wake");
        host.setFloat("StrategLevel.SLUsaBaseCreateMoney", 20000.0);
        host.setFloat("StrategLevel.SLJapanBaseCreateMoney", 20000.0);
        host.specTexts["IDS_MSG_OnCannotBuildBaseByMoney"] = u"No money for a base in %name%";
    }
    SLZone& site() const { return *zones->getZone(0); }
    // Returns a reference into the player's resources, so tests can set the money as well as read
    // it.
    float& money(std::uint8_t player) { return ai->getPlayer(player)->getEconomist().getResources().getResource("Money"); }
    // A cruiser of `owner` at the site carrying engineers (level, count).
    SLFormation& founders(std::uint8_t owner, const std::vector<std::pair<int, std::int32_t>>& engineers)
    {
        SLFormation& made = placed(64.0f, 100.0f, owner);
        made.setPlayerId(owner);
        // The engineers go aboard before the cruiser joins, and updateParams runs last, when the
        // formation is complete.
        const std::int32_t cruiser = unit("Ships.Cruiser");
        for (const auto& [level, count] : engineers)
            get(cruiser)->getMen().addMen(ENGINEERS, level, count, 0.5f);
        made.addUnit(cruiser, false);
        made.updateParams();
        return made;
    }
    std::int32_t engineersAboard(const SLFormation& formation, int level) const
    {
        // Looks at the first unit only, which is enough because founders() adds a single cruiser.
        // The formation must have a unit.
        return get(formation.getAllUnits()[0])->getMen().getMen(ENGINEERS, level);
    }

    // Owned by messages, which receives it in a unique_ptr; this pointer is for reading the log.
    // It must be declared before messages, whose initializer uses it.
    RecordingMessageList* log;
    SLMessageManager messages;
};

// Compares whole lines, so a text matches only after %name% has been filled in.
bool logHas(const RecordingMessageList& log, const std::u16string& text)
{
    for (const RecordingMessageList::Line& line : log.lines)
        if (line.text == text)
            return true;
    return false;
}

bool hasPointHandler(const SLMessageManager& messages)
{
    // A point handler is how a message that refers to a place on the map shows up in the manager.
    for (const auto& entry : messages.getHandlers())
        if (entry.second.mType == SLMessageHandler::KIND_POINT)
            return true;
    return false;
}
}

TEST(FoundBaseAction, theMarchToTheSiteGoesInFront)
{
    FoundingWorld world;
    SLFormation& formation = world.founders(FOUNDER_USA, {});
    // Away from the site, so that there is a way to march.
    formation.setPosition(300.0f, 100.0f);
    auto founding = std::make_unique<FoundBaseAction>(&formation, 0);
    Ogre::Vector2 goal;
    // The goal is known before the order is queued, as queueing needs it to build the march.
    ASSERT_TRUE(founding->getGoalPosition(goal));
    Ogre::Vector2 site;
    ASSERT_TRUE(world.site().getBasePosition(site));
    EXPECT_EQ(site, goal);
    formation.addAction(std::move(founding), false);

    // The pointer was moved into the queue, so the order is reached through the queue from here
    // on.
    const std::vector<SLFormationAction*> queue = formation.getActions();
    ASSERT_EQ(2u, queue.size());
    const auto* march = dynamic_cast<const GoToPointAction*>(queue[0]);
    ASSERT_NE(nullptr, march);
    ASSERT_TRUE(march->getGoalPosition(goal));
    EXPECT_EQ(site, goal);
    EXPECT_EQ(1, march->getTolerance());
    EXPECT_EQ(FoundBaseAction::NAME, queue[1]->getName());
}

TEST(FoundBaseAction, foundingIsPaidForAndTheBestEngineersBuildTheBase)
{
    struct Case
    {
        const char* what;
        std::uint8_t owner;
        float money;
        bool mission;
        std::int32_t crowd;
        bool founded;
        float moneyAfter;
        // Engineers Elite, Veteran and Recruit landed on the new base.
        std::vector<std::int32_t> landed;
        bool told;
    };
    const std::vector<std::pair<int, std::int32_t>> twentyFive = {{ELITE, 5}, {VETERAN, 10}, {RECRUIT, 10}};
    // Ten engineers land if there is room: all 5 Elite, 5 of the 10 Veterans and no Recruits. With
    // 394 men already there only 6 fit, so 5 Elite and 1 Veteran land. The price is 20000: exactly
    // that much is enough and leaves 0, 19999 is refused and kept, and 50000 leaves 30000. A
    // mission founds without paying.
    const Case cases[] = {
        {"exactly the cost", FOUNDER_USA, 20000.0f, false, 0, true, 0.0f, {5, 5, 0}, false},
        {"the local player short of money", FOUNDER_USA, 19999.0f, false, 0, false, 19999.0f, {}, true},
        {"the computer short of money", FOUNDER_JAPAN, 19999.0f, false, 0, false, 19999.0f, {}, false},
        {"a mission", FOUNDER_USA, 0.0f, true, 0, true, 0.0f, {5, 5, 0}, false},
        {"room for 6 on the base", FOUNDER_JAPAN, 50000.0f, false, 394, true, 30000.0f, {5, 1, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FoundingWorld world;
        world.host.missionMode = c.mission;
        world.money(c.owner) = c.money;
        const CrowdedZoneBases crowded(*world.bases, c.crowd);
        SLFormation& formation = world.founders(c.owner, twentyFive);
        FoundBaseAction founding(&formation, 0);

        EXPECT_EQ(SLFormationAction::FINISHED, founding.execute(10));

        EXPECT_FLOAT_EQ(c.moneyAfter, world.money(c.owner));
        // The problem is set for either nation when money is short, while the message and its
        // point handler are for the local player alone.
        EXPECT_EQ(!c.founded, (formation.getProblems() & FoundBaseAction::PROBLEM_NO_MONEY) != 0);
        EXPECT_EQ(c.told, logHas(*world.log, u"No money for a base in IDS_Zone1"));
        EXPECT_EQ(c.told, hasPointHandler(world.messages));
        const SLBase* base = world.bases->getBase(world.site().getBaseId());
        // Stops a row whose outcome is wrong before the null base could be used below.
        ASSERT_EQ(c.founded, base != nullptr);
        if (!c.founded)
        {
            // A refused founding takes nobody ashore: 5 + 10 + 10 = 25 are still aboard.
            EXPECT_EQ(25, world.engineersAboard(formation, ELITE) + world.engineersAboard(formation, VETERAN) +
                              world.engineersAboard(formation, RECRUIT));
            continue;
        }
        EXPECT_EQ(c.owner, world.site().getPlayerId());
        EXPECT_EQ(c.owner, base->getPlayerId());
        EXPECT_EQ("Wake", world.host.tutorialStrings["tutorial_created_base_name"]);
        EXPECT_EQ(c.owner, world.host.tutorialNumbers["tutorial_created_base_player_id"]);
        // The founders are stationed on the base they have just built.
        EXPECT_EQ(base->getId(), formation.getBaseId());
        const std::vector<std::int32_t> landed = {base->getMen().getMen(ENGINEERS, ELITE),
                                                  base->getMen().getMen(ENGINEERS, VETERAN),
                                                  base->getMen().getMen(ENGINEERS, RECRUIT)};
        EXPECT_EQ(c.landed, landed);
        // The crews lose exactly the men the base took.
        EXPECT_EQ(5 - c.landed[0], world.engineersAboard(formation, ELITE));
        EXPECT_EQ(10 - c.landed[1], world.engineersAboard(formation, VETERAN));
        EXPECT_EQ(10 - c.landed[2], world.engineersAboard(formation, RECRUIT));
    }
}

TEST(FoundBaseAction, aFewEngineersAllGoAshore)
{
    FoundingWorld world;
    world.money(FOUNDER_USA) = 50000.0f;
    // Three are fewer than the ten that would land, which does not prevent the founding; it just
    // empties the crew of engineers.
    SLFormation& formation = world.founders(FOUNDER_USA, {{RECRUIT, 3}});
    FoundBaseAction founding(&formation, 0);

    EXPECT_EQ(SLFormationAction::FINISHED, founding.execute(10));

    const SLBase* base = world.bases->getBase(world.site().getBaseId());
    ASSERT_NE(nullptr, base);
    EXPECT_EQ(3, base->getMen().getKindCount(ENGINEERS));
    EXPECT_EQ(0, world.engineersAboard(formation, RECRUIT));
}

TEST(FoundBaseAction, aZoneWithoutASiteOrWithABaseGetsNoNewOne)
{
    struct Case
    {
        const char* what;
        std::int32_t zone;
        bool baseThere;
    };
    const Case cases[] = {{"no base site", 1, false}, {"a base already there", 0, true}, {"no such zone", 7, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FoundingWorld world;
        // More than the price, so a refusal cannot come from lack of money.
        world.money(FOUNDER_USA) = 50000.0f;
        if (c.baseThere)
        {
            ASSERT_TRUE(world.site().createBaseFromConfig());
        }
        // Counted after the optional base is made, so that one is not mistaken for a new one.
        const std::size_t bases = world.bases->getBases().size();
        SLFormation& formation = world.founders(FOUNDER_USA, {{ELITE, 10}});
        formation.addAction(std::make_unique<FoundBaseAction>(&formation, c.zone), false);
        SLFormationAction* founding = formation.getCurrentAction();
        ASSERT_NE(nullptr, founding);

        // Zone 0 has a site even when a base stands there, so a march goes in front. Zones 1 and 7
        // give no goal, and the founding order itself comes first.
        EXPECT_EQ(c.baseThere ? GoToPointAction::NAME : FoundBaseAction::NAME, founding->getName());
        // The founding order is last in the queue in all three rows; running it directly passes
        // over the march.
        EXPECT_EQ(SLFormationAction::FINISHED, formation.getActions().back()->execute(10));

        EXPECT_EQ(bases, world.bases->getBases().size());
        EXPECT_FLOAT_EQ(50000.0f, world.money(FOUNDER_USA));
        EXPECT_EQ(10, world.engineersAboard(formation, ELITE));
        // The ships are not stationed on the base that was already there either.
        EXPECT_EQ(-1, formation.getBaseId());
    }
}

TEST(FoundBaseAction, theLocalPlayersNewBaseIsShownOnTheMap)
{
    struct Case
    {
        std::uint8_t owner;
        bool shown;
    };
    for (const Case& c : {Case{FOUNDER_USA, true}, Case{FOUNDER_JAPAN, false}})
    {
        // Converted to int because a std::uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.owner));
        FoundingWorld world;
        world.money(c.owner) = 50000.0f;
        std::vector<std::string> shown;
        // The display is shared by all orders and the lambda refers to the local list, so the
        // previous one has to be put back before the list goes out of scope.
        const FoundBaseAction::NewBaseDisplay previous =
            FoundBaseAction::setNewBaseDisplay([&shown](SLBase& base) { shown.push_back(base.getName()); });
        SLFormation& formation = world.founders(c.owner, {{ELITE, 10}});
        FoundBaseAction founding(&formation, 0);

        founding.execute(10);
        // Restored before the check, with no early exit in between.
        FoundBaseAction::setNewBaseDisplay(previous);

        EXPECT_EQ(c.shown ? std::vector<std::string>{"Wake"} : std::vector<std::string>{}, shown);
    }
}

TEST(FoundBaseAction, theZoneIsSavedAndTheSiteFollowsFromIt)
{
    FoundingWorld world;
    SLFormation& formation = world.founders(FOUNDER_USA, {});
    FoundBaseAction saved(&formation, 0);
    const ObjectAttributeRef node = makeObjectAttribute("0");
    ASSERT_TRUE(saved.save(node));

    FoundBaseAction loaded;
    ASSERT_TRUE(loaded.load(node));

    EXPECT_EQ(0, loaded.getZoneId());
    Ogre::Vector2 savedGoal;
    Ogre::Vector2 loadedGoal;
    saved.getGoalPosition(savedGoal);
    loaded.getGoalPosition(loadedGoal);
    // The goal is not compared with a fixed point: the loaded order must work out the same site
    // from its zone.
    EXPECT_EQ(savedGoal, loadedGoal);
    EXPECT_EQ(&formation, loaded.getActor());
}

TEST(FoundBaseAction, aLoadedOrderForAZoneWithoutASiteEndsWithoutAskingForMoney)
{
    // Saved with its zone alone, the order has no march in front: only its
    // own turn finds that the zone has no site, before any talk of money.
    struct Case
    {
        const char* what;
        std::uint8_t owner;
    };
    for (const Case& c : {Case{"the local player", FOUNDER_USA}, Case{"the computer", FOUNDER_JAPAN}})
    {
        SCOPED_TRACE(c.what);
        FoundingWorld world;
        // Far below the price of 20000, so a money check made before the site check would set the
        // problem flag and, for the local player, log a message.
        world.money(c.owner) = 100.0f;
        SLFormation& formation = world.founders(c.owner, {{ELITE, 10}});
        const ObjectAttributeRef node = makeObjectAttribute("0");
        ASSERT_TRUE(FoundBaseAction(&formation, 1).save(node));
        auto loaded = std::make_unique<FoundBaseAction>();
        ASSERT_TRUE(loaded->load(node));
        ASSERT_EQ(1, loaded->getZoneId());
        const std::size_t bases = world.bases->getBases().size();

        // Run without being queued, as a loaded order would be on its own turn.
        EXPECT_EQ(SLFormationAction::FINISHED, loaded->execute(10));

        EXPECT_EQ(bases, world.bases->getBases().size());
        EXPECT_FLOAT_EQ(100.0f, world.money(c.owner));
        EXPECT_EQ(0u, formation.getProblems() & FoundBaseAction::PROBLEM_NO_MONEY);
        EXPECT_TRUE(world.log->lines.empty());
        EXPECT_FALSE(hasPointHandler(world.messages));
        EXPECT_EQ(10, world.engineersAboard(formation, ELITE));
    }
}
