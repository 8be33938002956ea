/*
 * Checks the area manager from registration to teardown: lookups and their error texts, ownership
 * after a failed creation, prefix search, node bookkeeping, minimap redraws and restoring saved
 * areas. Each test gets a fresh manager with the standard factories from the inherited scene.
 * Refusals are compared as pairs of number and text through thrown, and leftovers are found by
 * counting scene nodes whose names start with a known prefix.
 */
#include "AreaTestScene.h"
#include "RecordingAppearance.h"

#include "OgreExt/Exception.h"
#include "TLCircularArea.h"
#include "TLRectangularArea.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The number and the text of the engine exception the call throws; -1 and
// an empty text when it throws none.
std::pair<int, std::string> thrown(const std::function<void()>& call)
{
    // Only the engine's own exception is turned into a pair; any other type passes through and
    // fails the test.
    try
    {
        call();
    }
    catch (const OgreExt::Exception& error)
    {
        return {error.getNumber(), error.getDescription()};
    }
    return {-1, ""};
}

// Keeps the order of the areas, so a comparison checks the sorting as well as the content.
std::vector<std::string> names(const std::vector<TLArea*>& areas)
{
    std::vector<std::string> out;
    for (const TLArea* area : areas)
        out.push_back(area->getName());
    return out;
}
}

class TLAreaManagerTest : public ::testing::Test, public AreaTestScene
{
};

TEST_F(TLAreaManagerTest, refusesTakenTypesAndUnknownOnesWithTheirTexts)
{
    TLAreaFactory* first = manager->getAreaFactory("Rectangular");
    // On the stack, because a refused factory is not taken over by the manager and stays with the
    // caller.
    TLRectangularAreaFactory second;
    EXPECT_EQ(std::make_pair(6, std::string("Area factory for type 'Rectangular' already registered in area "
                                            "manager.")),
              thrown([&] { manager->registerAreaFactory(&second); }));
    // The refusal leaves the earlier registration in place.
    EXPECT_EQ(first, manager->getAreaFactory("Rectangular"));
    TLSolidAppearanceFactory solid;
    EXPECT_EQ(std::make_pair(6, std::string("Area appearance factory 'Solid' already registered in area manager.")),
              thrown([&] { manager->registerAppearanceFactory(&solid); }));

    struct Case
    {
        const char* type;
        const char* appearance;
        const char* text;
    };
    // Unknown types answer with number 7, taken ones above with 6. The middle row has both names
    // wrong and so shows which lookup speaks first.
    const Case cases[] = {
        {"Blob", "Solid", "There is no such area type - 'Blob'"},
        // The appearance is looked up first: its text, whatever the area type.
        {"Blob", "Blob", "There is no such area appearance type - 'Blob'"},
        {"Circular", "Blob", "There is no such area appearance type - 'Blob'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + "/" + c.appearance);
        EXPECT_EQ(std::make_pair(7, std::string(c.text)),
                  thrown([&] { manager->createArea("A", c.type, c.appearance); }));
        // A refused creation leaves no entry behind under the name.
        EXPECT_EQ(nullptr, manager->getArea("A"));
    }
}

TEST_F(TLAreaManagerTest, givesBackTheAppearanceOfAFailedAreaExactlyOnce)
{
    struct Case
    {
        const char* label;
        const char* type;
        int primitive;
        int number;
    };
    // An unknown area type, and a shape whose primitives the appearance
    // refuses while the area is being built.
    const Case cases[] = {
        {"Counted1", "Blob", TLAreaAppearance::PT_POINTS, 7},
        {"Counted2", "Circular", TLAreaAppearance::PT_LINES, 9},
        {"Counted3", "Rectangular", TLAreaAppearance::PT_LINES, 9},
        {"Counted4", "Circular", 5, 9},
    };
    // The recorder accepts points only, so a shape told to send lines ends in number 9, as does 5,
    // which is no primitive type. Blob fails earlier, with the number for an unknown type.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The factory keeps pointers to these counters and stays registered after the row ends, so
        // a label must not be used again in a later row. Registration would refuse a repeated
        // label anyway.
        int created = 0;
        int destroyed = 0;
        // Allocated with new, as the manager takes over a factory it accepts.
        manager->registerAppearanceFactory(new RecordingAppearanceFactory(c.label, c.primitive, &created, &destroyed));
        EXPECT_EQ(c.number, thrown([&] { manager->createArea("A", c.type, c.label); }).first);
        // One even for the unknown area type: the appearance is made before that lookup fails, so
        // there is something to give back.
        EXPECT_EQ(1, created);
        EXPECT_EQ(1, destroyed);
        EXPECT_EQ(nullptr, manager->getArea("A"));
        // An area that failed halfway must not leave its node in the scene either.
        EXPECT_EQ(0u, nodesNamed("TLArea_"));
    }
}

