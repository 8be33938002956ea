/*
 * Builds scenery objects from template text and checks how they are refused, drawn, damaged,
 * destroyed, saved and cached. A test registers a template, gets an object from it through
 * place(), create() or a constructor, and then drives it with calls such as visit(), applyDamage()
 * and statics->update(). What is on screen is judged by comparing drawn() with the object's own
 * list from listed(), material by material. The world, the level settings and the managers are
 * shared through the fixture, so a setting has to be written before makeStatics() and a template
 * before the object that names it.
 */
#include "StaticObjectTestSupport.h"

#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"
#include "ValueReaders.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

namespace
{
using TLStaticObjectTest = StaticObjectFixture;

// The engine exception the construction threw, or none.
struct Thrown
{
    int number = 0;
    std::string description;
    std::string source;
};

// Runs the action and turns an Ogre exception into plain values that can be compared. If nothing
// is thrown, the number stays 0 and both texts stay empty, so a missing refusal shows up as a
// mismatch with 7 or 9. Exceptions of other types pass through and fail the test.
Thrown thrownBy(const std::function<void()>& action)
{
    Thrown thrown;
    try
    {
        action();
    }
    catch (const Ogre::Exception& exception)
    {
        thrown.number = OgreExt::exceptionNumber(exception);
        thrown.description = exception.getDescription();
        thrown.source = exception.getSource();
    }
    return thrown;
}
}

