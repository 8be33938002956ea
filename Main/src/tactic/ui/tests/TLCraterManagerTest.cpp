/*
 * Checks how craters are read from craters.xml, placed on the ground, faded and removed. A test
 * writes the file into the resources and builds a manager, which reads it at once; AddCrater then
 * asks the installed host for the scene and the ground, and update calls age the craters. Random
 * draws are peeked beforehand to predict scale and turn. The update counter and the running number
 * are static and carry over from test to test, so tests read them first or align to them instead
 * of expecting zero.
 */
#include "TLCraterManager.h"

#include "MapResources.h"
#include "TLUIHost.h"
#include "UnitTestScene.h"

#include "OgreExt/AttachedSystems.h"
#include "OgreExt/Math.h"

#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>
#include <OgreTechnique.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// All decals share this one material, so a fade written to it instead of to a crater's own copy
// would show up in the test that looks at it afterwards.
const char* const BASE_MATERIAL = "TestCraterBlot";

// The ground as the level answers for it: a height function, water below 0.
class GroundHost : public TLUIHost
{
public:
    Ogre::SceneManager* getSceneManager() const override { return scene; }
    float getGroundHeight(float x, float z) const override { return ground(x, z); }
    std::pair<bool, Ogre::Real> intersectGround(const Ogre::Ray& ray) const override
    {
        // Kept so that a test can check where the rays start and point. The method is const, hence
        // the mutable vector.
        rays.push_back(ray);
        const Ogre::Vector3 origin = ray.getOrigin();
        // The distance is right for a ray going straight down with a direction of length one, as
        // the placing test requires.
        return {true, origin.y - ground(origin.x, origin.z)};
    }

    Ogre::SceneManager* scene = nullptr;
    std::function<float(float, float)> ground = [](float, float) { return 5.0f; };
    mutable std::vector<Ogre::Ray> rays;
};

std::string kindXml(const std::string& name, float size, const std::string& mesh, const std::string& texture = "")
{
    std::string xml = "<object name=\"" + name + "\"><float name=\"MeshSize\" value=\"" + std::to_string(size) +
                      "\"/><string name=\"MeshFileName\" value=\"" + mesh + "\"/>";
    // Without a texture the element is left out altogether, and the manager then reports an empty
    // name for that kind.
    if (!texture.empty())
        xml += "<string name=\"TextureName\" value=\"" + texture + "\"/>";
    return xml + "</object>";
}

// Bounds 10 and 20, written out of order.
const std::string BOUNDS =
    "<object name=\"SizeGroups\"><float name=\"a\" value=\"20\"/><integer name=\"b\" value=\"10\"/></object>";

std::string cratersXml(const std::string& body)
{
    return "<?xml version=\"1.0\" ?><root><object name=\"Craters\">" + body + "</object></root>";
}

// One crater's three draws, read ahead from the non-networked table and
// given back.
struct Draws
{
    float kind;
    float scale;
    float turn;
};
Draws peekDraws()
{
    // A reference into the table's state, so that assigning the saved value below really winds it
    // back. A plain copy would leave the three draws spent.
    std::uint16_t& position = OgreExt::Math::getRandPosNoNet();
    const std::uint16_t saved = position;
    // Values in braces are evaluated from left to right, so kind, scale and turn get the draws in
    // the order in which a crater uses them.
    Draws draws{OgreExt::Math::UnitRandomNoNet(), OgreExt::Math::UnitRandomNoNet(), OgreExt::Math::UnitRandomNoNet()};
    position = saved;
    return draws;
}

class TLCraterManagerTest : public ::testing::Test
{
protected:
    TLCraterManagerTest()
    {
        host.scene = world.scene;
        TLUIHost::install(&host);
        makeDecal("decal8.mesh");
        makeDecal("decal15.mesh");
        makeDecal("decal30.mesh");
        // The node effects hang under is made once per scene, not per crater.
        OgreExt::AttachedSystems::getSceneNodeForAttach(world.scene);
        // Counted after the shared effects node exists, so any node beyond this number belongs to
        // a crater.
        baseNodes = world.scene->nodeCount();
    }
    ~TLCraterManagerTest() override
    {
        // The manager goes while the host is still installed, because it has entities and nodes to
        // take out of the scene.
        manager.reset();
        TLUIHost::install(nullptr);
    }

