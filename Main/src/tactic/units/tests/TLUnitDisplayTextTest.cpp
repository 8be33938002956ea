/*
 * Checks how a unit is named to the player, alone and inside the hint and the retreat message. The
 * fixture installs a host whose text tables are plain maps, builds a unit from a template name, a
 * type and a visible name, and compares the finished sentence. The host is reached through a
 * global pointer, so it must be installed before texts are asked for and taken out again when the
 * test ends.
 */
#include "TLUnit.h"
#include "TLUnitDisplayText.h"
#include "TLUnitTemplateInfo.h"
#include "UnitTestScene.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Both levels' string tables as maps; a missing key answers as the real
// tables do (the tactical table the key, the campaign's the key too).
class TextTablesHost : public FakeUnitHost
{
public:
    StringW getTacticalText(const std::string& key) const override
    {
        const auto found = tactical.find(key);
        return utf8ToUtf16(found != tactical.end() ? found->second : key);
    }
    bool hasTacticalText(const std::string& key) const override { return tactical.count(key) != 0; }
    StringW getStrategicText(const std::string& key) const override
    {
        const auto found = strategic.find(key);
        return utf8ToUtf16(found != strategic.end() ? found->second : key);
    }
    // Kept as UTF-8, so that a test can compare the messages with plain literals.
    void addMessage(const StringW& text, int lineId, const Ogre::ColourValue& colour) override
    {
        (void)lineId;
        (void)colour;
        messages.push_back(utf16ToUtf8(text));
    }
    std::map<std::string, std::string> tactical;
    std::map<std::string, std::string> strategic;
    std::vector<std::string> messages;
};

class TLUnitDisplayTextTest : public ::testing::Test
{
protected:
    // "Scout" and "Avianosec" get no type text here, so units of those types show what happens
    // when the suffix is missing.
    TLUnitDisplayTextTest()
    {
        TLUnitHost::install(&host);
        host.tactical = {{"IDS_NAME_PUSHKA1", "Coastal gun"},
                         {"IDS_NAME_PU_Rheintochter", "Launcher R"},
                         {"IDS_ADD_INFO_UNIT_TYPE_Esminec", "destroyer"},
                         {"IDS_HINT_UNIT_BEGIN", "Unit"},
                         {"IDS_HINT_UNIT_END", "Click to select"}};
    }
    // The host is a member of the fixture; the global pointer must not outlive it.
    ~TLUnitDisplayTextTest() override { TLUnitHost::install(nullptr); }

    // The one `info` is rewritten on each call, so the tests let go of a unit before they build
    // another of a different type.
    std::unique_ptr<TLUnit> build(const std::string& templateName, const std::string& type,
                                  const std::wstring& visible)
    {
        auto unit = std::make_unique<TLUnit>("u" + std::to_string(++mCount), makeObjectAttribute(templateName),
                                             world.root());
        unit->TemplateName = templateName;
        info.Icon = type;
        unit->setTemplateParams(&info);
        unit->setVisibleName(visible);
        return unit;
    }

    UnitTestScene world;
    TextTablesHost host;
    TLUnitTemplateInfo info;

private:
    int mCount = 0;
};

// The first source with a usable text wins: campaign entry, fixed name, visible name. "Pushka_01"
// with an empty entry passes the first, matches the fixed name whatever its case and gives
// "Coastal gun"; "Scout" has no text, so no comma follows.
TEST_F(TLUnitDisplayTextTest, nameFallsThroughCampaignEntryFixedNamesAndVisibleName)
{
    struct Case
    {
        const char* what;
        const char* templateName;
        const char* campaignEntry;  // null: no entry
        const char* type;
        const char* expected;
    };
    const Case cases[] = {
        {"campaign entry", "Fletcher", "Fletcher class", "Esminec", "Fletcher class, destroyer"},
        {"campaign entry beats a fixed name", "pushka_01", "Shore battery", "Scout", "Shore battery"},
        {"fixed name ignores case", "PUSHKA_01", nullptr, "Scout", "Coastal gun"},
        {"fixed name, mixed case in the table", "pu_rheintochter", nullptr, "Scout", "Launcher R"},
        {"empty entry falls to a fixed name", "Pushka_01", "", "Scout", "Coastal gun"},
        {"empty entry falls to the visible name", "Fletcher", "", "Esminec", "Swift, destroyer"},
        {"no entry: the visible name", "Fletcher", nullptr, "Esminec", "Swift, destroyer"},
        {"entry equal to the key is no entry", "Fletcher", "Fletcher", "Esminec", "Swift, destroyer"},
        {"type without a text adds no comma", "Fletcher", "Fletcher class", "Avianosec", "Fletcher class"},
        {"a near miss of a fixed name", "pushka_011", nullptr, "Scout", "Swift"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The table outlives a case: without this, a case with no entry would read the "Fletcher"
        // entry of the one before.
        host.strategic.clear();
        if (c.campaignEntry != nullptr)
            host.strategic[c.templateName] = c.campaignEntry;
        const auto unit = build(c.templateName, c.type, L"Swift");
        EXPECT_EQ(c.expected, utf16ToUtf8(getUnitDisplayText(*unit, false)));
    }
}

TEST_F(TLUnitDisplayTextTest, hintFramesTheDisplayText)
{
    host.strategic["Fletcher"] = "Fletcher class";
    const auto unit = build("Fletcher", "Esminec", L"Swift");
    EXPECT_EQ("Unit Fletcher class, destroyer. Click to select", utf16ToUtf8(unit->getHintText()));
}

// No campaign entry is set, so the fixed name is used and not "Swift". Comparing the whole list
// also proves that only one message was sent.
TEST_F(TLUnitDisplayTextTest, retreatMessageNamesTheUnitByItsDisplayText)
{
    host.tactical["IDS_UNIT_RETREATING"] = "is leaving";
    const auto unit = build("pushka_01", "Esminec", L"Swift");
    unit->leaveBattle(true);
    EXPECT_EQ(std::vector<std::string>{"Unit Coastal gun, destroyer is leaving"}, host.messages);
}

TEST_F(TLUnitDisplayTextTest, withoutHostTheVisibleNameAlone)
{
    const auto unit = build("pushka_02", "Esminec", L"Swift");
    // Taken out after the unit is built. "Esminec" then adds no suffix, though the fixture's table
    // has a text for it.
    TLUnitHost::install(nullptr);
    // Without a level the fixed names' ids are their own texts.
    EXPECT_EQ("IDS_NAME_PUSHKA2", utf16ToUtf8(getUnitDisplayText(*unit, true)));
    EXPECT_EQ("IDS_HINT_UNIT_BEGIN IDS_NAME_PUSHKA2. IDS_HINT_UNIT_END", utf16ToUtf8(unit->getHintText()));
}
}