// The same bad template is tried in two ways: the constructor lets the exception out, while
// create() answers with an empty reference.
TEST_F(TLStaticObjectTest, prototypesWithoutMeshesAreRefusedWithTheirErrors)
{
    struct Case
    {
        const char* name;
        std::string body;
        int number;
        const char* description;
    };
    // Code 7 stands for an empty component list and for a mesh that is named but cannot be loaded;
    // code 9 for a mesh name that was not found at all. A Components entry of the wrong type is
    // not an error of its own: it ends as a missing mesh name.
    const Case cases[] = {
        {"empty components", "<object name=\"Components\"/>", 7,
         "Component list must contain at least one component."},
        {"component without mesh", "<object name=\"Components\"><object name=\"Main\"/></object>", 9,
         "Mesh name is not found."},
        {"template without mesh", "<float name=\"Health\" value=\"5\"/>", 9, "Mesh name is not found."},
        {"components that are no list", "<string name=\"Components\" value=\"Main\"/>", 9,
         "Mesh name is not found."},
        {"a component that is no object", "<object name=\"Components\"><string name=\"Mesh\" value=\"live\"/>"
                                          "</object>", 9, "Mesh name is not found."},
        {"a mesh that does not exist", "<object name=\"Components\"><object name=\"Main\"><string name=\"Mesh\" "
                                       "value=\"nowhere.mesh\"/></object></object>", 7,
         "Cannot load the mesh 'nowhere.mesh' of static object prototype 'proto'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases all use the name "proto", so a later template has to replace the earlier one.
        // Otherwise the second case would still report the empty list with code 7 instead of 9.
        addTemplate("proto", c.body);
        const Thrown thrown = thrownBy([&] { TLStaticObject(entry("proto", Ogre::Vector3::ZERO), false); });
        EXPECT_EQ(c.number, thrown.number);
        EXPECT_EQ(c.description, thrown.description);
        EXPECT_EQ("TLStaticObject::createFromPrototype", thrown.source);
        EXPECT_FALSE(TLStaticObject::create(entry("proto", Ogre::Vector3::ZERO), false));
    }
}

// An unknown template must leave one log line, not a chain of follow-up errors. The first count
// catches any second message from the class, the second makes sure that the one line names the
// prototype.
TEST_F(TLStaticObjectTest, aPrototypeWithoutTemplateIsRefusedWithOneErrorNamingIt)
{
    EXPECT_FALSE(TLStaticObject::create(entry("no_such_house", Ogre::Vector3::ZERO), false));
    EXPECT_EQ(1, world.log.countContaining("TLStaticObject::"));
    EXPECT_EQ(1, world.log.countContaining("static object prototype 'no_such_house'"));
    EXPECT_TRUE(statics->getObjects().empty());
}

// Squared distances are compared, so depths from a size class or a component must come out
// squared, while the visibility range stays a plain distance.
TEST_F(TLStaticObjectTest, levelOfDetailDistancesFollowTheSizeClassOrTheDepths)
{
    provider.resources["sizes.xml"] =
        treeText("Sizes", "<object name=\"Town\"><float name=\"VisibilityRange\" value=\"5000\"/>"
                          "<float name=\"LOD2Depth\" value=\"700\"/>"
                          "<float name=\"LOD3Depth\" value=\"900\"/></object>");
    // The statics and the manager are dropped and made again once the attribute names the file,
    // because the size classes have to be known to the objects' new surroundings before the first
    // one is constructed.
    params->createChild(ATTR_STRING, "SizeClasses")->fromString("res://sizes.xml");
    statics.reset();
    manager.reset();
    make();
    makeStatics();
    const std::string town = "<string name=\"SizeClass\" value=\"Town\"/>";
    const std::string lost = "<string name=\"SizeClass\" value=\"Lost\"/>";
    struct Case
    {
        const char* name;
        std::string component;
        std::string extra;
        float lod3;
        float lod4;
        float range;
    };
    // The class's LOD2Depth of 700 gives the switch to the LOD3 list, 700² = 490,000, and its
    // LOD3Depth of 900 the switch to LOD4, 810,000. The class wins over the components' own 50 and
    // 60. An unknown class falls back to 1000, 1300 and a range of 3000. Without a LOD3 mesh both
    // switches move to 9e19, out of reach, even if a LOD4 mesh is given. Without a class the
    // components' depths count: 50² = 2500 and 60² = 3600; the range of 2500 beside them is not a
    // square.
    const Case cases[] = {
        {"size class found", mesh("live") + reduced("LOD3", "lod3", 50) + reduced("LOD4", "lod4", 60), town,
         700 * 700.0f, 900 * 900.0f, 5000},
        {"size class not found", mesh("live") + reduced("LOD3", "lod3", 50) + reduced("LOD4", "lod4", 60), lost,
         1000 * 1000.0f, 1300 * 1300.0f, 3000},
        {"size class without LOD3", mesh("live"), town, 9e19f, 9e19f, 5000},
        {"LOD4 without LOD3", mesh("live") + reduced("LOD4", "lod4", 60), town, 9e19f, 9e19f, 5000},
        {"depths without size class", mesh("live") + reduced("LOD3", "lod3", 50) + reduced("LOD4", "lod4", 60),
         number("VisibilityRange", 2500), 2500, 3600, 2500},
        {"nothing given", mesh("live"), "", 9e19f, 9e19f, 3000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        prototype("proto", c.component, c.extra);
        const TLStaticObject object(entry("proto", Ogre::Vector3::ZERO), false);
        EXPECT_EQ(c.lod3, object.getLod3DistanceSq());
        EXPECT_EQ(c.lod4, object.getLod4DistanceSq());
        EXPECT_EQ(c.range, object.getVisibilityRange());
    }
}

// The second constructor argument tells a saved object (true) from a map object (false). A saved
// position already contains the lift, so adding DeltaH again would raise the object by 5 at every
// save and load.
TEST_F(TLStaticObjectTest, deltaHLiftsAMapObjectButNotASavedOne)
{
    prototype("tower", mesh("live"), number("DeltaH", 5) + number("Health", 40) + number("Durability", 2));
    const TLStaticObject mapObject(entry("tower", Ogre::Vector3(10, 20, 30)), false);
    // Only y is lifted: 20 + 5 = 25. The weighted health is health times durability, 40 * 2 = 80.
    EXPECT_EQ(Ogre::Vector3(10, 25, 30), mapObject.getPosition());
    EXPECT_EQ(40.0f, mapObject.getHealth());
    EXPECT_EQ(80.0f, mapObject.getWeightedHealth());

    const ObjectAttributeRef saved = mapObject.saveToTree();
    const TLStaticObject restored(saved, true);
    // The height must still be 25; a second lift would give 30.
    EXPECT_EQ(Ogre::Vector3(10, 25, 30), restored.getPosition());
    EXPECT_EQ(mapObject.getObjectName(), restored.getObjectName());
    EXPECT_EQ("tower", restored.getPrototypeName());
}

// The tree is read with the key OriginalPrototype but written with the key Prototype, so the two
// forms are not interchangeable by name.
TEST_F(TLStaticObjectTest, saveToTreeGivesThePrototypeTheFlagAndThePlace)
{
    houseTemplate();
    const Ogre::Quaternion turned(Ogre::Degree(30), Ogre::Vector3::UNIT_Y);
    const ObjectAttributeRef description = ObjectAttributeRef(QMCC::parseText(treeText(
        "Mill", "<string name=\"OriginalPrototype\" value=\"house\"/>" + vector("Position", {1, 2, 3}) +
                    "<object name=\"Orientation\">" + number("W", turned.w) + number("X", turned.x) +
                    number("Y", turned.y) + number("Z", turned.z) + "</object>")));
    TLStaticObject object(description, false);
    object.setBuilding(true);
    const ObjectAttributeRef saved = object.saveToTree();
    EXPECT_EQ("Mill", saved->getName());
    // Exactly four children: Prototype, IsBuilding, Position and Orientation. A new saved value
    // has to be counted here as well.
    EXPECT_EQ(4u, saved->childCount());
    EXPECT_EQ("house", saved->getChild("Prototype")->toString());
    EXPECT_EQ("true", saved->getChild("IsBuilding")->toString());
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), readVector3(getChildObject(saved, "Position", false), Ogre::Vector3::ZERO));
    // The rotation has passed through decimal text twice, so it is compared by angle with a small
    // tolerance and not component by component.
    EXPECT_TRUE(readQuaternion(getChildObject(saved, "Orientation", false), Ogre::Quaternion::IDENTITY)
                    .equals(turned, Ogre::Radian(1e-5f)));
}

