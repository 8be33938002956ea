/*
 * Checks that a unit written to an attribute tree comes back with the same state, and what a load
 * does when the tree is incomplete or holds nonsense. A typical test saves a source unit, changes
 * the tree, loads it into a second unit and compares. Loading has two stages: load reads the
 * values and resolveUnitLinks afterwards turns saved target names into units. Most tests drop
 * "Name" from the tree, because the loading unit has a name of its own. The last test uses a
 * fixture with particle effects to check the smoke of damaged parts.
 */
#include "AINode.h"
#include "AIOrdersQueue.h"
#include "OgreExt/ParticlePosition.h"
#include "OgreExt/ParticleSystems.h"
#include "TLUnitSceneComponent.h"
#include "TLUnitAmmo.h"
#include "TreeValues.h"
#include "UnitSaveTestSupport.h"
#include "UnitTestScene.h"
#include "ValueReaders.h"

#include <OgreParticleSystemManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
class TLUnitSaveTest : public UnitSaveFixture
{
};

std::string savedText(const ObjectAttributeRef& node, const std::string& key)
{
    // The default differs from an empty text, so a key saved as "" can be told from one that was
    // not saved.
    return readChildValue<StringAttribute>(node, key, "<missing>", false, "test");
}

std::vector<std::string> listTexts(const ObjectAttributeRef& node, const std::string& key)
{
    std::vector<std::string> texts;
    // A list is saved as an object whose children are named "0", "1" and so on. An absent list
    // gives no texts, and a gap in the numbering would show up as "<missing>".
    const ObjectAttributeRef list = getChildObject(node, key, false);
    for (std::size_t i = 0; list && i < list->childCount(); ++i)
        texts.push_back(savedText(list, std::to_string(i)));
    return texts;
}
}

TEST_F(TLUnitSaveTest, aMissingKeyLoadsItsTypesEmptyValueNotTheOneTheUnitHad)
{
    struct Case
    {
        const char* key;
        // Gives the unit a value that differs from the empty one, so that a load which merely left
        // the field alone would be caught. Where it does nothing, the unit keeps what it was made
        // with.
        std::function<void(TLUnit&)> before;
        std::function<bool(const TLUnit&)> loadedEmpty;
    };
    const Case cases[] = {
        {"Speed", [](TLUnit& u) { u.Speed = Ogre::Vector3(5, 1, 2); },
         [](const TLUnit& u) { return u.Speed == Ogre::Vector3::ZERO; }},
        {"Flags", [](TLUnit& u) { u.Flags = TLUnit::UF_SELECTABLE | TLUnit::UF_SHIP; },
         [](const TLUnit& u) { return u.Flags == 0; }},
        {"ScriptReachRadius", [](TLUnit&) {}, [](const TLUnit& u) { return u.ScriptReachRadius == 0.0f; }},
        {"ModifyName", [](TLUnit&) {}, [](const TLUnit& u) { return u.ModifyName.empty(); }},
        {"IsFlashesEnabled", [](TLUnit&) {}, [](const TLUnit& u) { return !u.IsFlashesEnabled; }},
        {"Pos", [](TLUnit& u) { u.MovePoint = Ogre::Vector3(10, 0, 10); },
         [](const TLUnit& u) { return u.MovePoint == Ogre::Vector3::ZERO; }},
    };
    TLUnit& source = living("Source");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        // The units of earlier cases are still in the manager, so each case needs a name of its
        // own, such as "TargetSpeed".
        TLUnit& target = living(std::string("Target") + c.key);
        c.before(target);
        // Saved anew for each case, because the case removes a key from the tree.
        ObjectAttributeRef node = saved(source);
        node->removeChild(c.key);
        node->removeChild("Name");
        // Made after the units are built and saved, so that it holds only what the load reports.
        RecordingLogSink log;
        ASSERT_TRUE(target.load(node));
        EXPECT_TRUE(c.loadedEmpty(target));
        // A key a save may lack is no fault to report.
        EXPECT_EQ(0, log.countContaining(std::string("'") + c.key + "'")) << testing::PrintToString(log.lines);
    }
}

