/*
 * Tests a gun's muzzle flash in a real Ogre scene: which materials it draws with, how long it
 * shows, how its tracers age, and how a cannon makes and drops its flashes. The tests share one
 * window with its scene and Ogre's global managers, so a test that alters a shared mesh or
 * material puts it back. A host is installed before a test makes its first flash. The material
 * clones are shared through static caches that empty with the last flash, so the counts also
 * depend on no flash being left alive by an earlier test.
 */
#include "GuiTestWindow.h"

#include "TLCannonUnit.h"
#include "TLUnitGunFlash.h"
#include "UnitTestScene.h"

#include <OgreBillboard.h>
#include <OgreBillboardSet.h>
#include <OgreDataStream.h>
#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The flash's generated mesh and pictures and the game's own flash
// materials, in one window the whole suite shares.
class TLUnitGunFlashTest : public ::testing::Test
{
protected:
    // Without a display this stops before any resource is loaded, and SetUp then skips the tests
    // one by one.
    static void SetUpTestSuite()
    {
        GuiTestWindow::Options options;
        options.pluginFolder = QM_OGRE_PLUGIN_FOLDER;
        options.plugins = {"Codec_STBI"};
        window = std::make_unique<GuiTestWindow>(options);
        if (!window->available())
            return;
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        // The location has to be known before the group is initialised, because that is when Ogre
        // looks through it for scripts.
        groups.addResourceLocation(QM_UNIT_SAMPLES, "FileSystem", "General");
        groups.initialiseResourceGroup("General");
        // This one script is parsed by hand, without making its folder a resource location. It
        // goes into General, the group in which the tests load the mesh and remove materials.
        std::ifstream file(QM_DATA_DIR "/arch0000/tactic/GunFlash.material");
        std::stringstream read;
        read << file.rdbuf();
        // The stream reads the text in place: it must outlive the parse.
        std::string text = read.str();
        // The flags are freeOnClose, false because the string owns the buffer, and readOnly, true.
        Ogre::DataStreamPtr stream(
            new Ogre::MemoryDataStream("GunFlash.material", text.data(), text.size(), false, true));
        Ogre::MaterialManager::getSingleton().parseScript(stream, "General");
    }
    // The window is static, so without this reset it would live on until the program's static
    // objects are destroyed.
    static void TearDownTestSuite() { window.reset(); }

    void SetUp() override
    {
        if (!window->available())
            GTEST_SKIP() << "no display";
        host.camera = window->camera();
        TLUnitHost::install(&host);
        // The camera outlives a single test and stays attached after the first one. Placing it
        // again would create a second node named FlashTestEye, and Ogre refuses duplicate node
        // names.
        if (window->camera()->getParentSceneNode() == nullptr)
            placeCamera();
    }
    void TearDown() override { TLUnitHost::install(nullptr); }

    static void placeCamera()
    {
        Ogre::Camera* camera = window->camera();
        camera->setNearClipDistance(1.0f);
        // The far plane lies beyond 10500, the greatest distance at which a test puts a flash.
        camera->setFarClipDistance(20000.0f);
        Ogre::SceneNode* eye = scene()->getRootSceneNode()->createChildSceneNode("FlashTestEye");
        eye->attachObject(camera);
    }
    static Ogre::SceneManager* scene() { return window->sceneManager(); }
    static Ogre::SceneNode* root() { return scene()->getRootSceneNode(); }
    // The caller owns the flash, and dropping the pointer ends it. By default it has no tracers,
    // so its tracer set is null.
    static std::unique_ptr<TLUnitGunFlash> made(float scale = 0.8f, bool tracers = false,
                                                const Ogre::Vector3& at = Ogre::Vector3(30, 0, 0))
    {
        return std::make_unique<TLUnitGunFlash>(root(), at, Ogre::Quaternion::IDENTITY, scale, tracers);
    }
    // Walks the manager's whole list, Ogre's own materials included, so the tests compare
    // differences and not totals.
    static std::size_t materialCount()
    {
        std::size_t count = 0;
        for (const auto& entry : Ogre::MaterialManager::getSingleton().getResourceIterator())
        {
            (void)entry;
            ++count;
        }
        return count;
    }
    static std::size_t objects(const char* type) { return scene()->getMovableObjects(type).size(); }