    // A flat decal of one submesh whose material has one texture unit.
    static void makeDecal(const std::string& name)
    {
        // Materials and meshes live in Ogre's global managers, where a second resource of the same
        // name is an error. The constructor calls this three times, so each is looked up first.
        if (!Ogre::MaterialManager::getSingleton().resourceExists(BASE_MATERIAL))
        {
            const Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(
                BASE_MATERIAL, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
            material->getTechnique(0)->getPass(0)->createTextureUnitState();
        }
        if (Ogre::MeshManager::getSingleton().resourceExists(name))
            return;
        UnitTestScene::makeMesh(name);
        const Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().getByName(name);
        Ogre::SubMesh* sub = mesh->createSubMesh();
        // With its own vertices the submesh needs its own vertex data, which it deletes itself
        // when it is destroyed.
        sub->useSharedVertices = false;
        sub->vertexData = new Ogre::VertexData();
        sub->setMaterialName(BASE_MATERIAL);
    }

    void load(const std::string& body)
    {
        // The file has to be in place before the next line, since the manager reads it in its
        // constructor.
        resources.files["craters.xml"] = cratersXml(body);
        manager = std::make_unique<TLCraterManager>();
    }
    // Bounds 10 and 20 and one kind in each group.  Without a render system
    // no texture can be loaded: the staged battle's craters show theirs.
    void loadThreeKinds()
    {
        // Sizes 8, 15 and 30 fall below 10, between the bounds and above 20. With one kind in each
        // group the size class alone settles the mesh, whatever the kind draw says.
        load(BOUNDS + kindXml("k1", 8, "decal8.mesh") + kindXml("k2", 15, "decal15.mesh") +
             kindXml("k3", 30, "decal30.mesh"));
    }

    // Update calls until the next one processes the craters.
    void alignTicks()
    {
        // The counter is static and may stand anywhere after earlier tests. At 13, three calls
        // bring it to 16, and the next update is one that processes. Tests that count ticks call
        // this first.
        while (TLCraterManager::getUpdateCalls() % TLCraterManager::UPDATE_PERIOD != 0)
            manager->update();
    }
    // One processing update and the seven calls that skip.
    void tick()
    {
        for (int call = 0; call < TLCraterManager::UPDATE_PERIOD; ++call)
            manager->update();
    }

    // Gives the newest crater, as new ones are added at the end, or null when there is none.
    Ogre::Entity* last() const { return manager->getCraters().empty() ? nullptr : manager->getCraters().back(); }
    static Ogre::TextureUnitState* unitOf(const Ogre::Entity* crater)
    {
        return crater->getSubEntity(0)->getMaterial()->getTechnique(0)->getPass(0)->getTextureUnitState(0);
    }
    // The manual factor that multiplies the texture's alpha.
    static float alphaOf(const Ogre::Entity* crater) { return float(unitOf(crater)->getAlphaBlendMode().alphaArg1); }

    UnitTestScene world;
    GroundHost host;
    MapResources resources;
    std::unique_ptr<TLCraterManager> manager;
    std::size_t baseNodes = 0;
};
}

