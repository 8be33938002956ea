/*
 * Draws sample cruisers in a real window and checks the pixels that come out. One test moves a
 * cruiser along the line of sight and expects the near model, the far model or nothing. The other
 * draws two cruisers twice, with their small parts merged into a batch and then as separate
 * entities, and compares the two frames. Both tests skip themselves where no window can be opened,
 * and in both the unit manager lives in an inner scope, so its units are gone before the scene and
 * window are.
 */
#include "TLUnitManager.h"
#include "UnitMeshBatch.h"
#include "UnitWindowScene.h"
#include "ValueReaders.h"

#include <OgreEntity.h>
#include <OgreRenderWindow.h>
#include <OgreViewport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// The colours the pixel checks look for. HULL and HULL_FAR differ clearly, so a pixel shows which
// of the two models was drawn.
const Ogre::ColourValue HULL(0.45f, 0.47f, 0.5f);
const Ogre::ColourValue HULL_FAR(0.6f, 0.2f, 0.7f);
const Ogre::ColourValue BOAT(0.95f, 0.95f, 0.9f);
const Ogre::ColourValue RAIL(0.8f, 0.15f, 0.1f);
const Ogre::ColourValue SEA(0.1f, 0.3f, 0.45f);

GuiTestWindow::Options windowOptions()
{
    GuiTestWindow::Options options;
    options.pluginFolder = QM_OGRE_PLUGIN_FOLDER;
    options.width = 1024;
    options.height = 768;
    // The picture a run asks for is written as PNG.
    options.plugins = {"Codec_STBI"};
    return options;
}

// Reads the frame row by row from the top, so pixel (x, y) lands at index y * width + x. Two
// frames of one window can therefore be compared index by index.
std::vector<Ogre::ColourValue> frameOf(const GuiTestWindow& window)
{
    std::vector<Ogre::ColourValue> pixels;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x)
            pixels.push_back(window.pixel(x, y));
    return pixels;
}

// The largest difference of any channel of any pixel, in steps of 1/255.
int largestDifference(const std::vector<Ogre::ColourValue>& a, const std::vector<Ogre::ColourValue>& b)
{
    float largest = 0.0f;
    // Alpha is left out, and the comparison ends with the shorter frame. A channel of 0.500
    // against 0.508 differs by 0.008, which is 2.04 steps and is returned as 2.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::max({largest, std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)});
    return int(std::lround(largest * 255.0f));
}

// Every "DPort" of the unit's template drawn as an entity of its own,
// placed as the batch places it.
void attachPortsAsEntities(TLUnit& unit)
{
    const ObjectAttributeRef components = getChildObject(unit.TemplateNode, "Components", false);
    for (auto child = components->childrenBegin(); child != components->childrenEnd(); ++child)
    {
        const ObjectAttributeRef port(child->second);
        const AttributeRef kind = port->getChild("ConcreteType");
        // Components of other kinds, or without a kind, are left as the unit drew them.
        if (!kind || kind->toString() != "DPort")
            continue;
        const ObjectAttributeRef transform = getChildObject(port, "Transform", false);
        // Only the translation is applied, and a part without one sits at the unit's origin. The
        // node is a child of the unit's node, so the part follows the cruiser's position.
        Ogre::SceneNode* node = unit.mUnitNode->createChildSceneNode(
            readVector3(getChildObject(transform, "Translate", false), Ogre::Vector3::ZERO));
        node->attachObject(unit.mUnitNode->getCreator()->createEntity(port->getChild("PortType")->toString() +
                                                                      ".mesh"));
    }
}
}

TEST(TLUnitRender, sampleCruiserShowsTheModelOfItsDistance)
{
    GuiTestWindow::Options options;
    options.pluginFolder = QM_OGRE_PLUGIN_FOLDER;
    GuiTestWindow window(options);
    if (!window.available())
        GTEST_SKIP() << "no display";
    UnitWindowScene scene(window);
    // Checked first, so that absent materials are reported by name and not as a puzzling wrong
    // colour further down.
    for (const char* material : {"UnitSamples/Hull", "UnitSamples/HullFar"})
        ASSERT_TRUE(Ogre::MaterialManager::getSingleton().resourceExists(material)) << material;
    // Looking along -x: the cruiser's length lies across the picture.
    scene.look(Ogre::Vector3::ZERO, Ogre::Vector3(-1, 0, 0));
    {
        TLUnitManager manager(makeObjectAttribute("UnitManager"), window.sceneManager(),
                              window.sceneManager()->getRootSceneNode());
        TLUnitRef cruiser =
            manager.instantiate(window.sceneManager()->getRootSceneNode(), "SampleCruiser", "Pictured", false);
        ASSERT_TRUE(cruiser);
        ASSERT_NE(nullptr, cruiser->mLOD4Node);
        // The unit keeps the square of its switching distance, so the root is needed to place it
        // 50 units beyond.
        const float farDistance = std::sqrt(cruiser->Lod4DistanceSq);
        struct Case
        {
            const char* what;
            float distance;
            bool visible;
            bool far;
        };
        for (const Case& c : {Case{"close", 300.0f, true, false},
                              Case{"beyond its far distance", farDistance + 50.0f, true, true},
                              Case{"hidden", 300.0f, false, false}})
        {
            SCOPED_TRACE(c.what);
            // The camera is at the origin and looks along -x, so this puts the cruiser straight
            // ahead at the wanted distance. Position and visibility have to be set before
            // graphUpdate, and the frame rendered after it, for the pixels to show this case.
            cruiser->setPosition(Ogre::Vector3(-c.distance, 0, 0));
            cruiser->setVisible(c.visible);
            cruiser->graphUpdate();
            window.render();
            const auto [x, y] = scene.project(Ogre::Vector3(-c.distance, 1, 0));
            // Two opposite corners of a box around the hull. Looking along -x, +z lies to the
            // left, so z = 60 gives the left edge and z = -60 the right one.
            const auto [left, top] = scene.project(Ogre::Vector3(-c.distance, 6, 60));
            const auto [right, bottom] = scene.project(Ogre::Vector3(-c.distance, -4, -60));
            const int hullPixels = window.pixelsOf(HULL, left - 2, top - 2, right + 2, bottom + 2);
            const int farPixels = window.pixelsOf(HULL_FAR, left - 2, top - 2, right + 2, bottom + 2);
            // A hidden cruiser leaves the black background in view.
            const Ogre::ColourValue expected = !c.visible ? Ogre::ColourValue::Black : c.far ? HULL_FAR : HULL;
            EXPECT_TRUE(window.pixelIs(x, y, expected)) << window.pixel(x, y);
            // The single pixel above cannot show whether both models are drawn at once. Counting
            // both colours over the whole rectangle does: exactly one may appear, or neither when
            // hidden.
            EXPECT_EQ(c.visible && !c.far, hullPixels > 0) << hullPixels;
            EXPECT_EQ(c.visible && c.far, farPixels > 0) << farPixels;
        }
    }
}