// place() has already prepared the geometry when it returns, which is why the lists are filled
// here and why one more call to prepareGeometry() must fail.
TEST_F(TLStaticObjectTest, prepareGeometryBuildsTheListsOnceAndTheBoundsOfTheLiveMesh)
{
    houseTemplate();
    TLStaticObject& object = place("house", Ogre::Vector3(100, 0, 200));
    // Lists 0 to 3 hold the live mesh, LOD3, LOD4 and the dead mesh, with two entries each, one
    // per material. Any further list stays empty.
    for (int list = 0; list < TLStaticObject::LIST_COUNT; ++list)
        EXPECT_EQ(list < 4 ? 2u : 0u, object.getList(list).size()) << list;
    // The coarsest list is the last living one, LOD4 in list 2; the dead mesh in list 3 does not
    // count.
    EXPECT_EQ(2, object.getCoarsestList());
    // The box is the live mesh's 20 units to either side of (100, 0, 200), and the sphere around
    // the same centre reaches its corners, hence the factor √3.
    EXPECT_EQ(Ogre::Vector3(80, -20, 180), object.getBoundingBox().getMinimum());
    EXPECT_EQ(Ogre::Vector3(120, 20, 220), object.getBoundingBox().getMaximum());
    EXPECT_EQ(Ogre::Vector3(100, 0, 200), object.getBoundingSphere().getCenter());
    EXPECT_FLOAT_EQ(LIVE_SIZE * std::sqrt(3.0f), object.getBoundingSphere().getRadius());
    // The first call uses up the temporary data left by construction, so a repeated call has
    // nothing to build from and throws code 7 with the object's name.
    const Thrown again = thrownBy([&] { object.prepareGeometry(); });
    EXPECT_EQ(7, again.number);
    EXPECT_EQ("Cannot find temporary data for static object " + object.getObjectName() + "!", again.description);
    EXPECT_EQ("TLStaticObject::prepareGeometry", again.source);
}

// Both edges of each switch are tried one unit apart, and the last case goes back from list 2 to
// list 0 to show that the choice works in both directions.
TEST_F(TLStaticObjectTest, theLevelOfDetailFollowsTheBiasedDistanceAndHoldsFifteenVisits)
{
    writeChildValue<FloatAttribute>(levelConfig(), "SOLODBias", 30.0);
    makeStatics();
    houseTemplate();
    TLStaticObject& object = place("house", Ogre::Vector3::ZERO);
    // The bias is set as a distance of 30 but works on squares, so it counts as 30² = 900.
    const float bias = 900.0f;
    struct Case
    {
        float distanceSq;
        int list;
    };
    // 100² = 10,000 and 200² = 40,000 are the two switching distances.
    const Case cases[] = {{10000 - bias - 1, 0}, {10000 - bias, 1}, {40000 - bias - 1, 1}, {40000 - bias, 2},
                          {0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distanceSq);
        // Far enough from the last choice that its hold has run out.
        for (int i = 0; i < TLStaticObject::LOD_HOLD_FRAMES; ++i)
            visit(object, c.distanceSq);
        // With the hold run out, this visit has to choose by the distance given.
        visit(object, c.distanceSq);
        EXPECT_EQ(c.list, object.getLastChosenList());
        // Both materials are checked, since a switch that moved only one renderable would mix two
        // levels in one object.
        EXPECT_EQ(listed(object, c.list, TestMeshes::RED), drawn(object, TestMeshes::RED));
        EXPECT_EQ(listed(object, c.list, TestMeshes::BLUE), drawn(object, TestMeshes::BLUE));
    }
    // A new choice stays for fifteen more visits, then the distance counts.
    visit(object, 50000);
    // The visit at 50,000 lies beyond the second switch and chose list 2. The distance is now 0,
    // which would give list 0, but the held choice must be drawn all fifteen times.
    for (int i = 0; i < TLStaticObject::LOD_HOLD_FRAMES; ++i)
    {
        visit(object, 0);
        ASSERT_EQ(listed(object, 2, TestMeshes::RED), drawn(object, TestMeshes::RED)) << i;
    }
    // The sixteenth visit is the first one free to choose again.
    visit(object, 0);
    EXPECT_EQ(listed(object, 0, TestMeshes::RED), drawn(object, TestMeshes::RED));
}