TEST_F(TLCraterManagerTest, kindsFallIntoTheGroupsTheSortedBoundsMake)
{
    load(BOUNDS + kindXml("k1", 9.9f, "a.mesh") + kindXml("k2", 10, "b.mesh", "b.png") + kindXml("k3", 25, "c.mesh") +
         kindXml("k4", 20, "d.mesh"));
    ASSERT_EQ(3u, manager->getGroupCount());
    EXPECT_EQ((std::vector<std::string>{"a.mesh"}), manager->getMeshNames(0));
    // A kind whose size equals a bound belongs to the group above it: 10 goes to the middle group
    // and 20 to the last.
    EXPECT_EQ((std::vector<std::string>{"b.mesh"}), manager->getMeshNames(1));
    // Kinds keep the order of the file's children within a group.
    EXPECT_EQ((std::vector<std::string>{"c.mesh", "d.mesh"}), manager->getMeshNames(2));
    EXPECT_EQ((std::vector<std::string>{"b.png"}), manager->getTextureNames(1));
    EXPECT_EQ((std::vector<std::string>{"", ""}), manager->getTextureNames(2));
    EXPECT_FLOAT_EQ(9.9f, manager->getMeshSizes(0).at(0));

    struct Case
    {
        int sizeClass;
        int groups;
        int group;
    };
    // Classes outside the three known ones, such as 5 and -1, fall back to group 0. A known class
    // beyond the last group is held at the last one, so class 2 of two groups gives 1.
    for (const Case& c : {Case{0, 3, 0}, Case{1, 3, 1}, Case{2, 3, 2}, Case{5, 3, 0}, Case{-1, 3, 0}, Case{2, 2, 1},
                          Case{1, 1, 0}})
        EXPECT_EQ(c.group, TLCraterManager::sizeGroupFor(c.sizeClass, c.groups)) << c.sizeClass << " of " << c.groups;
}

TEST_F(TLCraterManagerTest, faultyDataIsLoggedAndLeavesAManagerThatPlacesNothing)
{
    struct Case
    {
        const char* name;
        std::string file;
        const char* logged;
    };
    const Case cases[] = {
        {"no file", "", "Cannot read res://craters.xml"},
        {"no size groups", cratersXml(kindXml("k", 8, "decal8.mesh")), "You forgot point SizeGroups in Craters.xml"},
        {"no mesh size", cratersXml(BOUNDS + "<object name=\"k\"><string name=\"MeshFileName\" value=\"m\"/></object>"),
         "You must point MeshSize in Craters.xml"},
        {"no mesh", cratersXml(BOUNDS + "<object name=\"k\"><float name=\"MeshSize\" value=\"8\"/></object>"),
         "You forgot point MeshFileName in Craters.xml"},
        {"no kind", cratersXml(BOUNDS), "You must create one crater in file Craters.xml at least"},
        {"a bound no number", cratersXml("<object name=\"SizeGroups\"><string name=\"a\" value=\"x\"/></object>" +
                                         kindXml("k", 8, "decal8.mesh")),
         "is no number"},
        {"not a tree", "<<<", "Cannot read res://craters.xml"},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so that the count of one below belongs to this case's file.
        world.log.lines.clear();
        resources.files.clear();
        // An empty string means that no file exists at all, which gives the same message as a file
        // that cannot be parsed.
        if (!c.file.empty())
            resources.files["craters.xml"] = c.file;
        manager = std::make_unique<TLCraterManager>();
        EXPECT_EQ(1, world.log.countContaining(c.logged)) << c.name;
        EXPECT_EQ(0u, manager->getGroupCount()) << c.name;
        // A call on a manager without groups must come back quietly, since the battle goes on
        // without craters.
        manager->AddCrater(Ogre::Vector3(0, 5, 0), 0, 3000, 0.2f);
        EXPECT_TRUE(manager->getCraters().empty()) << c.name;
        // The manager goes before the next one is built. Plain assignment would construct the new
        // one first, and both would exist at once behind the single global pointer.
        manager.reset();
    }
}