    // Static because gtest builds a new fixture object for every test, while the window must last
    // for the whole suite.
    static inline std::unique_ptr<GuiTestWindow> window;
    // New for each test, so a test may change `mainMenu` without setting it back.
    FakeUnitHost host;
    RecordingLogSink log;
};
}

TEST_F(TLUnitGunFlashTest, eachSubMeshClonesTenMaterialsAndLaterFlashesShareThem)
{
    // Holding the flashes keeps the caches filled. If each flash went before the next was made,
    // its clones would go too and the loop would never reach its end.
    std::vector<std::unique_ptr<TLUnitGunFlash>> flashes;
    while (TLUnitGunFlash::getCachedMaterials(0).size() < TLUnitGunFlash::CLONES_PER_SUB_MESH)
    {
        const std::size_t before = materialCount();
        flashes.push_back(made());
        // Both sub-meshes clone while their caches fill.
        EXPECT_EQ(before + 2, materialCount());
        // Bounds the loop: if the cache stopped growing, this would end the test instead of making
        // flashes forever.
        ASSERT_LE(flashes.size(), TLUnitGunFlash::CLONES_PER_SUB_MESH);
    }
    ASSERT_EQ(TLUnitGunFlash::CLONES_PER_SUB_MESH, TLUnitGunFlash::getCachedMaterials(1).size());
    const std::size_t full = materialCount();
    for (int i = 0; i < 5; ++i)
    {
        flashes.push_back(made());
        EXPECT_EQ(full, materialCount());
        Ogre::Entity* entity = flashes.back()->getEntity();
        ASSERT_NE(nullptr, entity);
        for (std::size_t sub = 0; sub < 2; ++sub)
        {
            // The test asks that the name is one of the cached ones, not which one, so the way a
            // flash picks its clone stays free.
            const std::vector<std::string>& cached = TLUnitGunFlash::getCachedMaterials(sub);
            const std::string& name = entity->getSubEntity(sub)->getMaterialName();
            EXPECT_NE(cached.end(), std::find(cached.begin(), cached.end(), name)) << name;
        }
    }
    // The clones play the flash's frames, not the material's still picture.
    const Ogre::MaterialPtr clone =
        Ogre::MaterialManager::getSingleton().getByName(TLUnitGunFlash::getCachedMaterials(0).front());
    ASSERT_TRUE(clone);
    const Ogre::TextureUnitState* unit = clone->getTechnique(0)->getPass(0)->getTextureUnitState(0);
    ASSERT_EQ(9u, unit->getNumFrames());
    EXPECT_EQ("GunFlash2_1.tga", unit->getFrameTextureName(0));
    EXPECT_EQ("vspokaT0005.tga", unit->getFrameTextureName(8));
}

// With N materials at the start, two flashes bring the count to N + 4, one clone for each of two
// sub-meshes. It falls back to N when both are gone, and the next flash makes it N + 2.
TEST_F(TLUnitGunFlashTest, theLastFlashToGoTakesTheClonesWithItAndTheNextFlashClonesAnew)
{
    const std::size_t before = materialCount();
    std::unique_ptr<TLUnitGunFlash> first = made();
    std::unique_ptr<TLUnitGunFlash> second = made();
    // The names are copied because they are still needed for lookups after the cache has emptied.
    const std::vector<std::string> clones = TLUnitGunFlash::getCachedMaterials(0);
    ASSERT_EQ(2u, clones.size());
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    first.reset();
    for (const std::string& name : clones)
        EXPECT_TRUE(materials.getByName(name)) << name << " gone while a flash still draws with the clones";
    second.reset();
    EXPECT_EQ(before, materialCount());
    for (const std::string& name : clones)
        EXPECT_FALSE(materials.getByName(name)) << name << " outlived the last flash";
    EXPECT_TRUE(TLUnitGunFlash::getCachedMaterials(0).empty());
    EXPECT_TRUE(TLUnitGunFlash::getCachedMaterials(1).empty());

    const std::unique_ptr<TLUnitGunFlash> next = made();
    EXPECT_EQ(before + 2, materialCount());
    ASSERT_NE(nullptr, next->getEntity());
    const std::string drawnWith = next->getEntity()->getSubEntity(0)->getMaterialName();
    EXPECT_TRUE(materials.getByName(drawnWith)) << drawnWith;
}