// The distance of 0 would give the finest list if switching were on, so drawing the coarsest one
// here can only come from the setting.
TEST_F(TLStaticObjectTest, withoutLevelSwitchingTheCoarsestListIsDrawn)
{
    writeChildValue<BooleanAttribute>(levelConfig(), "SOLODSwitchingEnabled", false);
    makeStatics();
    houseTemplate();
    prototype("shed", mesh("live") + reduced("LOD3", "lod3", 100.0f));
    TLStaticObject& house = place("house", Ogre::Vector3::ZERO);
    visit(house, 0);
    // The house has all three living lists, so its coarsest is list 2; the shed below has no LOD4
    // mesh and stops at list 1.
    EXPECT_EQ(listed(house, 2, TestMeshes::RED), drawn(house, TestMeshes::RED));
    // Filed in another cluster: its own renderables.
    TLStaticObject& shed = place("shed", Ogre::Vector3(5000, 0, 0));
    visit(shed, 0);
    EXPECT_EQ(1, shed.getCoarsestList());
    EXPECT_EQ(listed(shed, 1, TestMeshes::RED), drawn(shed, TestMeshes::RED));
}

// The loss is the damage divided by the durability. Death comes when health reaches zero or less,
// and it must be reported once, however often the dead object is hit again.
TEST_F(TLStaticObjectTest, damageLowersHealthByTheDurabilityAndKillsOnce)
{
    struct Case
    {
        float health;
        float durability;
        float amount;
        float left;
        bool dies;
    };
    // Worked out: 100 - 30/1 = 70; 100 - 30/4 = 92.5; 50 - 25/0.5 = 0, where exactly zero already
    // kills; 10 - 30/2 = -5, which is kept and not raised to zero.
    const Case cases[] = {
        {100, 1, 30, 70, false}, {100, 4, 30, 92.5f, false}, {50, 0.5f, 25, 0, true}, {10, 2, 30, -5, true},
    };
    struct Listener : TLStaticObjectListener
    {
        void objectDied(TLStaticObject*) override { ++died; }
        void objectRemoved(TLStaticObject*) override { ++removed; }
        int died = 0;
        int removed = 0;
    };
    AllLinesLog log;
    // Counts the log lines that contain the text. The log is shared by all cases, so totals only
    // make sense as differences.
    auto logged = [&](const std::string& text) {
        return static_cast<int>(std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index);
        const std::string name = "target" + std::to_string(index++);
        prototype(name, mesh("live"), number("Health", c.health) + number("Durability", c.durability));
        // The index was already raised when the name was made, so the first target stands at z =
        // 100 and the next ones follow 100 apart.
        TLStaticObject& object = place(name, Ogre::Vector3(0, 0, 100.0f * index));
        Listener listener;
        object.addListener(&listener);
        const int deaths = logged("Static object destroyed: ");
        object.applyDamage(c.amount);
        EXPECT_FLOAT_EQ(c.left, object.getHealth());
        EXPECT_EQ(c.dies ? 1 : 0, listener.died);
        // A second hit of 1000 on a dead object must change neither its health nor the counts. A
        // living one is hit with 0 and must stay as it was.
        object.applyDamage(c.dies ? 1000.0f : 0.0f);
        EXPECT_FLOAT_EQ(c.left, object.getHealth());
        EXPECT_EQ(c.dies ? 1 : 0, listener.died);
        // One line names this object, and the difference below shows that no other death line was
        // written in the same step.
        EXPECT_EQ(c.dies ? 1 : 0, logged("Static object destroyed: " + object.getObjectName()));
        EXPECT_EQ(c.dies ? 1 : 0, logged("Static object destroyed: ") - deaths);
        // Death and removal are separate events: dying does not tell listeners that the object is
        // removed, only notifyRemoved() does.
        EXPECT_EQ(0, listener.removed);
        object.notifyRemoved();
        EXPECT_EQ(1, listener.removed);
    }
}