TEST_F(TLAreaManagerTest, aTakenNameLeavesTheFirstAreaAsItWas)
{
    TLArea* first = manager->createArea("Zone", "Circular", "Solid");
    // Sizes other than the defaults, so an area rebuilt or replaced by the refused call would show
    // below.
    first->setDimensions(300.0f, 12.0f);
    // Type and appearance both differ from the first area's, which exposes any part that was
    // overwritten.
    EXPECT_EQ(std::make_pair(6, std::string("Area with name Zone already exists.")),
              thrown([&] { manager->createArea("Zone", "Rectangular", "Outlined"); }));
    ASSERT_EQ(first, manager->getArea("Zone"));
    EXPECT_EQ("Circular", first->getType());
    EXPECT_EQ("Solid", first->getAppearance()->getType());
    float d1 = 0.0f;
    float d2 = 0.0f;
    first->getDimensions(d1, d2);
    EXPECT_EQ(300.0f, d1);
    EXPECT_EQ(12.0f, d2);
    // The second attempt adds no node, not even one without an area.
    EXPECT_EQ(1u, nodesNamed("TLArea_"));
}

TEST_F(TLAreaManagerTest, findsByPrefixInNameOrderAndAppends)
{
    // Created out of order, so the sorted results cannot come from the order of creation.
    for (const char* name : {"Attack1", "attack2", "Defend1", "Attack"})
        manager->createArea(name, "Rectangular", "Invisible");
    std::vector<TLArea*> found;
    manager->findAreasByPrefix("Attack", found);
    // The match respects case, which leaves attack2 out, and a name equal to the prefix counts as
    // a match.
    EXPECT_EQ((std::vector<std::string>{"Attack", "Attack1"}), names(found));
    // The same vector goes in again without clearing: the two earlier finds stay in front and
    // Defend1 follows.
    manager->findAreasByPrefix("Defend", found);
    EXPECT_EQ((std::vector<std::string>{"Attack", "Attack1", "Defend1"}), names(found));
    std::vector<TLArea*> all;
    // An empty prefix matches every name.
    manager->findAreasByPrefix("", all);
    // Byte-wise: capitals before small letters.
    EXPECT_EQ((std::vector<std::string>{"Attack", "Attack1", "Defend1", "attack2"}), names(all));
}

TEST_F(TLAreaManagerTest, destroyingFreesNamesAndNodes)
{
    manager->createArea("A", "Rectangular", "Solid");
    manager->createArea("B", "Circular", "Outlined");
    // An unknown name is ignored: no exception, and both areas keep their nodes.
    manager->destroyArea("nothing");
    EXPECT_EQ(2u, nodesNamed("TLArea_"));
    manager->destroyArea("A");
    EXPECT_EQ(nullptr, manager->getArea("A"));
    EXPECT_EQ(1u, nodesNamed("TLArea_"));
    manager->destroyAllAreas();
    EXPECT_EQ(0u, nodesNamed("TLArea_"));
    // Both names are used again with another shape and appearance, so nothing of the destroyed
    // areas may still hold them.
    EXPECT_NE(nullptr, manager->createArea("A", "Circular", "Solid"));
    EXPECT_NE(nullptr, manager->createArea("B", "Rectangular", "Invisible"));
}