// The camera is at the origin and looks down -Z, so the case's distance is the distance to the
// eye. The limits are not pinned exactly: in battle it lies between 1500 and 2500, in the main
// menu between 2500 and 10500.
TEST_F(TLUnitGunFlashTest, aFarFlashIsShownOnlyInTheMainMenusBattle)
{
    struct Case
    {
        const char* label;
        bool mainMenu;
        float distance;
        bool shown;
    };
    const Case cases[] = {
        {"battle, near", false, 1500.0f, true},      {"battle, far", false, 2500.0f, false},
        {"main menu, far", true, 2500.0f, true},     {"main menu, beyond", true, 10500.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        host.mainMenu = c.mainMenu;
        const std::unique_ptr<TLUnitGunFlash> flash = made(0.8f, true, Ogre::Vector3(0, 0, -c.distance));
        flash->flash(true);
        EXPECT_EQ(c.shown, flash->isShown());
        // A flash that is too far away is refused as a whole: its timer stays at -1 and no tracer
        // is emitted.
        EXPECT_EQ(c.shown ? TLUnitGunFlash::FLASH_TIME : -1.0f, flash->getTimeLeft());
        EXPECT_EQ(c.shown ? 1u : 0u, flash->getTracerCount());
    }
}

// A scale s other than 1 becomes (2s, s, s), so 0.8 gives (1.6, 0.8, 0.8). A scale of 1 is the
// exception and gives (1, 1, 1), not (2, 1, 1).
TEST_F(TLUnitGunFlashTest, theNodeIsStretchedAlongTheBarrelUnlessTheScaleIsOne)
{
    struct Case
    {
        float scale;
        Ogre::Vector3 expected;
    };
    for (const Case& c : {Case{1.0f, Ogre::Vector3(1, 1, 1)}, Case{0.8f, Ogre::Vector3(1.6f, 0.8f, 0.8f)},
                          Case{0.2f, Ogre::Vector3(0.4f, 0.2f, 0.2f)}})
    {
        SCOPED_TRACE(c.scale);
        const std::unique_ptr<TLUnitGunFlash> flash = made(c.scale);
        EXPECT_TRUE(flash->getNode()->getScale().positionEquals(c.expected, 1e-6f)) << flash->getNode()->getScale();
        EXPECT_FALSE(flash->isShown());
        EXPECT_EQ(nullptr, flash->getTracerSet());
    }
}

// Tracers age by calls of `flash`, on or off, and by the update in which the time runs out, not by
// the seconds passed to `update`.
TEST_F(TLUnitGunFlashTest, aFlashShowsForItsTimeAndEachCallOnEmitsOneTracer)
{
    const std::unique_ptr<TLUnitGunFlash> flash = made(0.8f, true);
    Ogre::BillboardSet* tracers = flash->getTracerSet();
    ASSERT_NE(nullptr, tracers);
    EXPECT_EQ(TLUnitGunFlash::TRACER_QUEUE, tracers->getRenderQueueGroup());
    EXPECT_EQ("BillboardTracer", tracers->getMaterialName());
    flash->flash(true);
    for (float dt : {0.15f, 0.1f})
    {
        // The steps add up to 0.25, when the flash still shows. The next 0.1 makes 0.35 and ends
        // it.
        flash->update(dt);
        EXPECT_TRUE(flash->isShown());
    }
    flash->update(0.1f);
    EXPECT_FALSE(flash->isShown());
    // The time ran out in an update, which moved the first tracer on once.
    ASSERT_EQ(1u, flash->getTracerCount());
    flash->flash(true);
    flash->flash(true);
    // A call with on emits even while the flash is already showing: one tracer from before plus
    // two makes three.
    EXPECT_EQ(3u, flash->getTracerCount());
    // The flash's own count and the set's billboards must agree, or a dropped tracer would still
    // be drawn.
    EXPECT_EQ(3u, tracers->getNumBillboards());
    const Ogre::Vector3 muzzle = flash->getNode()->_getDerivedPosition();
    const float before = tracers->getBillboard(0)->getPosition().distance(muzzle);
    flash->flash(false);
    EXPECT_EQ(3u, flash->getTracerCount());
    // Off hides the flash at once, without waiting for its time, yet the tracers in the air fly
    // on.
    EXPECT_FALSE(flash->isShown());
    EXPECT_GT(tracers->getBillboard(0)->getPosition().distance(muzzle), before + 39.0f);
    // The last tracer was emitted with 50 calls to live: it goes in the
    // 52nd call after, the two before it earlier.
    for (int i = 1; i < 51; ++i)
        flash->flash(false);
    // This is after 51 calls: the one before the loop and the 50 in it.
    EXPECT_EQ(1u, flash->getTracerCount());
    flash->flash(false);
    EXPECT_EQ(0u, flash->getTracerCount());
    EXPECT_EQ(0u, tracers->getNumBillboards());
    flash->flash(true);
    flash->flash(true);
    // Clearing drops the tracers at once, however many calls they had left.
    flash->clearTracers();
    EXPECT_EQ(0u, flash->getTracerCount());
    EXPECT_EQ(0u, tracers->getNumBillboards());
}

// The delay is counted down by `update` alone, with no call of `flash`: 0.2 is short of 0.25, and
// 0.3 is past it.
TEST_F(TLUnitGunFlashTest, aDelayedFlashFiresByItselfOnceItsDelayHasPassed)
{
    const std::unique_ptr<TLUnitGunFlash> flash = made();
    flash->setDelay(0.25f);
    flash->update(0.2f);
    EXPECT_FALSE(flash->isShown());
    flash->update(0.1f);
    EXPECT_TRUE(flash->isShown());
}

TEST_F(TLUnitGunFlashTest, aSubMeshWithoutItsMaterialIsLeftUndrawnAndToldOnce)
{
    // The manager returns the mesh that is already loaded, so the change below reaches the flashes
    // made after it.
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().load("GunFlash.mesh", "General");
    ASSERT_EQ(2u, mesh->getNumSubMeshes());
    // Kept for the last line of the test. Other tests count two new clones for a flash, which
    // needs both sub-meshes to have their material.
    const Ogre::MaterialPtr kept = mesh->getSubMesh(1)->getMaterial();
    mesh->getSubMesh(1)->setMaterial(Ogre::MaterialPtr());
    std::vector<std::unique_ptr<TLUnitGunFlash>> flashes;
    for (int i = 0; i < 4; ++i)
    {
        flashes.push_back(made());
        Ogre::Entity* entity = flashes.back()->getEntity();
        ASSERT_NE(nullptr, entity);
        EXPECT_TRUE(entity->getSubEntity(0)->isVisible());
        EXPECT_FALSE(entity->getSubEntity(1)->isVisible());
        flashes.back()->flash(true);
        EXPECT_TRUE(flashes.back()->isShown());
    }
    EXPECT_EQ(1, log.countContaining("GunFlash.mesh sub-mesh 1: the material"));
    mesh->getSubMesh(1)->setMaterial(kept);
}

TEST_F(TLUnitGunFlashTest, tracersWithoutTheirMaterialAreDrawnPlainAndToldOnce)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // The material is saved under a second name, since its own name has to be free for the lookup
    // to fail.
    materials.getByName("BillboardTracer")->clone("BillboardTracerKept");
    materials.remove("BillboardTracer", "General");
    for (int i = 0; i < 3; ++i)
    {
        // Each flash is gone before the next is made, so a single message shows that the warning
        // is remembered beyond the life of one flash.
        const std::unique_ptr<TLUnitGunFlash> flash = made(0.2f, true);
        ASSERT_NE(nullptr, flash->getTracerSet());
        flash->flash(true);
        EXPECT_EQ(1u, flash->getTracerCount());
    }
    EXPECT_EQ(1, log.countContaining("the tracers: the material 'BillboardTracer'"));
    // Cloning comes before removing here too, as the copy must exist while it is the source.
    materials.getByName("BillboardTracerKept")->clone("BillboardTracer");
    materials.remove("BillboardTracerKept", "General");
}

