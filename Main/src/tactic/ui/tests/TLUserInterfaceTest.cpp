/*
 * Exercises the registry of battle-screen elements: lookup, replacement by name, update order,
 * logging, handing out the configuration and the global pointers. Each test builds its own
 * registry as a local, fills it through addElement, mostly with recording elements that report
 * into variables of the test, and then checks those variables. The fixture's engine and resources
 * stand for the whole test, so a registry always ends before them.
 */
#include "TLUserInterface.h"

#include "HeadlessEngine.h"
#include "Log.h"
#include "MapResources.h"
#include "TLUIActionPanel.h"
#include "UITestElements.h"

#include "OgreExt/Exception.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Receives log lines from construction until destruction, when the sink is set to null rather than
// to whatever was installed before. It must therefore stay alive while lines are being collected.
class CountingLogSink : public LogSink
{
public:
    CountingLogSink() { setLogSink(this); }
    ~CountingLogSink() override { setLogSink(nullptr); }
    void write(const std::string& line, int level) override
    {
        // Lower levels are dropped, so lines.back() is the latest message of level 2 or above and
        // not a routine notice.
        if (level >= 2)
            lines.push_back(line);
    }
    std::vector<std::string> lines;
};

// Every name the battle screen registers, in the order the level adds them.
const char* const SYSTEM_NAMES[] = {"UnitBar0",   "UnitBar1",    "UnitBar2",         "UnitBar3",
                                    "UnitBar4",   "UnitBar5",    "UnitBar6",         "UnitBar7",
                                    "UnitBar-1",  "RangeButton", "DirectionsButton", "Minimap",
                                    "ActionPanel"};

// The returned reference owns the new element. Passed straight to addElement, it leaves the
// registry as the only holder, which is what lets a test see the moment of deletion. A null
// pointer switches that kind of recording off.
TLUIElementRef recording(const std::string& name, std::vector<std::string>* visits = nullptr,
                         bool* deleted = nullptr, std::vector<AttributeRef>* configs = nullptr)
{
    return TLUIElementRef(new RecordingElement(name, visits, deleted, configs));
}

class TLUserInterfaceTest : public ::testing::Test
{
protected:
    HeadlessEngine engine;
    MapResources resources;
};
}

TEST_F(TLUserInterfaceTest, lookupsFindOnlyRegisteredNamesAndNeverAddOne)
{
    TLUserInterface registry;
    registry.addElement(recording("Minimap"));
    struct Case
    {
        const char* name;
        bool found;
    };
    // "minimap" differs from the registered name only in case, so a lookup that ignored case would
    // fail here.
    const Case cases[] = {{"Minimap", true}, {"Nothing", false}, {"minimap", false}, {"", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found, static_cast<bool>(registry.getElement(c.name)));
        // Counted after each lookup, because a lookup that inserted a missing name would raise the
        // count to 2.
        EXPECT_EQ(1u, registry.getElementCount());
    }
}

TEST_F(TLUserInterfaceTest, aSecondElementOfTheSameNameReleasesTheFirst)
{
    TLUserInterface registry;
    bool firstDeleted = false;
    bool secondDeleted = false;
    // No reference stays in the test, so replacing the element has to delete it at once.
    registry.addElement(recording("UnitBar0", nullptr, &firstDeleted));
    TLUIElementRef second = recording("UnitBar0", nullptr, &secondDeleted);
    registry.addElement(second);
    EXPECT_TRUE(firstDeleted);
    // Compared by address: both elements carry the same name, so the name could not tell them
    // apart.
    EXPECT_EQ(second.get(), registry.getElement("UnitBar0").get());
    EXPECT_EQ(1u, registry.getElementCount());
    // The same object again changes nothing.
    registry.addElement(second);
    EXPECT_FALSE(secondDeleted);
    EXPECT_EQ(second.get(), registry.getElement("UnitBar0").get());
}

TEST_F(TLUserInterfaceTest, anElementHeldElsewhereOutlivesItsReplacement)
{
    TLUserInterface registry;
    bool firstDeleted = false;
    TLUIElementRef first = recording("UnitBar0", nullptr, &firstDeleted);
    registry.addElement(first);
    registry.addElement(recording("UnitBar0"));
    EXPECT_FALSE(firstDeleted);
    // Drops the last reference. Deletion at this point shows that the registry let go of its own
    // when the second element came in.
    first = TLUIElementRef();
    EXPECT_TRUE(firstDeleted);
}

TEST_F(TLUserInterfaceTest, updateVisitsTheElementsInByteWiseNameOrder)
{
    TLUserInterface registry;
    std::vector<std::string> visits;
    // Added in the level's order, which differs from the expected one, so a registry that kept
    // insertion order would fail.
    for (const char* name : SYSTEM_NAMES)
        registry.addElement(recording(name, &visits));
    registry.update();
    // "UnitBar-1" precedes "UnitBar0" because '-' is 0x2D and '0' is 0x30. The capitals A, D, M,
    // R, U settle the rest.
    const std::vector<std::string> expected = {"ActionPanel", "DirectionsButton", "Minimap",  "RangeButton",
                                               "UnitBar-1",   "UnitBar0",         "UnitBar1", "UnitBar2",
                                               "UnitBar3",    "UnitBar4",         "UnitBar5", "UnitBar6",
                                               "UnitBar7"};
    EXPECT_EQ(expected, visits);
}