TEST_F(TLUnitSaveTest, theControllerStackComesBackInOrderUnderTheControllerCurrentBefore)
{
    TLUnit& source = living("Source");
    // The empty entry in the middle shows that saving closes the gap: "B" is written as "1", not
    // as "2".
    source.ControllerStack = {&controller("A"), nullptr, &controller("B")};
    source.setController(&controller("C"));
    const ObjectAttributeRef node = saved(source);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), listTexts(node, "ControllerStack"));
    EXPECT_EQ("C", savedText(node, "Controller"));
    // Saving drops the empty entries for good.
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), controllerNames(source));

    TLUnit& target = living("Target");
    target.setController(&controller("D"));
    // The source has already been added to "C", so the check compares with this count and not with
    // zero.
    const int cAdded = controller("C").added;
    node->removeChild("Name");
    ASSERT_TRUE(target.load(node));
    // The saved entries come first, and the controller the unit had before the load goes on top of
    // them. That way "D" is not lost when "C" takes over.
    EXPECT_EQ((std::vector<std::string>{"A", "B", "D"}), controllerNames(target));
    EXPECT_EQ(&controller("C"), target.getController());
    // "D" is told once that the unit has left it, although it stays in the stack.
    EXPECT_EQ(1, controller("D").removed);
    EXPECT_EQ(cAdded + 1, controller("C").added);
}

// A unit made with the controller it saved (an airstrip is made with its
// own) loads the saved stack alone: nothing of its making waits on top.
TEST_F(TLUnitSaveTest, aUnitMadeWithTheControllerItSavedLoadsTheSavedStackAlone)
{
    TLUnit& source = living("Source");
    source.ControllerStack = {&controller("A")};
    source.setController(&controller("C"));
    const ObjectAttributeRef node = saved(source);
    TLUnit& target = living("Target");
    target.setController(&controller("C"));
    // Taken after both units joined "C", so any further call made by the load would show.
    const int cAdded = controller("C").added;
    node->removeChild("Name");
    ASSERT_TRUE(target.load(node));
    EXPECT_EQ((std::vector<std::string>{"A"}), controllerNames(target));
    EXPECT_EQ(&controller("C"), target.getController());
    EXPECT_EQ(cAdded, controller("C").added) << "the controller was told of the unit again";
}

TEST_F(TLUnitSaveTest, aControllerNameNoControllerBearsLoadsAsAnEmptyEntry)
{
    TLUnit& target = living("Target");
    const ObjectAttributeRef node = makeObjectAttribute("Unit");
    const ObjectAttributeRef stack = getChildObject(node, "ControllerStack", true);
    writeChildValue<StringAttribute>(stack, "0", "Nowhere");
    writeChildValue<StringAttribute>(stack, "1", "A");
    writeChildValue<StringAttribute>(node, "Controller", "AlsoNowhere");
    ASSERT_TRUE(target.load(node));
    // The unknown name keeps its place, so "A" stays the second entry. The third is the controller
    // the unit had before the load, which here is none.
    EXPECT_EQ((std::vector<std::string>{"-", "A", "-"}), controllerNames(target));
    EXPECT_EQ(nullptr, target.getController());
}