TEST_F(TLUnitGunFlashTest, aGunMakesAFlashAtEachMuzzleAndTakesThemAllWithIt)
{
    const std::size_t entities = objects("Entity");
    const std::size_t sets = objects("BillboardSet");
    // These counters run on across tests, so they are compared by difference. In this test the
    // local `made` hides the fixture's helper of that name.
    const std::uint64_t made = TLUnitGunFlash::mConstructorCalled;
    const std::uint64_t gone = TLUnitGunFlash::mDestructorCalled;
    std::vector<std::string> nodes;
    {
        TLUnitRef gun(new TLCannonUnit("FlashGun", makeObjectAttribute("flash_gun"), root()));
        auto& cannon = static_cast<TLCannonUnit&>(*gun);
        cannon.mEPortPositions = {Ogre::Vector3(6, 0, -0.5f), Ogre::Vector3(6, 0, 0.5f)};
        cannon.createGunFlashes();
        // The second call finds the flashes in place and adds none, so the constructor count rises
        // by two and not by four.
        cannon.createGunFlashes();
        ASSERT_EQ(2u, cannon.GunFlashes.size());
        for (const auto& [name, flash] : cannon.GunFlashes)
        {
            // Names are stored instead of pointers, because the nodes should be gone when they are
            // looked up.
            nodes.push_back(flash->getNode()->getName());
            EXPECT_EQ(cannon.getSceneNode(), flash->getNode()->getParent());
            EXPECT_TRUE(flash->getNode()->getScale().positionEquals(Ogre::Vector3(1.6f, 0.8f, 0.8f)));
        }
        EXPECT_EQ(made + 2, TLUnitGunFlash::mConstructorCalled);
        cannon.clearGunFlashes();
        EXPECT_TRUE(cannon.GunFlashes.empty());
        EXPECT_EQ(gone + 2, TLUnitGunFlash::mDestructorCalled);
        // Cleared flashes are made again when the gun fires next.
        cannon.createGunFlashes();
        // These two are not cleared by hand: the end of the scope drops the gun, which has to take
        // them along.
        EXPECT_EQ(2u, cannon.GunFlashes.size());
    }
    for (const std::string& node : nodes)
        EXPECT_FALSE(scene()->hasSceneNode(node)) << node;
    EXPECT_EQ(entities, objects("Entity"));
    EXPECT_EQ(sets, objects("BillboardSet"));
    // Four were made and four must be gone, two from each round.
    EXPECT_EQ(TLUnitGunFlash::mConstructorCalled - made, TLUnitGunFlash::mDestructorCalled - gone);
    EXPECT_EQ(0, log.countContaining("Cannot remove child"));
}