// Covers what a death sets off and also how many random numbers it draws. The draws come from the
// shared synchronised sequence, so one draw more or less would shift all results that follow it.
TEST_F(TLStaticObjectTest, deathExplosionsAndFiresFollowTheSizeAndTheHouseTemplate)
{
    makeExplosions();
    // The number of bursts is the bounding radius divided by 8, cut to a whole number. With a half
    // edge of 20 that is 34.64 / 8 = 4.33, so 4 bursts.
    const int bursts = static_cast<int>(LIVE_SIZE * std::sqrt(3.0f) / 8);
    struct Case
    {
        const char* house;
        bool nuclear;
        int explosions;
        bool fires;
    };
    // A port does not burn, a tank burns with one fire at its own position, and another house may
    // have several fires. A nuclear blast takes away the bursts and the wave but not the fires.
    const Case cases[] = {
        {"House", false, bursts, true},
        {"Port", false, bursts, false},
        {"Tank", false, bursts, true},
        {"House", true, 0, true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.house) + (c.nuclear ? " after a nuclear blast" : ""));
        const std::string name = "building" + std::to_string(index++);
        prototype(name, mesh("live"));
        houseParams(name, c.house);
        const Ogre::Vector3 position(0, 10, 300.0f * index);
        TLStaticObject& object = place(name, position);
        makeExplosions();
        if (c.nuclear)
            explosions->createExplosion("NuclearBomb", Ogre::Vector3(0, 0, -5000), nullptr, "", 1.0f, false, 0);
        // Both marks are taken after the bomb was created, so neither its explosion nor any number
        // drawn for it is charged to the building's death.
        const std::size_t before = explosions->getExplosions().size();
        const std::uint16_t drawsBefore = OgreExt::Math::GetRandomPos();
        object.applyDamage(1000);
        const std::vector<std::string> names = explosionNames();
        // Only the names added by the death are kept; made[i] therefore belongs to the explosion
        // at before + i.
        const std::vector<std::string> made(names.begin() + static_cast<std::ptrdiff_t>(before), names.end());
        int burstCount = 0;
        int waves = 0;
        std::vector<Ogre::Vector3> fires;
        for (std::size_t i = 0; i < made.size(); ++i)
        {
            const TLExplosionRef& explosion = explosions->getExplosions()[before + i];
            // Comparing rfind(text, 0) with 0 asks whether the name starts with the text, so
            // numbered or otherwise extended names count too.
            if (made[i].rfind("BuildingDeath", 0) == 0)
            {
                ++burstCount;
                // Burst places are random, so only their bounds can be checked; the wave has a
                // fixed place, one unit above the object's position.
                EXPECT_TRUE(object.getBoundingBox().intersects(explosion->getPosition()));
            }
            else if (made[i] == "ExploWave")
            {
                ++waves;
                EXPECT_EQ(position + Ogre::Vector3(0, 1, 0), explosion->getPosition());
            }
            else if (made[i].rfind("FireBuilding", 0) == 0)
            {
                fires.push_back(explosion->getPosition());
            }
        }
        EXPECT_EQ(c.explosions, burstCount);
        EXPECT_EQ(c.nuclear ? 0 : 1, waves);
        const std::string house = c.house;
        if (!c.fires)
            EXPECT_TRUE(fires.empty());
        else if (house == "Tank")
            EXPECT_EQ(std::vector<Ogre::Vector3>{position}, fires);
        else
            EXPECT_FALSE(fires.empty());
        // Every draw is the game's synchronised one, none skipped or added:
        // four per burst; for fires the extra-fire draw (the radius is above
        // 10), two for the place unless a tank's, one or two for the kind.
        int expectedDraws = c.explosions * 4;
        // A tank after 4 bursts gives 4 * 4 + 1 = 17 draws, plus one for a plain FireBuilding or
        // two for another kind, so 18 or 19. The port draws nothing for fires and stays at 16.
        if (c.fires)
        {
            expectedDraws += 1;
            for (std::size_t i = 0; i < made.size(); ++i)
                if (made[i].rfind("FireBuilding", 0) == 0)
                    expectedDraws += (house == "Tank" ? 0 : 2) + (made[i] == "FireBuilding" ? 1 : 2);
        }
        EXPECT_EQ(expectedDraws, drawsSince(drawsBefore));
    }
}