TEST_F(TLCraterManagerTest, aCraterLiesOnTheGroundTiltedToItsSlopeWithTheDrawsOfItsKindScaleAndTurn)
{
    loadThreeKinds();
    // A slope rising to +x and +z, and the sea below x = -30.
    const float a = 0.2f;
    const float b = 0.1f;
    // The corners lie at most 7.5 × 1.2 × √2 = 12.7 from x = 40, so the sea plays no part here.
    // The ground at the point is 18 and not the 20 passed in, which shows that the height is taken
    // from the rays.
    host.ground = [a, b](float x, float z) { return x < -30.0f ? -4.0f : 5.0f + a * x + b * z; };
    const float spread = 0.2f;
    const Ogre::Vector3 point(40, 20, 50);
    // Draws, positions and running number are all read before the crater is placed, because
    // placing it moves them on.
    const Draws draws = peekDraws();
    const std::uint16_t synchronised = OgreExt::Math::GetRandomPos();
    const std::uint16_t noNet = OgreExt::Math::getRandPosNoNet();
    const std::uint32_t number = TLCraterManager::getRunningNumber();

    manager->AddCrater(point, 1, 3000, spread);
    Ogre::Entity* crater = last();
    ASSERT_NE(nullptr, crater);
    EXPECT_EQ(synchronised, OgreExt::Math::GetRandomPos()) << "the synchronised table is left alone";
    // Kind, scale and turn cost one draw each, and the cast lets the sum wrap as the 16-bit
    // position does.
    EXPECT_EQ(std::uint16_t(noNet + 3), OgreExt::Math::getRandPosNoNet());
    EXPECT_EQ("CreaterEntity" + std::to_string(number), crater->getName());
    EXPECT_EQ("decal15.mesh", crater->getMesh()->getName()) << "the one kind of the group";
    EXPECT_EQ(TLCraterManager::RENDER_QUEUE, crater->getRenderQueueGroup());
    EXPECT_FALSE(crater->getCastShadows());
    EXPECT_EQ(OgreExt::AttachedSystems::getSceneNodeForAttach(world.scene), crater->getParentSceneNode()->getParent());
    EXPECT_NE(BASE_MATERIAL, crater->getSubEntity(0)->getMaterialName()) << "a private copy";
    // Steps become ticks by whole division: 3000 / 7 is 428.
    EXPECT_EQ(3000 / 7, TLCraterManager::getTimeObject(crater)->timeToLive);
    EXPECT_EQ(0, TLCraterManager::getTimeObject(crater)->age);

    // A draw of 0 gives 0.8, one half gives 1 and a draw near 1 gives nearly 1.2.
    const float scale = 1.0f + spread * (2.0f * draws.scale - 1.0f);
    const Ogre::SceneNode* node = crater->getParentSceneNode();
    EXPECT_TRUE(node->getScale().positionEquals(Ogre::Vector3(scale), 1e-5f));
    // The four corners' rays, straight down from high above; the first
    // three give the height.
    ASSERT_EQ(4u, host.rays.size());
    // The size comes from MeshSize in the file, 15 for this kind, and not from the mesh. Half of
    // it, scaled, is the distance from the centre to an edge.
    const float half = 0.5f * 15.0f * scale;
    const Ogre::Quaternion turn(Ogre::Radian(draws.turn * 6.28f), Ogre::Vector3::UNIT_Y);
    const Ogre::Vector3 offsets[3] = {{-half, 0, half}, {half, 0, half}, {half, 0, -half}};
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        // The offset is turned first and then moved to the point; the other order would swing the
        // corner around the world's origin.
        const Ogre::Vector3 corner = turn * offsets[k] + Ogre::Vector3(point.x, 0, point.z);
        EXPECT_TRUE(host.rays[k].getOrigin().positionEquals(Ogre::Vector3(corner.x, 10000, corner.z), 1e-3f)) << k;
        EXPECT_EQ(Ogre::Vector3::NEGATIVE_UNIT_Y, host.rays[k].getDirection());
        sum += host.ground(corner.x, corner.z) + 1.2f;
    }
    // The mean of three corners lies a third of the half size off the centre on both axes.
    // Unturned and at scale 1 that is 2.5, giving 18 + 0.5 + 0.25 + 1.2 = 19.95 instead of 19.2
    // over the centre.
    EXPECT_NEAR(sum / 3.0f, node->getPosition().y, 1e-3f);
    EXPECT_FLOAT_EQ(point.x, node->getPosition().x);
    EXPECT_FLOAT_EQ(point.z, node->getPosition().z);
    const Ogre::Vector3 up = node->getOrientation() * Ogre::Vector3::UNIT_Y;
    // The plane y = ax + bz has the normal (-a, 1, -b). The turn must not change it, so it has to
    // be about the crater's own upright axis.
    EXPECT_TRUE(up.positionEquals(Ogre::Vector3(-a, 1, -b).normalisedCopy(), 1e-4f)) << up;
}