TEST_F(TLUnitGunFlashTest, aGunWithoutMuzzlesSaysSoOnceAndAGunWithBarrelsLeavesThemTheirOwn)
{
    TLUnitRef gun(new TLCannonUnit("PortlessGun", makeObjectAttribute("portless_gun"), root()));
    auto& cannon = static_cast<TLCannonUnit&>(*gun);
    cannon.createGunFlashes();
    cannon.createGunFlashes();
    EXPECT_TRUE(cannon.GunFlashes.empty());
    EXPECT_EQ(1, log.countContaining("Cannot find eport for cannon 'portless_gun'!"));
    TLUnitRef turret(new TLCannonUnit("BarrelledTurret", makeObjectAttribute("barrelled"), root()));
    TLUnitRef barrel(new TLCannonUnit("Barrel", makeObjectAttribute("barrel"), turret->getSceneNode()));
    auto& mount = static_cast<TLCannonUnit&>(*turret);
    // The turret has a muzzle, so the empty result below comes from its barrels and not from a
    // missing port.
    mount.mEPortPositions = {Ogre::Vector3(6, 0, 0)};
    mount.mBarrels = {static_cast<TLCannonUnit*>(barrel.get())};
    mount.createGunFlashes();
    EXPECT_TRUE(mount.GunFlashes.empty());
    // Locals are destroyed in reverse order, so `barrel` goes before `turret`, which must not list
    // it by then.
    mount.mBarrels.clear();
}