TEST(TLUnitRender, twoCruisersShowTheirMergedRailsAndBoatsAsSeparateEntitiesWouldShowThem)
{
    GuiTestWindow window(windowOptions());
    if (!window.available())
        GTEST_SKIP() << "no display";
    UnitWindowScene scene(window);
    // A background unlike hull, rail and boat lets a probe tell "nothing drawn here" from "wrong
    // part drawn here".
    window.camera()->getViewport()->setBackgroundColour(SEA);
    const Ogre::Vector3 places[] = {{-300, 0, -65}, {-300, 0, 65}};
    // From above the near side: the rails stand along the deck's edges.
    scene.look(Ogre::Vector3(0, 80, 0), Ogre::Vector3(-300, 0, 0));
    // Draws the whole scene once and returns its pixels. The manager is local, so the cruisers of
    // the first call are gone before the second call draws its own.
    const auto draw = [&](bool batched) {
        // Set before the cruisers are made, so that they are built in the wanted way.
        scene.setOption("UnitDPortsEnabled", batched);
        TLUnitManager manager(makeObjectAttribute("UnitManager"), window.sceneManager(),
                              window.sceneManager()->getRootSceneNode());
        for (int i = 0; i < 2; ++i)
        {
            const TLUnitRef cruiser = manager.instantiate(window.sceneManager()->getRootSceneNode(), "SampleCruiser",
                                                          "Cruiser" + std::to_string(i), true);
            // ASSERT_TRUE would return without a value, which a lambda returning pixels cannot do,
            // so a failure is noted and the cruiser skipped.
            EXPECT_TRUE(cruiser);
            if (!cruiser)
                continue;
            cruiser->setPosition(places[i]);
            cruiser->graphUpdate();
            // Makes sure the option took effect; otherwise both calls might draw the same way and
            // the comparison would prove nothing.
            EXPECT_EQ(batched, cruiser->getMeshBatch() != nullptr);
            if (!batched)
                attachPortsAsEntities(*cruiser);
        }
        window.render();
        // Only the batched run writes a picture, and only when the environment variable names a
        // file for it.
        if (const char* wanted = batched ? std::getenv("QM_UNIT_BATCH_PICTURE") : nullptr)
            window.engine.window->writeContentsToFile(wanted);
        return frameOf(window);
    };
    // The probes below read the window itself, so they must run before the second draw replaces
    // this frame.
    const std::vector<Ogre::ColourValue> merged = draw(true);
    for (const Ogre::Vector3& place : places)
    {
        // The near rails' and boat's sides, which face the camera.
        struct Probe
        {
            const char* what;
            Ogre::Vector3 offset;
            Ogre::ColourValue colour;
        };
        // The camera is at x = 0 and the cruisers at x = -300, so a positive x offset is the side
        // that faces it. The fore rail of the first cruiser is probed at (-292.2, 7, -40).
        for (const Probe& probe : {Probe{"fore rail", {7.8f, 7, 25}, RAIL}, Probe{"aft rail", {7.8f, 7, -38}, RAIL},
                                   Probe{"boat", {7.5f, 7, -8}, BOAT}})
        {
            SCOPED_TRACE(probe.what);
            const auto [x, y] = scene.project(place + probe.offset);
            const Ogre::ColourValue seen = window.pixel(x, y);
            EXPECT_FALSE(GuiTestWindow::near(seen, SEA)) << seen;
            EXPECT_TRUE(GuiTestWindow::near(seen, probe.colour)) << seen;
        }
    }
    const std::vector<Ogre::ColourValue> separate = draw(false);
    // Two steps of 255 leave room for rounding in the merged vertices. The probes above are still
    // needed, because two frames that both lacked the parts would agree as well.
    EXPECT_LE(largestDifference(merged, separate), 2);
}