TEST_F(TLCraterManagerTest, aCornerOverTheSeaStaysJustAboveSeaLevel)
{
    loadThreeKinds();
    // High ground east of x = 0, the sea west of it: a crater on the shore
    // hangs its western corners at 1.2.
    host.ground = [](float x, float) { return x < 0.0f ? -6.0f : 10.0f; };
    const Draws draws = peekDraws();
    // The centre at x = 1 is still on land, otherwise nothing would be placed. A spread of 0 fixes
    // the scale at 1, so the corners are 4 away on each axis.
    manager->AddCrater(Ogre::Vector3(1, 10, 0), 0, 3000, 0.0f);
    ASSERT_NE(nullptr, last());
    const Ogre::Quaternion turn(Ogre::Radian(draws.turn * 6.28f), Ogre::Vector3::UNIT_Y);
    const Ogre::Vector3 offsets[3] = {{-4, 0, 4}, {4, 0, 4}, {4, 0, -4}};
    float sum = 0.0f;
    int overSea = 0;
    for (const Ogre::Vector3& offset : offsets)
    {
        // How many corners hang over the sea depends on the turn. Unturned, one does, at x = -3,
        // and the height is (1.2 + 11.2 + 11.2) / 3 = 7.87.
        const bool sea = (turn * offset).x + 1.0f < 0.0f;
        overSea += sea ? 1 : 0;
        sum += sea ? 1.2f : 11.2f;
    }
    EXPECT_NEAR(sum / 3.0f, last()->getParentSceneNode()->getPosition().y, 1e-3f) << overSea << " corners over the sea";
}