TEST_F(TLUnitSaveTest, subUnitsTheSaveLacksAreSetFreeAndTheOthersStay)
{
    struct Case
    {
        const char* name;
        bool keepSubUnits;
        bool dropSecond;
        bool secondMounted;
    };
    // An entry absent from the list sets its sub-unit free, but an absent list says nothing about
    // any of them, so all stay mounted.
    const Case cases[] = {{"all saved", true, false, true},
                          {"second missing", true, true, false},
                          {"no SubUnits key", false, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first three letters, "all", "sec" and "no ", keep the unit names of the cases apart.
        const std::string prefix = std::string(c.name).substr(0, 3);
        TLUnit& parent = living(prefix + "Parent");
        TLUnit& first = mounted(parent, prefix + "First");
        TLUnit& second = mounted(parent, prefix + "Second");
        // A place other than the origin, so that a sub-unit that stays can be seen to keep it.
        second.getSceneNode()->setPosition(5, 6, 7);
        const ObjectAttributeRef node = saved(parent);
        const ObjectAttributeRef subUnits = getChildObject(node, "SubUnits", false);
        ASSERT_TRUE(subUnits);
        EXPECT_TRUE(getChildObject(subUnits, first.getName(), false));
        if (c.dropSecond)
            subUnits->removeChild(second.getName());
        if (!c.keepSubUnits)
            node->removeChild("SubUnits");
        ASSERT_TRUE(parent.load(node));
        EXPECT_EQ(&parent, first.Parent);
        // Both directions of the link are checked, the sub-unit's Parent here and the parent's
        // list below, since one without the other would leave a stale pointer.
        EXPECT_EQ(c.secondMounted, second.Parent == &parent);
        const auto& subs = parent.SubUnits;
        EXPECT_EQ(c.secondMounted, std::find(subs.begin(), subs.end(), &second) != subs.end());
        // A sub-unit set free does not stay where it was mounted: it is moved to (0, 0, -1000).
        const Ogre::Vector3 place = c.secondMounted ? Ogre::Vector3(5, 6, 7) : Ogre::Vector3(0, 0, -1000);
        EXPECT_EQ(place, second.getSceneNode()->getPosition());
    }
}

// A loaded unit's build hangs every sub-unit under its node again; one the
// saved battle had let go (a turret destroyed) must leave it, or its later
// release would stop its fire once more where the saved battle does not.
TEST_F(TLUnitSaveTest, subUnitsComeBackInAnAIRecordOnlyWhenTheyHungInOne)
{
    TLUnit& parent = living("HeldParent");
    TLUnit& held = mounted(parent, "HeldTurret");
    TLUnit& letGo = mounted(parent, "LetGoTurret");
    TLUnit& old = mounted(parent, "OldTurret");
    AINodeList roots;
    AINode* parentNode = appendNewAINode(roots)->addChild(&parent);
    // Two of the three sub-units hang under the parent's node. "LetGoTurret" is mounted on the
    // unit but has no record here, which is the state the save has to keep.
    parentNode->addChild(&held);
    parentNode->addChild(&old);
    const ObjectAttributeRef node = saved(parent);
    const ObjectAttributeRef subUnits = getChildObject(node, "SubUnits", false);
    ASSERT_TRUE(subUnits);
    // The default is true, so the false expected for "LetGoTurret" can only come from a value that
    // was written.
    const auto savedHold = [&](const TLUnit& sub) {
        return readChildValue<BooleanAttribute>(getChildObject(subUnits, sub.getName(), false), "AIHeld", true,
                                                true, "test");
    };
    EXPECT_TRUE(savedHold(held));
    EXPECT_FALSE(savedHold(letGo));
    // A save written before the key was: the sub-unit stays where it is built.
    getChildObject(subUnits, old.getName(), false)->removeChild("AIHeld");

    // Hangs the sub-unit under the node as a fresh build would. Without this it would have no
    // record in any case, and the check after the load would prove nothing.
    parentNode->addChild(&letGo);
    ASSERT_TRUE(parent.load(node));
    for (const TLUnit* stays : {&held, &old})
    {
        ASSERT_NE(nullptr, stays->getAINode()) << stays->getName();
        EXPECT_EQ(parentNode, stays->getAINode()->getParent());
    }
    EXPECT_EQ(nullptr, letGo.getAINode());
    // Also catches a load that hangs the staying sub-units a second time.
    EXPECT_EQ(2u, parentNode->getChildren().size());
    // Leaving the AI record does not unmount the sub-unit.
    EXPECT_EQ(&parent, letGo.Parent);
}

TEST_F(TLUnitSaveTest, aUnitWithoutTargetsSavesAnEmptyTargetThatIsAlsoItsShootTarget)
{
    TLUnit& source = living("Source");
    const ObjectAttributeRef node = saved(source);
    EXPECT_EQ("", savedText(node, "Target"));
    // The key tells whether the shoot target is the same as the target. With neither set they are
    // equal, so it is true; the default of false shows that it was really written.
    EXPECT_TRUE(readChildValue<BooleanAttribute>(node, "ShootToOneTargetValid", false, false, "test"));

    TLUnit& enemy = living("Enemy", 2);
    source.Target = &enemy;
    const ObjectAttributeRef aiming = saved(source);
    EXPECT_EQ("Enemy", savedText(aiming, "Target"));
    // Now the target is set and the shoot target is not, so they differ. The default is the
    // opposite of the expected value here as well.
    EXPECT_FALSE(readChildValue<BooleanAttribute>(aiming, "ShootToOneTargetValid", true, false, "test"));
}

TEST_F(TLUnitSaveTest, theSavedTargetBecomesAUnitOnlyWhenTheLinksAreResolved)
{
    struct Case
    {
        const char* targetName;
        bool shootToo;
        bool hasTarget;
        bool hasShootTarget;
    };
    // With the flag false and no shoot target of its own in the tree, only the target is linked. A
    // name that no unit bears, an empty one and the unit's own all leave both empty.
    const Case cases[] = {{"Destroyer2", true, true, true},
                          {"Destroyer2", false, true, false},
                          {"Nobody", true, false, false},
                          {"", true, false, false},
                          // A unit saved aiming at itself links to nothing.
                          {"Loaded", true, false, false}};
    TLUnit& destroyer = living("Destroyer2", 2);
    TLUnit& loaded = living("Loaded");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.targetName) + (c.shootToo ? " shooting" : ""));
        const ObjectAttributeRef node = makeObjectAttribute("Unit");
        writeChildValue<StringAttribute>(node, "Target", c.targetName);
        writeChildValue<BooleanAttribute>(node, "ShootToOneTargetValid", c.shootToo);
        // Both pointers start out set, so the null checks after load show that it clears them.
        loaded.Target = &loaded;
        loaded.ShootTarget = &loaded;
        ASSERT_TRUE(loaded.load(node));
        // The load alone sets no target, even when the named unit already exists. Callers must run
        // resolveUnitLinks before they rely on these pointers.
        EXPECT_EQ(nullptr, loaded.Target);
        EXPECT_EQ(nullptr, loaded.ShootTarget);
        ASSERT_TRUE(loaded.resolveUnitLinks());
        EXPECT_EQ(c.hasTarget ? &destroyer : nullptr, loaded.Target);
        EXPECT_EQ(c.hasShootTarget ? &destroyer : nullptr, loaded.ShootTarget);
        // The link is used up even when its name led to no unit.
        EXPECT_FALSE(loaded.TargetLink);
    }
}

