// Buildings under fire: the units that run into them in the step's hit
// test, the area blast, gunfire along a line, and the pick that looks for a
// building under a point.

#include "StaticLevelTestSupport.h"

#include "OgreExt/Math.h"
#include "TLMissileUnit.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreRay.h>
#include <OgreSphere.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The tests rebuild the random table from this seed before working out a damage and again before
// the real call, so that both use the same draws.
constexpr std::uint32_t HIT_SEED = 91;
const Ogre::Vector3 HOUSE_AT(2000, 0, 2000);

// Tells why the unit died.
class EndingUnit : public TLUnit
{
public:
    using TLUnit::TLUnit;
    void makeMeDead(bool shatter, const std::string& reason, std::int32_t killer, std::int32_t cause) override
    {
        // The check comes before the call to the base class, while the unit still counts as alive,
        // so repeated calls on a dead unit add no further reason.
        if (!isDead())
            reasons.push_back(reason);
        TLUnit::makeMeDead(shatter, reason, killer, cause);
    }
    std::vector<std::string> reasons;
};

// A level whose base battle counts how often its buildings' health was written.
class BaseBattleHost : public StaticObjectHost
{
public:
    // Only the number of calls is kept, which lets a test set it to 0 and count the writes of a
    // single hit.
    void writeBaseBuildingHealth() override { ++writes; }
    int writes = 0;
};

class TLStaticObjectHitTest : public StaticLevelFixture
{
protected:
    TLStaticObjectHitTest()
    {
        // The base battle takes over the level's settings and scene root before it is installed as
        // host. The order matters: ammo() writes into base.gameParams, so these must be set before
        // the first ammunition is entered.
        base.config = level.config;
        base.unitRoot = level.unitRoot;
        base.gameParams = level.gameParams;
        TLUnitHost::install(&base);
        OgreExt::Math::buildRandTable(HIT_SEED);
        ammo("hit_bomb", 0.05, 0.01, 0.0);
        ammo("hit_torpedo", 0.1, 0.01, 40.0);
        projectile("hit_bomb").IsBomb = true;
        TLUnitTemplateInfo& torpedo = projectile("hit_torpedo");
        torpedo.IsTorpedo = true;
        projectile("hit_charge").IsDeepBomb = true;
        projectile("hit_plane");
        projectile("hit_ship");
        provider.resources["static_objects.xml"] =
            treeText("StaticObjects", "<object name=\"house\"/><object name=\"fort\"/>");
        houseTemplate("fort", number("Durability", 3.0f));
        // The level is made anew at the end, once the object list and the fort's template are in
        // place.
        remake();
    }
    ~TLStaticObjectHitTest() override
    {
        // Units go first, while the host they ran under is still installed. Then the level becomes
        // host again, because `base` is destroyed right after this body and must not stay
        // installed.
        units.clear();
        TLUnitHost::install(&level);
    }

    void ammo(const std::string& name, double weight, double explosive, double speed)
    {
        const ObjectAttributeRef entry = getChildObject(getChildObject(base.gameParams, "Ammos", true), name, true);
        getChildAttribute<FloatAttribute>(entry, "Weight", true)->setValue(weight);
        getChildAttribute<FloatAttribute>(entry, "WeightExplosive", true)->setValue(explosive);
        getChildAttribute<FloatAttribute>(entry, "MaxSpeed", true)->setValue(speed);
        getChildAttribute<StringAttribute>(entry, "WarHeadTyp", true)->setValue("HE");
    }
    TLUnitTemplateInfo& projectile(const std::string& name)
    {
        storeTemplate(name);
        TLUnitManager::initBasicParamsForUnitFromFile(name, std::string());
        // The reference leads to the manager's own entry, so flags set on it, such as IsBomb,
        // reach the units that unit() makes from this template later.
        return *TLUnitManager::getTemplateInfo(name);
    }
    // An active unit of the template with a bounding sphere of radius 2.
    EndingUnit& unit(const std::string& templateName, std::uint32_t flags, const Ogre::Vector3& at)
    {
        // The number of units made so far ends the name, as in "hit_bomb0". The list only grows
        // during a test, so names do not repeat.
        auto* made = new EndingUnit(templateName + std::to_string(units.size()), makeObjectAttribute(templateName),
                                    unitRoot);
        // The list holds the unit for the whole test, so a reference to it stays good after
        // leave() has taken it out of the manager.
        units.emplace_back(made);
        made->TemplateName = templateName;
        made->Flags = flags;
        // The ship field is derived from the flags, so a caller cannot give the two different
        // values.
        made->IsShip = (flags & TLUnit::UF_SHIP) != 0;
        made->PlayerID = 0;
        made->setTemplateParams(TLUnitManager::getTemplateInfo(templateName));
        made->setPosition(at);
        made->BoundingRadius = 2.0f;
        made->HeightOverLand = 5.0f;
        made->Speed = Ogre::Vector3(0, -100, 0);
        made->setMaxHealth(100.0f);
        made->setHealth(100.0f);
        // The unit becomes active only when position, radius and health are set, as the hit test
        // works on active units.
        manager->addActiveUnit(made);
        return *made;
    }
    // A house (health 100, durability 1) or a fort (durability 3) under the test's own name.
    TLStaticObject& house(const std::string& name, const Ogre::Vector3& at, const std::string& prototype = "house")
    {
        const ObjectAttributeRef node(QMCC::parseText(
            treeText(name, "<string name=\"OriginalPrototype\" value=\"" + prototype + "\"/>" + vector("Position", at))));
        const TLStaticObjectRef made = statics->createObjectFromNode(node, false);
        EXPECT_TRUE(made) << name;
        made->prepareGeometry();
        // The local reference ends here and the manager's hold keeps the house alive, so the
        // result should not be used after the next remake().
        return *made;
    }
    // Just above the roof of the house at `at`, inside its sphere.
    static Ogre::Vector3 onRoof(const Ogre::Vector3& at) { return at + Ogre::Vector3(0, LIVE_SIZE + 1.0f, 0); }