TEST_F(TLCraterManagerTest, placingRefusesTheSeaShortLivesNearbyCratersAndEmptyGroups)
{
    host.ground = [](float x, float) { return x < 0.0f ? -1.0f : 3.0f; };
    // Kinds in the small and the large group only.
    load(BOUNDS + kindXml("k1", 8, "decal8.mesh") + kindXml("k3", 30, "decal30.mesh"));
    const Ogre::Vector3 first(100, 0, 100);
    struct Case
    {
        const char* name;
        Ogre::Vector3 point;
        int sizeClass;
        int timeToLive;
        bool placed;
        int numbered;  // running numbers used
        const char* logged;
    };
    // The order matters, as later rows need the crater of "seven steps" and the messages already
    // logged. Six steps divide to a lifetime of 0 and are refused, seven give 1. A distance of
    // exactly 10 is far enough. An empty group uses up a running number although nothing is
    // placed.
    const Case cases[] = {
        {"over the sea", Ogre::Vector3(-50, 0, 0), 0, 3000, false, 0, nullptr},
        {"six steps", Ogre::Vector3(300, 0, 0), 0, 6, false, 0, "TimeToLive <= 0!!!"},
        {"six steps again, logged once", Ogre::Vector3(300, 0, 0), 0, 6, false, 0, nullptr},
        {"seven steps", first, 0, 7, true, 1, nullptr},
        {"9.9 from it", first + Ogre::Vector3(9.9f, 0, 0), 2, 3000, false, 0, nullptr},
        {"10 from it", first + Ogre::Vector3(0, 0, 10), 2, 3000, true, 1, nullptr},
        {"an empty group", Ogre::Vector3(500, 0, 0), 1, 3000, false, 1, "This size group is empty!!!"},
        {"the empty group again", Ogre::Vector3(600, 0, 0), 1, 3000, false, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        world.log.lines.clear();
        const std::size_t before = manager->getCraters().size();
        const std::uint32_t number = TLCraterManager::getRunningNumber();
        Ogre::Vector3 point = c.point;
        // Distances count from the first crater's node, which lies on the ground.
        if (!manager->getCraters().empty())
            point.y = manager->getCraters().front()->getParentSceneNode()->getPosition().y;
        // Without the height set above, the row at 9.9 would also differ by 3 + 1.2 = 4.2 in y.
        // The true distance would be √(98.01 + 17.64) = 10.75, and the crater would be accepted.
        manager->AddCrater(point, c.sizeClass, c.timeToLive, 0.2f);
        EXPECT_EQ(c.placed ? before + 1 : before, manager->getCraters().size()) << c.name;
        EXPECT_EQ(number + std::uint32_t(c.numbered), TLCraterManager::getRunningNumber()) << c.name;
        EXPECT_EQ(c.logged != nullptr ? 1u : 0u, world.log.lines.size()) << c.name;
        if (c.logged != nullptr)
        {
            EXPECT_EQ(1, world.log.countContaining(c.logged)) << c.name;
        }
    }
    ASSERT_EQ(2u, manager->getCraters().size());
    EXPECT_EQ(1, TLCraterManager::getTimeObject(manager->getCraters().front())->timeToLive);
    EXPECT_EQ("decal30.mesh", manager->getCraters().back()->getMesh()->getName());
}

TEST_F(TLCraterManagerTest, sevenStepsGiveACraterOfThreeTicks)
{
    loadThreeKinds();
    alignTicks();
    manager->AddCrater(Ogre::Vector3(10, 0, 10), 0, 7, 0.2f);
    ASSERT_EQ(1u, manager->getCraters().size());
    for (int tick = 1; tick <= 3; ++tick)
    {
        // Seven steps are a lifetime of 1. The first two ticks process the ages 0 and 1, and the
        // third finds the age past the lifetime and removes the crater. The loop variable hides
        // the method's name, hence this->.
        this->tick();
        EXPECT_EQ(tick < 3 ? 1u : 0u, manager->getCraters().size()) << "after tick " << tick;
    }
}

TEST_F(TLCraterManagerTest, aCraterFadesInStaysFadesOutAndGoesOnItsOwnMaterial)
{
    loadThreeKinds();
    alignTicks();
    manager->AddCrater(Ogre::Vector3(10, 0, 10), 0, 700, 0.2f);
    Ogre::Entity* crater = last();
    ASSERT_NE(nullptr, crater);
    // The name is copied because the crater, and the pointer to it, will be gone when the clone is
    // looked up at the end.
    const std::string clone = crater->getSubEntity(0)->getMaterialName();
    EXPECT_FLOAT_EQ(0.0f, alphaOf(crater)) << "invisible when placed";
    const Ogre::LayerBlendModeEx mode = unitOf(crater)->getAlphaBlendMode();
    EXPECT_EQ(Ogre::LBX_MODULATE, mode.operation);
    EXPECT_EQ(Ogre::LBS_MANUAL, mode.source1);
    EXPECT_EQ(Ogre::LBS_TEXTURE, mode.source2);
    for (int tick = 0; tick <= 100; ++tick)
    {
        this->tick();
        ASSERT_EQ(1u, manager->getCraters().size()) << tick;
        // A lifetime of 700 / 7 = 100 ticks rises over the first ten and falls over the last ten:
        // tick 5 gives 0.5, ticks 10 to 90 give 1 and tick 95 gives 0.5 again.
        const float expected = tick < 10 ? 0.1f * float(tick) : tick < 90 ? 1.0f : 1.0f - float(tick - 90) / 10.0f;
        EXPECT_NEAR(expected, alphaOf(crater), 1e-4f) << "tick " << tick;
    }
    EXPECT_NEAR(0.0f, alphaOf(crater), 1e-4f);
    EXPECT_EQ(1u, world.scene->objectCount("Entity"));
    const Ogre::MaterialPtr base = Ogre::MaterialManager::getSingleton().getByName(BASE_MATERIAL);
    EXPECT_NE(Ogre::LBS_MANUAL, base->getTechnique(0)->getPass(0)->getTextureUnitState(0)->getAlphaBlendMode().source1)
        << "the shared material keeps its look";

    // Alpha is already 0 at tick 100, so the removal is not seen as a jump. From here on the
    // crater pointer must not be used.
    tick();
    EXPECT_TRUE(manager->getCraters().empty()) << "gone at tick 101";
    EXPECT_EQ(0u, world.scene->objectCount("Entity"));
    EXPECT_EQ(baseNodes, world.scene->nodeCount());
    EXPECT_FALSE(Ogre::MaterialManager::getSingleton().resourceExists(clone));
    EXPECT_TRUE(Ogre::MaterialManager::getSingleton().resourceExists(BASE_MATERIAL));
    EXPECT_EQ(0, TLCraterManager::TimeObject::getLiveCount());
}

TEST_F(TLCraterManagerTest, onlyOneUpdateCallInEightFadesTheCraters)
{
    loadThreeKinds();
    alignTicks();
    manager->AddCrater(Ogre::Vector3(10, 0, 10), 0, 700, 0.2f);
    ASSERT_NE(nullptr, last());
    // The object belongs to the crater, which lives far longer than the nine updates made here.
    TLCraterManager::TimeObject* time = TLCraterManager::getTimeObject(last());
    manager->update();
    EXPECT_EQ(1, time->age);
    // Starting at 1 makes this the seven calls that skip. Together with the update above they fill
    // one period.
    for (int call = 1; call < TLCraterManager::UPDATE_PERIOD; ++call)
        manager->update();
    EXPECT_EQ(1, time->age);
    manager->update();
    EXPECT_EQ(2, time->age);
}

TEST_F(TLCraterManagerTest, theManagerTakesEveryCraterWithItWhenItGoes)
{
    loadThreeKinds();
    std::vector<std::string> clones;
    for (int k = 0; k < 5; ++k)
    {
        // Steps of 20 keep the craters beyond the least distance of 10, and k % 3 uses every
        // group.
        manager->AddCrater(Ogre::Vector3(20.0f * float(k), 0, 0), k % 3, 3000, 0.2f);
        ASSERT_NE(nullptr, last());
        clones.push_back(last()->getSubEntity(0)->getMaterialName());
    }
    EXPECT_EQ(5u, world.scene->objectCount("Entity"));
    EXPECT_EQ(5, TLCraterManager::TimeObject::getLiveCount());
    EXPECT_EQ(manager.get(), theTLCraterManager);

    manager.reset();
    EXPECT_EQ(nullptr, theTLCraterManager);
    EXPECT_EQ(0u, world.scene->objectCount("Entity"));
    EXPECT_EQ(baseNodes, world.scene->nodeCount());
    EXPECT_EQ(0, TLCraterManager::TimeObject::getLiveCount());
    for (const std::string& clone : clones)
        EXPECT_FALSE(Ogre::MaterialManager::getSingleton().resourceExists(clone)) << clone;
}

TEST_F(TLCraterManagerTest, aMeshTheEngineCannotFindPlacesNothingAndTheBattleGoesOn)
{
    load(BOUNDS + kindXml("k1", 8, "missing.mesh"));
    // The engine's exception for the unknown mesh has to be caught inside AddCrater and turned
    // into one log line. The node count shows that no half-built crater stays in the scene.
    EXPECT_NO_THROW(manager->AddCrater(Ogre::Vector3(0, 0, 0), 0, 3000, 0.2f));
    EXPECT_TRUE(manager->getCraters().empty());
    EXPECT_EQ(1, world.log.countContaining("missing.mesh"));
    EXPECT_EQ(baseNodes, world.scene->nodeCount());
}

TEST_F(TLCraterManagerTest, withoutASceneNothingIsPlaced)
{
    loadThreeKinds();
    // The scene is taken away after loading, so it must be asked for at each placing. The default
    // ground of 5 is above the water and gives no other reason to refuse.
    host.scene = nullptr;
    manager->AddCrater(Ogre::Vector3(0, 0, 0), 0, 3000, 0.2f);
    EXPECT_TRUE(manager->getCraters().empty());
}