TEST_F(TLAreaManagerTest, theEndLogsEveryFactoryInTypeOrderAndLeavesNoNode)
{
    manager->createArea("A", "Rectangular", "Solid");
    EXPECT_EQ(1u, nodesNamed("TLAreaManager"));
    EXPECT_EQ(manager.get(), theTLAreaManager);
    // Ends the manager early, while the log is still there to read. The fixture's destructor then
    // resets an empty pointer, which does nothing.
    manager.reset();
    EXPECT_EQ(nullptr, theTLAreaManager);
    // The area factories go first, then the appearance factories, each group in alphabetical
    // order.
    EXPECT_EQ((std::vector<std::string>{
                  "TLAreaManager::~TLAreaManager: Removing area factory Circular.",
                  "TLAreaManager::~TLAreaManager: Removing area factory Rectangular.",
                  "TLAreaManager::~TLAreaManager: Removing area appearance factory Invisible.",
                  "TLAreaManager::~TLAreaManager: Removing area appearance factory Outlined.",
                  "TLAreaManager::~TLAreaManager: Removing area appearance factory Solid.",
              }),
              log.containing("TLAreaManager::~TLAreaManager"));
    // With the manager gone only the scene root's children are counted, and its own root node must
    // have left them.
    EXPECT_EQ(0u, nodesNamed("TLAreaManager"));
    EXPECT_EQ(0u, nodesNamed("TLArea_"));
}

TEST_F(TLAreaManagerTest, showingTheOutlineRedrawsTheMinimapOnlyOnAChange)
{
    int redraws = 0;
    // Set before the area is made, so the count of 1 below also shows that creating a hidden
    // outline asks for no redraw.
    manager->setMinimapInvalidator([&] { ++redraws; });
    TLArea* area = manager->createArea("A", "Circular", "Solid");
    EXPECT_FALSE(area->isMinimapVisible());
    area->setMinimapVisible(true);
    // Repeats the current state, which is no change: the count stays at 1.
    area->setMinimapVisible(true);
    EXPECT_EQ(1, redraws);
    area->setMinimapVisible(false);
    EXPECT_EQ(2, redraws);
}

TEST_F(TLAreaManagerTest, placesAreasAtSeaLevelUnderTheirParent)
{
    TLArea* area = manager->createArea("A", "Circular", "Solid");
    area->setPosition(Ogre::Vector3(100.0f, 250.0f, -40.0f));
    // x and z are kept and the height of 250 is dropped.
    EXPECT_EQ(Ogre::Vector3(100.0f, 0.0f, -40.0f), area->getSceneNode()->getPosition());
    EXPECT_EQ("TLArea_A", area->getSceneNode()->getName());
    Ogre::SceneNode* carrier = scene->getRootSceneNode()->createChildSceneNode("carrier", Ogre::Vector3(1000, 0, 0));
    // Attaching clears the local offset: the area gives up (100, 0, −40) and sits exactly on its
    // carrier.
    area->attachToNode(carrier);
    EXPECT_EQ(carrier, area->getSceneNode()->getParentSceneNode());
    EXPECT_EQ(Ogre::Vector3::ZERO, area->getSceneNode()->getPosition());
    // The outline hangs on the area's node and so moves along with it.
    EXPECT_EQ(area->getSceneNode(), area->getMinimapOutline()->getParentSceneNode());
    // The node was moved, not copied: the manager's root has no child left.
    EXPECT_EQ(0u, manager->getRootNode()->numChildren());
    // Inside is asked in the world: the carrier carries the circle along.
    EXPECT_TRUE(area->isInside(1040.0f, 0.0f));
    // The centre is now at x = 1000, so 1040 is 40 away and inside, while 40 is 960 away, although
    // it lies near the origin.
    EXPECT_FALSE(area->isInside(40.0f, 0.0f));
}

