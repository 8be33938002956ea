/*
 * Checks when the scoped network debug dump writes to the main log and which lines it writes. A
 * test registers the fake switch, keeps a NetClient alive, opens a NetDebugInfo scope and compares
 * the captured log with the expected lines. The expected state line is rebuilt from the live
 * random position and name counter, so it has to be taken while the state is the one the dump
 * should show.
 */
#include "NetClientTestSupport.h"

#include "NetDebugInfo.h"
#include "OgreExt/Math.h"
#include "QMCC.h"

#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

using namespace clienttest;

namespace
{
// The defaults let a dump through, so a test that wants output just registers the switch.
class FakeSwitch : public NetDebugSwitch
{
public:
    bool isNetworkLogging() const override { return logging; }
    bool isMainMenuActive() const override { return mainMenu; }
    bool logging = true;
    bool mainMenu = false;
};

// 1.5, -20 and 0.75 are exact in binary, so the expected unit line needs no rounding digits.
class FakeUnit : public NetDebugUnitView
{
public:
    std::string getName() const override { return "Destroyer 3"; }
    std::string getTemplateName() const override { return "Ships.Destroyer"; }
    Ogre::Vector3 getNodePosition() const override { return Ogre::Vector3(1.5f, 0, -20); }
    Ogre::Quaternion getNodeOrientation() const override { return Ogre::Quaternion::IDENTITY; }
    float getHealth() const override { return 0.75f; }
};

class NetDebugInfoTest : public ::testing::Test
{
protected:
    // The switch is registered by pointer and debugSwitch dies with the fixture. This body runs
    // before the members are destroyed, so no dangling pointer stays behind.
    ~NetDebugInfoTest() override { NetDebugInfo::setSwitch(nullptr); }

    // Reading the counter and the random position must not advance them, because the tests compare
    // this line with a dump made just before or after it.
    std::string stateLine()
    {
        int names = 0;
        QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &names);
        return "Cycle: 0      Random: " + std::to_string(OgreExt::Math::GetRandomPos()) +
               "      UniqStr: " + std::to_string(names);
    }

    LogLines log;
    EngineLogs logs;
    FakeSwitch debugSwitch;
};
}

TEST_F(NetDebugInfoTest, writesOnlyInANetworkGameWithLoggingOnOutsideTheMainMenu)
{
    struct Case
    {
        const char* name;
        bool client;
        bool registered;
        bool logging;
        bool mainMenu;
        bool writes;
    };
    // Each of the first four rows breaks exactly one condition of the last row.
    const Case cases[] = {
        {"single play", false, true, true, false, false},
        {"no tactical level", true, false, true, false, false},
        {"logging off", true, true, false, false, false},
        {"main menu's background battle", true, true, true, true, false},
        {"network game with logging", true, true, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NetClient> client = c.client ? std::make_unique<NetClient>() : nullptr;
        debugSwitch.logging = c.logging;
        debugSwitch.mainMenu = c.mainMenu;
        NetDebugInfo::setSwitch(c.registered ? &debugSwitch : nullptr);
        logs.clear();
        {
            // The inner block ends the scope before the check, so the leaving dump counts as well.
            NetDebugInfo scope("Fire");
        }
        EXPECT_EQ(c.writes, !logs.mainLines().empty());
    }
}

TEST_F(NetDebugInfoTest, scopeDumpsTheStateOnEnteringAndLeaving)
{
    NetClient client;
    NetDebugInfo::setSwitch(&debugSwitch);
    const std::string before = stateLine();
    std::string inside;
    {
        NetDebugInfo scope("Move ships");
        // What happens inside the phase shows in the leaving dump.
        OgreExt::Math::UnitRandom();
        QMCC::makeUniqueName();
        inside = stateLine();
    }
    // Without a change in between, a leaving dump that repeated the entering state would pass
    // unnoticed.
    EXPECT_NE(before, inside);
    const std::vector<std::string> expected = {
        "========== NetDebugInfo: entering Move ships ==========", before,
        "========== NetDebugInfo: leaving Move ships ==========", inside};
    EXPECT_EQ(expected, logs.mainLines());
}

TEST_F(NetDebugInfoTest, dumpShowsTheUnitAndTheNode)
{
    NetClient client;
    NetDebugInfo::setSwitch(&debugSwitch);
    Ogre::Root root("", "", "");
    Ogre::SceneManager* scene = root.createSceneManager();
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode("Turret", Ogre::Vector3(4, 5, 6));
    FakeUnit unit;
    logs.clear();
    NetDebugInfo scope("Aim", &unit, node);
    // Drops the lines written on entering, so that the comparison sees the explicit dump alone.
    logs.clear();
    scope.dump();
    const std::vector<std::string> expected = {
        stateLine(),
        "",
        "---------- Unit info ----------",
        "Name: Destroyer 3 templ: Ships.Destroyer pos: 1.5 0 -20 or: 1 0 0 0 heal: 0.75",
        "",
        "---------- Node info ----------",
        "Node name        : Turret",
        "Node position    : 4 5 6",
        "Node orientation : 1 0 0 0",
    };
    EXPECT_EQ(expected, logs.mainLines());
    // The scope is still open here, so its leaving step runs with no switch registered.
    NetDebugInfo::setSwitch(nullptr);
}