// The names must reach the Lua function as values and not as pieces of source text, so quotes,
// brackets and backslashes arrive unchanged.
TEST_F(TLStaticObjectTest, theDeathScriptGetsBothNamesAsArgumentsWhateverTheyHold)
{
    prototype("barn", mesh("live"));
    // Pasted between quotes into Lua source, this name would close the call, run an assignment and
    // comment out the rest. The global "injected" shows whether that happened.
    houseParams("barn", "Barn&quot;); injected = true; --");
    // The object's name ends in a backslash, which would escape a closing quote if the name were
    // placed in a string literal.
    const ObjectAttributeRef description = ObjectAttributeRef(QMCC::parseText(treeText(
        "Barn &quot;7&quot; \\", "<string name=\"OriginalPrototype\" value=\"barn\"/>")));
    const TLStaticObjectRef object = TLStaticObject::create(description, false);
    ASSERT_TRUE(object);
    EXPECT_EQ("Barn \"7\" \\", object->getObjectName());
    // The object comes from create() and not from place(), so filing it with the statics and
    // preparing its geometry are done by hand, in this order.
    statics->addObject(object);
    object->prepareGeometry();
    // The function joins both arguments with a bar, so one string shows their values and their
    // order. A result of 0 means that the chunk ran without an error.
    ASSERT_EQ(0, level.script->doString("deaths = {} function onDeath(name, house) "
                                       "deaths[#deaths + 1] = name .. '|' .. house end"));
    statics->setDestroyScript("onDeath");
    object->applyDamage(500);
    const LuaObject deaths = level.script->getGlobal("deaths");
    ASSERT_EQ(1, deaths.getCount());
    EXPECT_EQ(object->getObjectName() + "|Barn\"); injected = true; --", deaths.getField(1).getString());
    EXPECT_TRUE(level.script->getGlobal("injected").isNil());
    // The level is told of the loss with the same unchanged house name.
    EXPECT_EQ(std::vector<std::string>{"Barn\"); injected = true; --"}, level.losses);
}

namespace
{
// A unit that writes down the names it is told of, in order and with repeats, so a message
// delivered twice can be seen.
struct Listening : TLUnit
{
    using TLUnit::TLUnit;
    void onLinkedObjectDestroyed(const std::string& objectName) override { heard.push_back(objectName); }
    std::vector<std::string> heard;
};
}

// Both ends of a link are told: the airfield is linked from the object, the tower links to it. The
// bystander is linked only with the airfield and must hear nothing.
TEST_F(TLStaticObjectTest, linkedUnitsHearOfTheDeathAndTheLinksFromTheObjectGo)
{
    prototype("hangar", mesh("live"));
    houseParams("hangar", "Hangar");
    TLStaticObject& object = place("hangar", Ogre::Vector3::ZERO);
    auto makeUnit = [&](const std::string& name) {
        // The test keeps its own reference beside the manager's, so the notes can still be read
        // after the death.
        SharedRef<Listening> unit(new Listening(name, makeObjectAttribute("plain"), world.root()));
        manager->add(TLUnitRef(unit));
        return unit;
    };
    const SharedRef<Listening> airfield = makeUnit("airfield");
    const SharedRef<Listening> tower = makeUnit("tower");
    const SharedRef<Listening> bystander = makeUnit("bystander");
    const std::string name = object.getObjectName();
    manager->addLink(name, "airfield");
    // No unit is called "ghost". The death has to cope with a link to a missing unit and still
    // remove that link.
    manager->addLink(name, "ghost");
    manager->addLink("tower", name);
    manager->addLink("bystander", "airfield");
    object.applyDamage(1000);
    EXPECT_EQ(std::vector<std::string>{name}, airfield->heard);
    EXPECT_EQ(std::vector<std::string>{name}, tower->heard);
    EXPECT_TRUE(bystander->heard.empty());
    EXPECT_FALSE(manager->isLinked(name, "airfield"));
    EXPECT_FALSE(manager->isLinked(name, "ghost"));
    // Only links that start at the dead object go; a link between two others stays.
    EXPECT_TRUE(manager->isLinked("bystander", "airfield"));
}