// A gun counts repeated shots while its target stays the unit it last
// fired at; a loaded gun must keep both, also when they differ.
TEST_F(TLUnitSaveTest, targetAndShootTargetComeBackAsSavedAndSaveAgainAlike)
{
    struct Case
    {
        const char* target;
        const char* shootTarget;
    };
    // Covers both empty, both the same, either one alone, and two different units. The last three
    // are those the single flag cannot describe.
    const Case cases[] = {{"", ""}, {"Enemy", "Enemy"}, {"Enemy", ""}, {"", "Enemy"}, {"Enemy", "Other"}};
    TLUnit& enemy = living("Enemy", 2);
    TLUnit& other = living("Other", 2);
    // An empty name stands for no unit, and anything other than "Enemy" gives the second enemy.
    const auto unitNamed = [&](const std::string& name) -> TLUnit* {
        return name.empty() ? nullptr : name == "Enemy" ? &enemy : &other;
    };
    const auto nameOf = [](const TLUnit* unit) { return unit != nullptr ? unit->getName() : std::string(); };
    std::size_t index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("target '") + c.target + "', shoot target '" + c.shootTarget + "'");
        const std::string suffix = std::to_string(index++);
        TLUnit& source = living("Source" + suffix);
        source.Target = unitNamed(c.target);
        source.ShootTarget = unitNamed(c.shootTarget);
        // The targets are still only names in this tree, so the loaded unit has to find the same
        // two units through the manager.
        const ObjectAttributeRef node = writtenUnitNode(source);
        const bool savedValid = readChildValue<BooleanAttribute>(node, "ShootToOneTargetValid", false, false, "test");
        node->removeChild("Name");
        TLUnit& loaded = living("Loaded" + suffix);
        ASSERT_TRUE(loaded.load(node));
        ASSERT_TRUE(loaded.resolveUnitLinks());
        EXPECT_EQ(c.target, nameOf(loaded.Target.get()));
        EXPECT_EQ(c.shootTarget, nameOf(loaded.ShootTarget.get()));
        const ObjectAttributeRef again = writtenUnitNode(loaded);
        // The default is the opposite of the first value, so a second save without the key fails.
        // If the first save held false, an absent key would read as true.
        EXPECT_EQ(savedValid, readChildValue<BooleanAttribute>(again, "ShootToOneTargetValid", !savedValid, false,
                                                               "test"));
    }
}

