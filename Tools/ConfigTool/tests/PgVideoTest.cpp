/*
 * Drives the video page through its controls and compares the result with the texts and booleans
 * in a config tree. Each test builds a tree, may put stored values into it, and gives the page a
 * probe or a null pointer; initialise fills the controls and saveToConfig writes them back. The
 * probe decides which sample counts the anti-aliasing list offers, and so which stored levels can
 * be selected.
 */
#include "PgVideo.h"

#include "ConfigTestSupport.h"

#include <QCheckBox>
#include <QComboBox>

namespace
{
class PgVideoTest : public ::testing::Test
{
protected:
    void SetUp() override { testApplication(); }
    const char* aaPath = "Loader.Release.Direct3D9.RendererOptions.Anti aliasing";
    const char* fogPath = "Loader.Release.Direct3D9.RendererOptions.Preferred Fog Type";
    const char* vsyncPath = "Loader.Release.Direct3D9.RendererOptions.VSync";
};

QStringList itemsOf(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}
}

TEST_F(PgVideoTest, offersOnlyTheAcceptedSampleCounts)
{
    const ObjectAttributeRef root = makeConfigTree();
    FakeMultisampleProbe probe({2, 4});
    PgVideo page(root, &probe);
    page.initialise();
    // All three counts are asked for: the refusal of 3 does not end the search before 4.
    EXPECT_EQ((std::vector<int>{2, 3, 4}), probe.asked);
    QComboBox* list = control<QComboBox>(&page, "antialiasing");
    EXPECT_EQ((QStringList{"None", "x2", "x4"}), itemsOf(list));
    list->setCurrentIndex(2);
    page.saveToConfig();
    // The stored level is one less than the sample count: item 2 is "x4" and is saved as "Level
    // 3".
    EXPECT_EQ("Level 3", stringAt(root, aaPath));

    PgVideo withoutProbe(root, nullptr);
    withoutProbe.initialise();
    EXPECT_EQ((QStringList{"None"}), itemsOf(control<QComboBox>(&withoutProbe, "antialiasing")));
}

TEST_F(PgVideoTest, storedTextsSelectTheirItems)
{
    // `item` is the index expected after loading, `written` the text expected after a save with no
    // change in between. A text that matches no item selects item 0, and the save then replaces
    // it, so "level 1" ends as "None".
    struct Case { const char* path; const char* stored; const char* list; int item; const char* written; };
    const Case cases[] = {
        {aaPath, "Level 1", "antialiasing", 1, "Level 1"},
        {aaPath, "Level 3", "antialiasing", 2, "Level 3"},
        {aaPath, "Level 2", "antialiasing", 0, "None"},   // 3 samples not accepted here
        {aaPath, "level 1", "antialiasing", 0, "None"},
        {fogPath, "Pixel Fog", "fogType", 2, "Pixel Fog"},
        {fogPath, "Vertex Fog", "fogType", 1, "Vertex Fog"},
        {fogPath, "Vertex fog", "fogType", 0, "Default"},   // the shown text is not a stored value
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        const ObjectAttributeRef root = makeConfigTree();
        putString(root, c.path, c.stored);
        FakeMultisampleProbe probe({2, 4});
        PgVideo page(root, &probe);
        page.initialise();
        EXPECT_EQ(c.item, control<QComboBox>(&page, c.list)->currentIndex());
        page.saveToConfig();
        EXPECT_EQ(c.written, stringAt(root, c.path));
    }
}

TEST_F(PgVideoTest, vsyncIsOnOnlyForExactlyYes)
{
    struct Case { const char* stored; bool checked; const char* written; };
    // The comparison minds case, and the save writes the box's state back, so "yes" turns into
    // "No".
    const Case cases[] = {{"Yes", true, "Yes"}, {"yes", false, "No"}, {"No", false, "No"}, {"", false, "No"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        const ObjectAttributeRef root = makeConfigTree();
        putString(root, vsyncPath, c.stored);
        PgVideo page(root, nullptr);
        page.initialise();
        EXPECT_EQ(c.checked, control<QCheckBox>(&page, "vsync")->isChecked());
        page.saveToConfig();
        EXPECT_EQ(c.written, stringAt(root, vsyncPath));
    }
}

TEST_F(PgVideoTest, writesTheBoxesOnlyOnceInitialised)
{
    const ObjectAttributeRef root = makeConfigTree();
    PgVideo page(root, nullptr);
    // A save before initialise must leave the tree alone, although the box is already cleared.
    // initialise then loads the stored true over that box, which is why it is cleared a second
    // time below.
    control<QCheckBox>(&page, "intro")->setChecked(false);
    page.saveToConfig();
    EXPECT_TRUE(boolAt(root, "Loader.Media.StartUpVideoEnable"));

    page.initialise();
    EXPECT_TRUE(control<QCheckBox>(&page, "intro")->isChecked());
    control<QCheckBox>(&page, "intro")->setChecked(false);
    control<QCheckBox>(&page, "backMission")->setChecked(false);
    page.saveToConfig();
    EXPECT_FALSE(boolAt(root, "Loader.Media.StartUpVideoEnable"));
    EXPECT_FALSE(boolAt(root, "MainMenu.BackMission"));
}

TEST_F(PgVideoTest, reloadChangesOnlyVsyncAndBackground)
{
    const ObjectAttributeRef root = makeConfigTree();
    FakeMultisampleProbe probe({2, 4});
    PgVideo page(root, &probe);
    page.initialise();
    putString(root, vsyncPath, "Yes");
    putBool(root, "MainMenu.BackMission", false);
    putBool(root, "Loader.Media.StartUpVideoEnable", false);
    putString(root, fogPath, "Pixel Fog");
    // All four keys have been written since initialise, but the reload takes over just two; the
    // intro box and the fog list keep what they had.
    page.loadFromConfig();
    EXPECT_TRUE(control<QCheckBox>(&page, "vsync")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(&page, "backMission")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(&page, "intro")->isChecked());
    EXPECT_EQ(0, control<QComboBox>(&page, "fogType")->currentIndex());
}