// An airfield that hears of its hangar's loss twice loses the hangar's
// aircraft twice.
TEST_F(TLStaticObjectTest, aUnitLinkedWithTheObjectEitherWayOrBothHearsOfTheDeathOnce)
{
    struct Case
    {
        const char* links;
        bool fromObject;
        bool toObject;
    };
    prototype("hangar", mesh("live"));
    houseParams("hangar", "Hangar");
    // The third case is the critical one: the unit is found from both directions, yet its list may
    // hold the name only once.
    const Case cases[] = {{"from the object", true, false}, {"to the object", false, true}, {"both ways", true, true}};
    int placed = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.links);
        // The counter is raised here, so the objects stand at x = 0, 1000 and 2000 while the
        // airfields are numbered from 1.
        TLStaticObject& object = place("hangar", Ogre::Vector3(1000.0f * float(placed++), 0, 0));
        const std::string airfieldName = "airfield_" + std::to_string(placed);
        const SharedRef<Listening> airfield(new Listening(airfieldName, makeObjectAttribute("plain"), world.root()));
        manager->add(TLUnitRef(airfield));
        const std::string name = object.getObjectName();
        if (c.fromObject)
            manager->addLink(name, airfieldName);
        if (c.toObject)
            manager->addLink(airfieldName, name);
        object.applyDamage(1000);
        EXPECT_EQ(std::vector<std::string>{name}, airfield->heard);
    }
}

// The live mesh stays for the whole delay and goes with the first update after it. The hut has no
// dead mesh and shows what happens then.
TEST_F(TLStaticObjectTest, theDeadMeshReplacesTheLiveOneMoreThanThirtyStepsAfterDeath)
{
    houseTemplate();
    prototype("hut", mesh("live"));
    TLStaticObject& house = place("house", Ogre::Vector3::ZERO);
    TLStaticObject& hut = place("hut", Ogre::Vector3(5000, 0, 0));
    for (TLStaticObject* object : {&house, &hut})
    {
        // One visit before the death makes the object draw list 0, the state the loop below
        // expects to last.
        visit(*object, 0);
        object->applyDamage(1000);
    }
    // With a delay of 30 the live list must survive updates 1 to 30; update 31, after the loop, is
    // the first one past the delay.
    for (std::uint32_t step = 0; step < TLStaticObject::DEAD_MESH_DELAY; ++step)
    {
        statics->update();
        visit(house, 0);
        visit(hut, 0);
        ASSERT_EQ(listed(house, 0, TestMeshes::RED), drawn(house, TestMeshes::RED)) << step;
        ASSERT_EQ(listed(hut, 0, TestMeshes::RED), drawn(hut, TestMeshes::RED)) << step;
    }
    statics->update();
    visit(house, 0);
    visit(hut, 0);
    EXPECT_EQ(listed(house, TLStaticObject::DEAD_LIST, TestMeshes::RED), drawn(house, TestMeshes::RED));
    EXPECT_EQ(listed(house, TLStaticObject::DEAD_LIST, TestMeshes::BLUE), drawn(house, TestMeshes::BLUE));
    // Without a dead mesh nothing takes the live one's place: the hut disappears and does not keep
    // its old indices.
    EXPECT_TRUE(drawn(hut, TestMeshes::RED).empty());
    EXPECT_TRUE(drawn(hut, TestMeshes::BLUE).empty());
}