TEST_F(TLUnitSaveTest, enemiesNamesAndBombsInStoreComeBackAsSaved)
{
    TLUnit& source = living("Source");
    // Not in alphabetical order, so that a save or load which sorted the names would be noticed.
    source.EnemiesNames = {"Cruiser", "Alpha", "Bravo"};
    // The source has its ammunition record through getAmmo, whereas findAmmo, used below, may
    // return null and so can tell that a unit has none.
    source.getAmmo()->availableBombs = {{"SampleBomb", 4}, {"SampleTorpedo", 1}};
    const ObjectAttributeRef node = saved(source);
    EXPECT_EQ((std::vector<std::string>{"Cruiser", "Alpha", "Bravo"}), listTexts(node, "EnemiesNames"));

    TLUnit& target = living("Target");
    // The old name must be replaced by the saved list, not kept beside it.
    target.EnemiesNames = {"Old"};
    // The target has no record yet, so the one checked below must have been made by the load.
    ASSERT_EQ(nullptr, target.findAmmo());
    node->removeChild("Name");
    ASSERT_TRUE(target.load(node));
    EXPECT_EQ(source.EnemiesNames, target.EnemiesNames);
    ASSERT_NE(nullptr, target.findAmmo());
    EXPECT_EQ(source.findAmmo()->availableBombs, target.findAmmo()->availableBombs);

    // Without an ammunition record the unit saves none and loads none.
    TLUnit& unarmed = living("Unarmed");
    const ObjectAttributeRef bare = saved(unarmed);
    // Read with a default of true, so the false must have been written.
    EXPECT_FALSE(readChildValue<BooleanAttribute>(bare, "havemUnitAmmo", true, false, "test"));
    TLUnit& other = living("Other");
    bare->removeChild("Name");
    ASSERT_TRUE(other.load(bare));
    EXPECT_EQ(nullptr, other.findAmmo());
}

TEST_F(TLUnitSaveTest, anOrderTheFactoryCannotMakeFailsTheLoadAndKeepsWhatWasRead)
{
    TLUnit& target = living("Target");
    const ObjectAttributeRef node = makeObjectAttribute("Unit");
    writeChildValue<IntegerAttribute>(node, "ReloadCounter", 77);
    writeChildValue<StringAttribute>(getChildObject(node, "EnemiesNames", true), "0", "Enemy");
    // Builds the nested path OrdersQueue, Orders, "0" on the way, as the list of orders is
    // numbered like the other lists.
    const ObjectAttributeRef order =
        getChildObject(getChildObject(getChildObject(node, "OrdersQueue", true), "Orders", true), "0", true);
    writeChildValue<StringAttribute>(order, "OrderType", "NoSuchOrder");
    // A controller that exists, so that finding none after the load means this step was not
    // reached.
    writeChildValue<StringAttribute>(node, "Controller", "A");
    EXPECT_FALSE(target.load(node));
    // A failed load does not undo what it has already read: the counter and the enemies' names
    // keep their loaded values. A caller that gets false has a partly loaded unit.
    EXPECT_EQ(77, target.ReloadCounter);
    EXPECT_EQ(std::vector<std::string>{"Enemy"}, target.EnemiesNames);
    EXPECT_EQ(0u, target.getOrdersQueue()->getSize());
    // The steps after the orders were not taken.
    EXPECT_EQ(nullptr, target.getController());
    EXPECT_GE(world.log.countContaining("TLUnit::load"), 1);
}