namespace
{
// A saved circle lacking the attribute named by `left` (none for "").
void savedArea(const ObjectAttributeRef& section, const std::string& name, const std::string& left)
{
    ObjectAttributeRef area = makeObjectAttribute(name);
    // Just the named attribute is left out and the rest is written, so each incomplete area has a
    // single reason for its warning.
    if (left != "Type")
        writeChildValue<StringAttribute>(area, "Type", "Circular");
    writeChildValue<StringAttribute>(area, "Appearance", "Solid");
    ObjectAttributeRef dimensions = makeObjectAttribute("Dimensions");
    // A circle of radius 600 with eight segments, both unlike the defaults a failed restore would
    // leave.
    writeChildValue<FloatAttribute>(dimensions, "D1", 600.0);
    if (left != "D2")
        writeChildValue<FloatAttribute>(dimensions, "D2", 8.0);
    area->addChild(dimensions);
    area->addChild(writeVector3("Position", Ogre::Vector3(100.0f, 55.0f, -300.0f)));
    if (left != "Colour")
    {
        ObjectAttributeRef colour = makeObjectAttribute("Colour");
        for (const auto& [key, value] : {std::pair<const char*, double>{"R", 1.0}, {"G", 0.0}, {"B", 1.0}, {"A", 0.6}})
            writeChildValue<FloatAttribute>(colour, key, value);
        area->addChild(colour);
    }
    section->addChild(area);
}
}

TEST_F(TLAreaManagerTest, restoresCompleteAreasAndNamesWhatTheOthersMiss)
{
    const ObjectAttributeRef section = makeObjectAttribute("Areas");
    // The incomplete areas come first, so the whole ones are restored only if a missing attribute
    // skips its own area and not the rest.
    savedArea(section, "NoColour", "Colour");
    savedArea(section, "NoD2", "D2");
    savedArea(section, "NoType", "Type");
    savedArea(section, "Whole1", "");
    savedArea(section, "Whole2", "");
    manager->restoreFromObject(section);

    EXPECT_EQ((std::vector<std::string>{
                  "WARNING: In function RestoreArea::operator`()': Missed 'Colour' attribute for area 'NoColour'.",
                  "WARNING: In function RestoreArea::operator`()': Missed 'D2' attribute for 'NoD2' area dimensions.",
                  "WARNING: In function RestoreArea::operator`()': Missed 'Type' attribute for area 'NoType'.",
              }),
              log.warnings());
    // An incomplete area leaves no entry under its name, not even one with default values.
    std::vector<TLArea*> all;
    manager->findAreasByPrefix("", all);
    EXPECT_EQ((std::vector<std::string>{"Whole1", "Whole2"}), names(all));
    // The search returns names in order, so this is Whole1.
    const TLArea* whole = all.front();
    // The saved height of 55 is dropped, as in setPosition.
    EXPECT_EQ(Ogre::Vector3(100.0f, 0.0f, -300.0f), whole->getSceneNode()->getPosition());
    EXPECT_EQ(Ogre::ColourValue(1.0f, 0.0f, 1.0f, 0.6f), whole->getAppearance()->getColour());
    float d1 = 0.0f;
    float d2 = 0.0f;
    whole->getDimensions(d1, d2);
    EXPECT_EQ(600.0f, d1);
    EXPECT_EQ(8.0f, d2);
    // The geometry was built after the colour: every vertex carries it.
    const auto* solid = dynamic_cast<const TLSolidAreaAppearance*>(whole->getAppearance());
    // Stops the test before a null pointer would be used below.
    ASSERT_NE(nullptr, solid);
    // Eight segments of three vertices: the restored D2 reached the geometry, not just the stored
    // dimensions.
    ASSERT_EQ(24u, solid->getVertices().size());
    for (const TLAreaColourVertex& vertex : solid->getVertices())
        EXPECT_EQ(whole->getAppearance()->getPackedColour(), vertex.colour);
}