// Writing the copy again and comparing the bytes covers the fields that are stored, while the
// checks after it look at what the reader has to work out or attach again.
TEST_F(TLStaticObjectTest, theCacheRecordGivesTheObjectBackBitForBit)
{
    houseTemplate();
    TLStaticObject& original = place("house", Ogre::Vector3(-300, 4, 700));
    original.setBuilding(true);
    original.applyDamage(30);
    std::stringstream cache;
    original.writeToCache(cache);
    // This record is kept from before the loop changes the health, and is used further down for
    // the shortened reads.
    const std::string record = cache.str();
    // Read back in a battle where the name is free again.
    world.marks->removeObject(&original);
    // One living and one dead value, because the reader picks the base list from the health: list
    // 0 above zero, the dead list otherwise.
    for (float health : {70.0f, -5.0f})
    {
        SCOPED_TRACE(health);
        original.setHealthFraction(health);
        std::stringstream stream;
        original.writeToCache(stream);
        TLStaticObject copy(stream);
        std::stringstream again;
        copy.writeToCache(again);
        EXPECT_EQ(stream.str(), again.str());
        EXPECT_EQ(original.getName(), copy.getObjectName());
        EXPECT_EQ(original.getPosition(), copy.getPosition());
        EXPECT_EQ(original.getBoundingBox(), copy.getBoundingBox());
        EXPECT_EQ(original.getBoundingSphere().getRadius(), copy.getBoundingSphere().getRadius());
        EXPECT_TRUE(copy.isBuilding());
        EXPECT_EQ(original.getCoarsestList(), copy.getCoarsestList());
        EXPECT_EQ(health > 0 ? 0 : TLStaticObject::DEAD_LIST, copy.getCurrentBaseList());
        EXPECT_EQ(original.getCluster(), copy.getCluster());
        for (int list = 0; list < TLStaticObject::LIST_COUNT; ++list)
            EXPECT_EQ(listed(original, list, TestMeshes::RED), listed(copy, list, TestMeshes::RED)) << list;
    }
    // Every cut of the record is refused with code 9, never read half.
    for (std::size_t length : {std::size_t(0), std::size_t(3), record.size() / 2, record.size() - 1})
    {
        // The lengths run from an empty stream to a record lacking just its last byte, so a
        // missing end must be noticed as surely as a missing start.
        std::stringstream cut(record.substr(0, length));
        EXPECT_EQ(9, thrownBy([&] { TLStaticObject broken(cut); }).number) << length;
    }
}

// With fast update a level without a mesh of its own takes the next finer list the object has, and
// the dead mesh has the last level to itself.
TEST_F(TLStaticObjectTest, fastUpdateFillsEveryLevelFromTheNearestListACacheHolds)
{
    struct Case
    {
        const char* name;
        std::string component;
        float health;
        std::vector<int> levels;  // the list each of the levels 0..3 draws; -1 none
    };
    // With only LOD3 present, level 2 falls back to list 1, giving 0, 1, 1. A living object puts
    // nothing in level 3, and a destroyed one draws list 3 there and nothing in levels 0 to 2.
    const Case cases[] = {
        {"live mesh only", mesh("live"), 100, {0, 0, 0, -1}},
        {"no LOD4", mesh("live") + reduced("LOD3", "lod3", 100), 100, {0, 1, 1, -1}},
        {"every level", mesh("live") + reduced("LOD3", "lod3", 100) + reduced("LOD4", "lod4", 200), 100,
         {0, 1, 2, -1}},
        {"destroyed", mesh("live") + "<string name=\"DeadMesh\" value=\"dead\"/>", -1, {-1, -1, -1, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The record is written with fast update off and read with it on, so the levels have to be
        // filled from what the cache holds. The built objects are released before the statics are
        // made again.
        setFastUpdate(false);
        makeStatics();
        prototype("proto", c.component);
        TLStaticObject& built = place("proto", Ogre::Vector3(100, 0, 100));
        built.setHealthFraction(c.health);
        std::stringstream cache;
        built.writeToCache(cache);
        objects.clear();

        setFastUpdate(true);
        makeStatics();
        TLStaticObject copy(cache);
        TLStaticCluster* cluster = copy.getCluster();
        // The copy knows its cluster, but here the test files it there and calls for the rebuild
        // that fills the renderables of the levels.
        cluster->addObject(&copy);
        cluster->rebuild();
        for (int level = 0; level < TLStaticCluster::LOD_LEVELS; ++level)
        {
            const TLStaticCluster::RenderableMap& renderables = cluster->getLodRenderables(level);
            const auto red = renderables.find(TestMeshes::RED);
            const int list = c.levels[static_cast<std::size_t>(level)];
            // Nothing drawn can take two forms: the material has no renderable at this level, or
            // it has one without indices. Both are accepted.
            if (list < 0)
            {
                EXPECT_TRUE(red == renderables.end() || TestMeshes::readIndices(red->second->getImpl()).empty())
                    << level;
                continue;
            }
            ASSERT_NE(renderables.end(), red) << level;
            EXPECT_EQ(listed(copy, list, TestMeshes::RED), TestMeshes::readIndices(red->second->getImpl())) << level;
        }
        EXPECT_TRUE(cluster->isBuilt());
        EXPECT_EQ(c.health > 0 ? 0 : TLStaticObject::DEAD_LIST, copy.getCurrentBaseList());
    }
}