TEST_F(TLUserInterfaceTest, addingAnElementLogsItsName)
{
    TLUserInterface registry;
    // The log may already hold lines, so the new ones are found by their offset from this size.
    const std::size_t before = engine.lines.size();
    registry.addElement(recording("RangeButton"));
    registry.addElement(recording("RangeButton"));
    // Fatal on a mismatch, since the checks below index the two new lines. The second call
    // replaces an element and is still expected to log.
    ASSERT_EQ(before + 2, engine.lines.size());
    EXPECT_EQ("Element RangeButton added to TL GUI.", engine.lines[before].first);
    EXPECT_EQ("Element RangeButton added to TL GUI.", engine.lines[before + 1].first);
}

TEST_F(TLUserInterfaceTest, initHandsEveryElementTheConfigurationRoot)
{
    // The elements are to receive the object "UI" inside the root tag, as the name check below
    // shows.
    resources.files["ui.xml"] = R"(<?xml version="1.0" ?><root><object name="UI" /></root>)";
    TLUserInterface registry;
    std::vector<AttributeRef> configs;
    for (const char* name : {"Minimap", "ActionPanel", "UnitBar3"})
        registry.addElement(recording(name, nullptr, nullptr, &configs));
    registry.init();
    ASSERT_EQ(3u, configs.size());
    ASSERT_TRUE(configs[0]);
    EXPECT_EQ("UI", configs[0]->getName());
    // Same address, not merely equal content: the three elements share one node.
    EXPECT_EQ(configs[0].get(), configs[1].get());
    EXPECT_EQ(configs[0].get(), configs[2].get());
}

TEST_F(TLUserInterfaceTest, initWithoutTheConfigurationThrowsCodeEight)
{
    struct Case
    {
        const char* label;
        const char* file;
    };
    // A null file leaves the resource out altogether; the other case supplies a resource whose
    // text does not parse as a tree.
    const Case cases[] = {{"no file", nullptr}, {"not a tree", "this is no tree"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The fixture's resources are shared by both cases, so each starts from an empty set.
        resources.files.clear();
        if (c.file != nullptr)
            resources.files["ui.xml"] = c.file;
        TLUserInterface registry;
        std::vector<AttributeRef> configs;
        registry.addElement(recording("Minimap", nullptr, nullptr, &configs));
        try
        {
            registry.init();
            // Reached only when init returns normally. The failure is not fatal, so the next case
            // still runs.
            ADD_FAILURE() << "no exception";
        }
        catch (const OgreExt::Exception& error)
        {
            EXPECT_EQ(8, error.getNumber());
            EXPECT_EQ("Cannot find UI config", error.getDescription());
            EXPECT_EQ("TLUserInterface::init", error.getSource());
        }
        // The exception has to come before the first element is initialised; no element may be
        // left half configured.
        EXPECT_TRUE(configs.empty());
    }
}

TEST_F(TLUserInterfaceTest, theGlobalPointerLivesWithTheRegistry)
{
    // Also fails if a registry from an earlier test in the same process is still alive.
    EXPECT_EQ(nullptr, theTLUserInterface);
    EXPECT_EQ(nullptr, TLUnitInterfaceView::get());
    {
        TLUserInterface registry;
        EXPECT_EQ(&registry, theTLUserInterface);
        EXPECT_EQ(&registry, TLUnitInterfaceView::get());
    }
    EXPECT_EQ(nullptr, theTLUserInterface);
    EXPECT_EQ(nullptr, TLUnitInterfaceView::get());
}

TEST_F(TLUserInterfaceTest, deletingTheRegistryReleasesItsElements)
{
    // Both flags are declared ahead of the references, because an element's destructor writes
    // through its pointer: `held` lets go at the end of the test, while `kept` still exists.
    bool deleted = false;
    bool kept = false;
    TLUIElementRef held = recording("Minimap", nullptr, &kept);
    {
        TLUserInterface registry;
        registry.addElement(recording("UnitBar0", nullptr, &deleted));
        registry.addElement(held);
    }
    EXPECT_TRUE(deleted);
    // The registry gave up only its own share; `held` still keeps this element alive.
    EXPECT_FALSE(kept);
}

TEST_F(TLUserInterfaceTest, anElementOfAnotherClassUnderAKnownNameCountsAsMissing)
{
    CountingLogSink log;
    TLUserInterface registry;
    // With nothing registered the answer is already NONE; the same answer is expected below once a
    // wrong class sits under the name.
    EXPECT_EQ(TLUnitInterfaceView::ActionPanel::NONE, registry.getActionPanel());
    registry.addElement(recording(TLUIActionPanel::ELEMENT_NAME));
    EXPECT_EQ(nullptr, registry.getElementAs<TLUIActionPanel>(TLUIActionPanel::ELEMENT_NAME));
    EXPECT_EQ(TLUnitInterfaceView::ActionPanel::NONE, registry.getActionPanel());
    ASSERT_FALSE(log.lines.empty());
    // The quoted name must appear in the last warning, so the mismatch is reported and not just
    // treated as an absent element.
    EXPECT_NE(std::string::npos, log.lines.back().find("'ActionPanel'"));
}