TEST_F(TLUnitSaveTest, aSavedTreeWithNonsenseLoadsTheDefaultsAndSaysSo)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::function<void(const ObjectAttributeRef&)> spoil;
        std::function<bool(const TLUnit&)> loadedDefault;
    };
    // Each case spoils one value and names the state expected from it. A bad value is dropped as a
    // whole and not repaired: flags with bits that are not known, such as 0x7FFFFFFF, load as 0
    // and not as the known bits among them.
    const Case cases[] = {
        {"Flags negative", [](const ObjectAttributeRef& n) { writeChildValue<IntegerAttribute>(n, "Flags", -5); },
         [](const TLUnit& u) { return u.Flags == 0; }},
        {"Flags huge",
         [](const ObjectAttributeRef& n) { writeChildValue<IntegerAttribute>(n, "Flags", 0x7FFFFFFF); },
         [](const TLUnit& u) { return u.Flags == 0; }},
        {"Flags as text", [](const ObjectAttributeRef& n) { writeChildValue<StringAttribute>(n, "Flags", "ships"); },
         [](const TLUnit& u) { return u.Flags == 0; }},
        {"vector holding text",
         [](const ObjectAttributeRef& n) {
             // The good vector (1, 2, 3) is removed first, so the tree holds nothing but a text
             // for X.
             n->removeChild("Speed");
             writeChildValue<StringAttribute>(getChildObject(n, "Speed", true), "X", "fast");
         },
         [](const TLUnit& u) { return u.Speed == Ogre::Vector3::ZERO; }},
        {"vector of NaN",
         [nan](const ObjectAttributeRef& n) {
             // Only Y is spoiled, while X still holds the model's 0.5. The expected result is zero
             // in all three parts, so one bad part drops the whole vector.
             writeChildValue<FloatAttribute>(getChildObject(n, "Rotation", true), "Y", nan);
         },
         [](const TLUnit& u) { return u.Rotation == Ogre::Vector3::ZERO; }},
        {"Position beyond a float",
         [](const ObjectAttributeRef& n) {
             // The tree takes a double, but the largest float is about 3.4e38, so 1e300 cannot be
             // converted.
             writeChildValue<FloatAttribute>(getChildObject(n, "Position", true), "X", 1e300);
         },
         [](const TLUnit& u) { return u.getSceneNode()->getPosition() == Ogre::Vector3::ZERO; }},
        {"Position far away",
         [](const ObjectAttributeRef& n) {
             // Unlike 1e300, this does fit a float, so a check of the type's range would let it
             // through. It is refused for being too far away.
             writeChildValue<FloatAttribute>(getChildObject(n, "Position", true), "Z", 1e38);
         },
         [](const TLUnit& u) { return u.getSceneNode()->getPosition() == Ogre::Vector3::ZERO; }},
        {"Orientation of zeros",
         [](const ObjectAttributeRef& n) {
             // A quaternion of zeros has length 0 and cannot be normalised, so it describes no
             // rotation. The identity takes its place.
             n->removeChild("Orientation");
             const ObjectAttributeRef q = getChildObject(n, "Orientation", true);
             for (const char* part : {"W", "X", "Y", "Z"})
                 writeChildValue<FloatAttribute>(q, part, 0.0);
         },
         [](const TLUnit& u) { return u.getSceneNode()->getOrientation() == Ogre::Quaternion::IDENTITY; }},
        {"float NaN", [nan](const ObjectAttributeRef& n) { writeChildValue<FloatAttribute>(n, "UpdateInterval", nan); },
         [](const TLUnit& u) { return u.UpdateInterval == 0.0f; }},
        {"root health beyond a float",
         [](const ObjectAttributeRef& n) {
             // The health belongs to the nested "AIUnit" object, so this checks that the range
             // rule holds there too.
             writeChildValue<FloatAttribute>(getChildObject(n, "AIUnit", true), "Health", 1e300);
         },
         [](const TLUnit& u) { return u.getHealth() == 0.0f; }},
        {"PlayerID out of range",
         [](const ObjectAttributeRef& n) { writeChildValue<IntegerAttribute>(n, "PlayerID", 1000); },
         [](const TLUnit& u) { return u.getPlayerId() == -1; }},
        {"another name", [](const ObjectAttributeRef& n) { writeChildValue<StringAttribute>(n, "Name", "Someone"); },
         [](const TLUnit& u) { return u.getName() == "Victim"; }},
        {"AIUnit as text", [](const ObjectAttributeRef& n) {
             // The whole object becomes a text. The unit then gets a maximum health of 0, yet must
             // not count as dead.
             n->removeChild("AIUnit");
             writeChildValue<StringAttribute>(n, "AIUnit", "dead");
         },
         [](const TLUnit& u) { return !u.isDead() && u.getMaxHealth() == 0.0f; }},
        {"SubUnits as number", [](const ObjectAttributeRef& n) {
             // A number is no list, so it is treated like an absent key, and the mounted gun
             // stays.
             n->removeChild("SubUnits");
             writeChildValue<IntegerAttribute>(n, "SubUnits", 3);
         },
         [](const TLUnit& u) { return u.SubUnits.size() == 1 && u.SubUnits[0]->Parent == &u; }},
        {"sub-unit saved as text", [](const ObjectAttributeRef& n) {
             // The entry exists but is no object. That is not the same as an absent entry, which
             // would set the gun free.
             writeChildValue<StringAttribute>(getChildObject(n, "SubUnits", true), "VictimGun", "gun");
         },
         [](const TLUnit& u) { return u.SubUnits.size() == 1 && u.SubUnits[0]->Parent == &u; }},
        {"lists as numbers", [](const ObjectAttributeRef& n) {
             // The one entry expected in the controller stack does not come from the tree: it is
             // the controller the unit had before the load, here none.
             for (const char* list : {"ControllerStack", "EnemiesNames", "OrdersQueue", "ComponentsHealth"})
             {
                 n->removeChild(list);
                 writeChildValue<IntegerAttribute>(n, list, -4);
             }
         },
         [](const TLUnit& u) { return u.ControllerStack.size() == 1 && u.EnemiesNames.empty(); }},
        {"target naming itself", [](const ObjectAttributeRef& n) { writeChildValue<StringAttribute>(n, "Target", "Victim"); },
         [](const TLUnit& u) { return u.Target == nullptr && u.ShootTarget == nullptr; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that reports from an earlier one cannot satisfy the check
        // below.
        world.log.lines.clear();
        TLUnit& model = living("Model");
        // Values other than zero, so that a zero in the loaded unit shows that the spoiled value
        // was refused.
        model.Speed = Ogre::Vector3(1, 2, 3);
        model.Rotation = Ogre::Vector3(0.5f, 0, 0);
        ObjectAttributeRef node = saved(model);
        // A name other than the unit's own is reported as well. Left in, "Model" would put a line
        // in the log in each case and hide a spoiled value that went unreported.
        node->removeChild("Name");
        c.spoil(node);
        TLUnit& victim = living("Victim");
        mounted(victim, "VictimGun");
        // The result is not looked at; what counts is the state of the unit and that something was
        // reported.
        victim.load(node);
        // Needed for the case in which the unit names itself as target, since load alone sets no
        // target.
        victim.resolveUnitLinks();
        EXPECT_TRUE(c.loadedDefault(victim));
        EXPECT_FALSE(world.log.lines.empty());
        // The next case uses the same three names, so the tree and the units are let go here, the
        // gun before the unit it is mounted on.
        node = ObjectAttributeRef();
        manager->remove("VictimGun");
        manager->remove("Victim");
        manager->remove("Model");
        kept.clear();
    }
}

TEST_F(TLUnitSaveTest, aNodeThatIsNoObjectLoadsAnEmptyUnit)
{
    TLUnit& target = living("Target");
    target.Flags = TLUnit::UF_SELECTABLE;
    // A null node is not a failure: the load returns true and resets the unit, so the flags set
    // above become 0, but the unit keeps its name.
    EXPECT_TRUE(target.load(ObjectAttributeRef()));
    EXPECT_EQ(0u, target.Flags);
    EXPECT_EQ("Target", target.getName());
    // One line for the whole node, not one for each value that could not be read.
    EXPECT_EQ(1, world.log.countContaining("was given no node"));
    EXPECT_TRUE(target.resolveUnitLinks());
}

namespace
{
// Units whose parts carry the smoke effects of damage.
class TLUnitSmokeSaveTest : public UnitSaveFixture
{
protected:
    TLUnitSmokeSaveTest() : UnitSaveFixture(HeadlessEngine::withParticles())
    {
        // The effects hang in the units' scene.
        OgreExt::ParticleSystems::setSceneManager(world.scene);
        // The templates are empty, as the tests need a system to exist and not to look like smoke.
        // The particle manager refuses a second template of the same name, hence the check.
        for (const char* name : {"component_smoke1_plane", "component_smoke2_plane", "component_smoke3_plane",
                                 "component_smoke4_plane"})
            if (Ogre::ParticleSystemManager::getSingleton().getTemplate(name) == nullptr)
                Ogre::ParticleSystemManager::getSingleton().createTemplate(
                    name, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    }
    ~TLUnitSmokeSaveTest() override
    {
        // The order matters. The units go first, as their parts hold smoke systems; then the
        // remaining systems are cleared, and only then is the engine's scene set again. All this
        // runs before the base fixture takes down the scene they hang in.
        kept.clear();
        manager.reset();
        OgreExt::ParticleSystems::clear();
        OgreExt::ParticleSystems::setSceneManager(world.engine.scene());
    }
};

}

// A hit aircraft part smokes where a draw put it when it began to.  Loaded,
// it smokes alike at once, not only from its next hit, and the load neither
// draws nor counts a smoking part more: the loaded battle goes on as the
// saved one.
TEST_F(TLUnitSmokeSaveTest, aSmokingPartComesBackWithItsSmokeWhereItWasWithoutADraw)
{
    // Makes planes that are alike in parts and bubbles, so that any difference after the load
    // comes from the load.
    const auto aircraft = [&](const std::string& name) -> TLUnit& {
        TLUnit& plane = living(name);
        plane.Flags |= TLUnit::UF_IS_PLANE;
        for (const char* partName : {"Wing", "Tail"})
        {
            auto* part = new TLUnitSceneComponent(makeObjectAttribute(partName));
            part->mDamageable = true;
            // Three different places where smoke may start. With just one, the loaded smoke would
            // be in the right place even if the save did not hold it.
            part->mHitBubbles = {{1.0f, Ogre::Vector3(4, 0, 0)}, {1.0f, Ogre::Vector3(-4, 1, 0)},
                                 {1.0f, Ogre::Vector3(0, 2, 3)}};
            plane.addComponent(part);
        }
        return plane;
    };
    // Gives null when the unit has no such part or it is of another type; the callers ask only for
    // the two parts made above.
    const auto part = [](const TLUnit& unit, const char* name) {
        return dynamic_cast<TLUnitSceneComponent*>(unit.getComponent(name));
    };
    // With smoke expected below a health of 90, the cases give one smoking part, two, and none.
    const struct
    {
        double wing;
        double tail;
    } cases[] = {{40.0, 100.0}, {10.0, 70.0}, {95.0, 100.0}};
    int made = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wing);
        TLUnit& saved = aircraft("Saved" + std::to_string(made));
        part(saved, "Wing")->setHealth(c.wing);
        part(saved, "Tail")->setHealth(c.tail);
        // The local variable saved hides the fixture's function of that name, so the tree comes
        // from writtenUnitNode.
        const ObjectAttributeRef node = writtenUnitNode(saved);
        TLUnit& loaded = aircraft("Loaded" + std::to_string(made++));
        // Taken after both planes are built and the damage is done, so that only a draw made by
        // the load can move the position.
        const std::uint16_t table = OgreExt::Math::GetRandomPos();

        ASSERT_TRUE(loaded.load(node));

        EXPECT_EQ(table, OgreExt::Math::GetRandomPos());
        EXPECT_EQ(saved.DamageSmokeCount, loaded.DamageSmokeCount);
        EXPECT_EQ(saved.IsFireOnBoard, loaded.IsFireOnBoard);
        std::size_t smoking = 0;
        for (const char* partName : {"Wing", "Tail"})
        {
            const TLUnitSceneComponent& before = *part(saved, partName);
            const TLUnitSceneComponent& after = *part(loaded, partName);
            EXPECT_EQ(before.mDamagedSmokeTemplate, after.mDamagedSmokeTemplate) << partName;
            // Must end the test when it fails, because the positions of both systems are read
            // below and one of them would be null.
            ASSERT_EQ(before.mDamagedFlame == nullptr, after.mDamagedFlame == nullptr) << partName;
            if (after.mDamagedFlame == nullptr)
                continue;
            ++smoking;
            EXPECT_EQ(OgreExt::ParticlePosition::systemPosition(before.mDamagedFlame),
                      OgreExt::ParticlePosition::systemPosition(after.mDamagedFlame))
                << partName;
        }
        // Takes the tail's share off the count and compares the rest with the wing's. For 10 and
        // 70 that is 2 - 1 = 1; for 95 and 100 it is 0 - 0 = 0. This keeps the test from passing
        // when neither plane smokes at all.
        EXPECT_EQ(c.wing < 90.0 ? 1u : 0u, smoking - (c.tail < 90.0 ? 1u : 0u));
    }
}