    // Called at the end of each round, so that a spent projectile does not take part in the next
    // one.
    void leave(TLUnit& unit) { manager->removeActiveUnit(&unit); }

    BaseBattleHost base;
    std::vector<TLUnitRef> units;
};

// The order in which houses died.
class HouseDeaths : public TLStaticObjectListener
{
public:
    void objectDied(TLStaticObject* object) override { names.push_back(object->getObjectName()); }
    std::vector<std::string> names;
};

// The rules share one signature so that a table of cases can hold them as function pointers. They
// pass no target, so the result is the damage before any durability; a house of durability 1 takes
// it in full.
float bombRule(TLUnit& p) { return TLMissileUnit::getDamageFromBombs(nullptr, &p); }
float torpedoRule(TLUnit& p) { return TLMissileUnit::getTorpedoHitDamage(nullptr, &p); }
float crashRule(TLUnit& p) { return TLMissileUnit::getAircraftCrashDamage(nullptr, &p); }
// Draws nothing from the random table and also serves as a mark: the test compares against it to
// know that no damage is expected.
float noDamage(TLUnit&) { return 0.0f; }
}

TEST_F(TLStaticObjectHitTest, whatRunsIntoAHouseDealsItsKindsDamageAndEnds)
{
    struct Case
    {
        const char* label;
        const char* templateName;
        std::uint32_t flags;
        // Added to the point just above the roof; zero means contact with the house.
        Ogre::Vector3 offset;
        // The rule's damage with no target, worked out on a fresh table.
        float (*rule)(TLUnit&);
        // `hits` means that the unit ends on the house, `removed` that it is also flagged to go.
        // The plane and the depth charge end without that flag.
        bool hits;
        bool removed;
    };
    const Case cases[] = {
        {"a bomb falling onto the roof", "hit_bomb", TLUnit::UF_DROPPED_ROUND, Ogre::Vector3::ZERO, bombRule, true,
         true},
        {"the same bomb 60 away", "hit_bomb", TLUnit::UF_DROPPED_ROUND, Ogre::Vector3(60, 0, 0), noDamage, false,
         false},
        {"a torpedo", "hit_torpedo", TLUnit::UF_TORPEDO, Ogre::Vector3::ZERO, torpedoRule, true, true},
        {"a fighter flying into it", "hit_plane", TLUnit::UF_IS_PLANE, Ogre::Vector3::ZERO, crashRule, true, false},
        {"a depth charge carrying no load", "hit_charge", TLUnit::UF_DEPTH_CHARGE, Ogre::Vector3::ZERO, noDamage,
         true, false},
        {"a ship is never tested", "hit_ship", TLUnit::UF_SHIP, Ogre::Vector3::ZERO, noDamage, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        remake();
        TLStaticObject& target = house("target", HOUSE_AT);
        ASSERT_EQ(100.0f, target.getHealth());
        ASSERT_EQ(1.0f, target.getDurability());
        EndingUnit& p = unit(c.templateName, c.flags, onRoof(HOUSE_AT) + c.offset);
        // The fuel is set before the rule runs, so that the rule and the hit test see the unit in
        // the same state.
        p.FuelPercent = 0.2f;
        p.MaxFuel = 1.0f;
        // The table is rebuilt here and once more before the hit test. Without the second time the
        // real damage would use later draws than the expected one.
        OgreExt::Math::buildRandTable(HIT_SEED);
        const float damage = c.rule(p);
        ASSERT_LT(damage, 100.0f) << "the house must outlive the hit to show it";
        // Makes sure that a rule which ought to do damage does not return 0, which would let the
        // health check pass without a hit.
        if (c.rule != noDamage)
        {
            ASSERT_GT(damage, 0.0f);
        }
        // Making the house may have counted writes already; from here only those of the hit test
        // count.
        base.writes = 0;
        OgreExt::Math::buildRandTable(HIT_SEED);
        manager->checkUnitIntersection(p);
        // Where no damage is expected this compares with the full 100.
        EXPECT_FLOAT_EQ(100.0f - damage, target.getHealth());
        EXPECT_EQ(c.hits, p.isDead());
        // Exactly one reason must be noted, so the unit dies once and by this path.
        EXPECT_EQ(c.hits ? std::vector<std::string>{"TLUnit::bombMakeExploByWaterOrLand"} : std::vector<std::string>{},
                  p.reasons);
        EXPECT_EQ(c.hits, p.UnitAlreadyShowGroundExplo) << "its impact on the ground";
        EXPECT_EQ(c.removed, (p.Flags & TLUnit::UF_REMOVE) != 0);
        EXPECT_EQ(c.removed ? 1 : 0, base.writes) << "the base's buildings are written once the unit is to go";
        leave(p);
    }
}

TEST_F(TLStaticObjectHitTest, housesHitTogetherAreDamagedInNameOrderWhateverTheTreesSlots)
{
    // Two houses of health 1 on either side of a border between two leaves,
    // both under one bomb: both die, and a death draws from the table.
    const Ogre::Vector3 west(3999.0f, 0.0f, 2000.0f);
    const Ogre::Vector3 east(4001.0f, 0.0f, 2000.0f);
    std::vector<std::uint16_t> tablePositions;
    for (bool eastFirst : {true, false})
    {
        SCOPED_TRACE(eastFirst ? "the east leaf walked first" : "the west leaf walked first");
        remake();
        HouseDeaths deaths;
        // The houses are made in the order b, a, and b stands in the west. An expected order of a
        // before b can therefore come neither from their making nor from walking the west leaf
        // first.
        for (TLStaticObject* made : {&house("b_house", west), &house("a_house", east)})
        {
            made->restoreHealth(1.0f);
            made->addListener(&deaths);
        }
        // The leaf looked up last is walked first.
        statics->findCluster(eastFirst ? west : east);
        statics->findCluster(eastFirst ? east : west);
        // The bomb comes down at x 4000, 1 from the centre of either house, so one test reaches
        // both.
        EndingUnit& p = unit("hit_bomb", TLUnit::UF_DROPPED_ROUND, onRoof(Ogre::Vector3(4000.0f, 0.0f, 2000.0f)));
        OgreExt::Math::buildRandTable(HIT_SEED);
        manager->checkUnitIntersection(p);
        // Where the table stands after the deaths shows how many numbers were drawn; it must be
        // the same for both walking orders.
        tablePositions.push_back(OgreExt::Math::GetRandomPos());
        EXPECT_EQ((std::vector<std::string>{"a_house", "b_house"}), deaths.names);
        leave(p);
    }
    EXPECT_EQ(tablePositions.front(), tablePositions.back());
}

TEST_F(TLStaticObjectHitTest, aBlastReachesAHouseBeforeAnyUnitAndNotWithoutPower)
{
    const Ogre::Vector3 centre = HOUSE_AT + Ogre::Vector3(50, 0, 0);
    EndingUnit& ship = unit("hit_ship", TLUnit::UF_SHIP, HOUSE_AT + Ogre::Vector3(0, 0, 20));
    TLStaticObject& untouched = house("target", HOUSE_AT);
    // The centre is 50 from the house and about 54 from the ship, both inside the radius of 100,
    // so only the power of 0 can spare them.
    manager->makeGlobalBombExplosion(centre, 100.0f, 0.0f, 0.0f, false, nullptr, 1);
    EXPECT_EQ(100.0f, untouched.getHealth());
    EXPECT_EQ(100.0f, ship.getHealth());

    remake();
    TLStaticObject& fort = house("fort", HOUSE_AT, "fort");
    manager->makeGlobalBombExplosion(centre, 100.0f, 300.0f, 0.0f, false, nullptr, 1);
    // At distance 50 of 100 the blast keeps 1 - 0.25 = 0.75 of its power: 225, divided by the
    // durability 3 is 75, which leaves the fort 25.
    EXPECT_FLOAT_EQ(100.0f - (1.0f - 2500.0f / 10000.0f) * 300.0f / 3.0f, fort.getHealth());

    // A house of durability 1 dies of it while the ship is still whole.
    remake();
    // The blast on the fort reached the ship too, so it is made whole before the next one.
    ship.setHealth(100.0f);
    struct Witness : TLStaticObjectListener
    {
        // Runs at the moment the house dies and notes the ship's health then. A value of 100
        // proves that the blast had not come to the units yet.
        void objectDied(TLStaticObject*) override { seen.push_back(watched->getHealth()); }
        TLUnit* watched = nullptr;
        std::vector<float> seen;
    } witness;
    witness.watched = &ship;
    TLStaticObject& plain = house("target", HOUSE_AT);
    plain.addListener(&witness);
    manager->makeGlobalBombExplosion(centre, 100.0f, 300.0f, 0.0f, false, nullptr, 1);
    // The same 225 against durability 1 is more than the house's 100.
    EXPECT_LE(plain.getHealth(), 0.0f);
    EXPECT_EQ(std::vector<float>{100.0f}, witness.seen);
    // The ship is hit after all, by the same blast, once the houses are done.
    EXPECT_LT(ship.getHealth(), 100.0f);
}

TEST_F(TLStaticObjectHitTest, gunfireDamagesTheHousesOnItsLineWithinReach)
{
    const Ogre::Ray line(Ogre::Vector3(0, 5, 0), Ogre::Vector3::UNIT_X);
    house("along", Ogre::Vector3(700, 0, 0));
    // A reach of 800 takes in the house at 700 but not one centred at 800. The third house is
    // within reach but 200 off the line.
    house("too_far", Ogre::Vector3(800, 0, 0));
    house("beside", Ogre::Vector3(700, 0, 200));
    OgreExt::Math::buildRandTable(HIT_SEED);
    const float draw = OgreExt::Math::UnitRandom();
    // Looking at the first number moved the table on, so it is rebuilt for the real call to draw
    // that number again.
    OgreExt::Math::buildRandTable(HIT_SEED);
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    statics->damageAlongRay(line, 50.0f, 800.0f);
    // The damage is the drawn fraction of 50: a draw of 0.5 would leave 75.
    EXPECT_FLOAT_EQ(100.0f - draw * 50.0f, statics->getObject("along")->getHealth());
    EXPECT_EQ(100.0f, statics->getObject("too_far")->getHealth());
    EXPECT_EQ(100.0f, statics->getObject("beside")->getHealth());
    // Houses that are missed must not draw, or later random results would depend on what stands
    // near the line.
    EXPECT_EQ(1, drawsSince(before)) << "one draw per house met";
}

TEST_F(TLStaticObjectHitTest, ofTwoHousesEquallyNearThePickTakesTheFirstByName)
{
    // Filed in this order, the later name first.
    house("b_twin", Ogre::Vector3(3000.0f, 0.0f, 3000.0f));
    house("a_twin", Ogre::Vector3(3000.0f, 0.0f, 3000.0f));
    const Ogre::Ray down(Ogre::Vector3(3000.0f, 10000.0f, 3000.0f), Ogre::Vector3::NEGATIVE_UNIT_Y);
    const TLStaticObjectManager::Pick pick = statics->pickObjectOnRay(down);
    // The second half of the pick is the house, null when the ray meets none.
    ASSERT_NE(nullptr, pick.second);
    EXPECT_EQ("a_twin", pick.second->getObjectName());
    // 1000 is far above the twin's health of 100, so it becomes a ruin and the other twin is next
    // in line.
    statics->getObject("a_twin")->applyDamage(1000.0f);
    ASSERT_NE(nullptr, statics->pickObjectOnRay(down).second);
    EXPECT_EQ("b_twin", statics->pickObjectOnRay(down).second->getObjectName()) << "a ruin is passed over";

    // Straight down the edge between two squares of the tree, and down a
    // roof that reaches over the edge of its own square.
    house("on_edge", Ogre::Vector3(4000.0f, 0.0f, 5000.0f));
    // The centre is at x 6010 while its ray goes down at 5995, 15 away and in the neighbouring
    // square. The pick must therefore look further than the square under the ray.
    house("over_edge", Ogre::Vector3(6010.0f, 0.0f, 5000.0f));
    for (const auto& [x, name] : {std::pair<float, const char*>{4000.0f, "on_edge"}, {5995.0f, "over_edge"}})
    {
        const Ogre::Ray edge(Ogre::Vector3(x, 10000.0f, 5000.0f), Ogre::Vector3::NEGATIVE_UNIT_Y);
        ASSERT_NE(nullptr, statics->pickObjectOnRay(edge).second) << name;
        EXPECT_EQ(name, statics->pickObjectOnRay(edge).second->getObjectName());
    }
}
