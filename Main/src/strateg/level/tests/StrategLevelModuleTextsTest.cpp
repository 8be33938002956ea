/*
 * Checks the campaign module's text lookups, its role as the level's host and its access to the
 * Lua tutorial flags, using a headless campaign in place of a staged game. The fixture provides
 * the string tables and then makes the module, since its constructor reads them and throws when
 * one is missing. The tutorial fixture builds on it with a Lua table and mission mode, and
 * compares the module's setters and getters with the table read directly.
 */
#include "HeadlessCampaign.h"

#include "OgreExt/Exception.h"

#include <gtest/gtest.h>

namespace
{
class StrategLevelModuleTextsTest : public ::testing::Test
{
protected:
    StrategLevelModuleTextsTest()
    {
        // Has to come before make(), whose constructor throws when the tables cannot be read.
        campaign.provideTables();
        campaign.make();
    }
    // Valid only while campaign.module holds the module; after a reset() it must not be called.
    StrategLevelModule& module() { return *campaign.module; }

    HeadlessCampaign campaign;
};
}

// getString() and getText() hand back the key for a missing or an empty entry, so a gap stays
// visible on screen. getSpecText() gives an empty string, and a key held only by the special table
// is not found by the other two.
TEST_F(StrategLevelModuleTextsTest, stringsFallBackToTheirKeyButSpecialTextsDoNot)
{
    struct Case
    {
        const char* key;
        StringW string;
        StringW special;
    };
    const Case cases[] = {
        {"IDS_Title", u"Pacific campaign", u""},
        {"IDS_Missing", u"IDS_Missing", u""},
        {"IDS_Empty", u"IDS_Empty", u""},
        {"IDS_SpecialOnly", u"IDS_SpecialOnly", u"Message template"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.string, module().getString(c.key));
        EXPECT_EQ(c.string, module().getText(c.key));
        EXPECT_EQ(c.special, module().getSpecText(c.key));
    }
}

// The text table is separate from the string tables: "IDS_Title" has a string but no text here. A
// block is found by hasText() and getLongText() while getTextString() gives nothing for it, and a
// one-line text is the reverse.
TEST_F(StrategLevelModuleTextsTest, textTableGivesOneLineAndBlockTextsByKind)
{
    struct Case
    {
        const char* key;
        StringW line;
        bool hasBlock;
        bool has;
    };
    const Case cases[] = {
        {"IDS_OneLine", u"A single line", false, true},
        {"IDS_Block", u"", true, true},
        {"IDS_Title", u"", false, false},
        {"IDS_Missing", u"", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.line, module().getTextString(c.key));
        EXPECT_EQ(c.hasBlock, !module().getLongText(c.key).empty());
        EXPECT_EQ(c.has, module().hasText(c.key));
    }
    EXPECT_NE(StringW::npos, module().getLongText("IDS_Block").find(u"Second line"));
}

TEST_F(StrategLevelModuleTextsTest, theModuleIsTheHostOfTheWorldWhileItExists)
{
    EXPECT_EQ(&module(), theStrategLevelModule);
    EXPECT_EQ(&module(), SLLevelHost::get());
    EXPECT_EQ(u"Pacific campaign", SLLevelHost::get()->getString("IDS_Title"));
    // Once the module is gone the host is still there to be asked, but it only returns the key, so
    // callers need no null check.
    campaign.module.reset();
    EXPECT_EQ(nullptr, theStrategLevelModule);
    EXPECT_EQ(u"IDS_Title", SLLevelHost::get()->getString("IDS_Title"));
}

// Removes one table at a time, so that each alone is shown to stop the construction. The global
// pointer and the host must not keep pointing at the half-built module.
TEST(StrategLevelModuleConstruction, unreadableStringTablesThrowAndLeaveNoModule)
{
    struct Case
    {
        const char* missing;
    };
    const Case cases[] = {{"StrategLevel.st"}, {"StrategLevel_Spec.st"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.missing);
        HeadlessCampaign campaign;
        campaign.provideTables();
        campaign.env.provider.resources.erase(c.missing);
        try
        {
            campaign.make();
            // Reached only when nothing was thrown; without it a construction that succeeds would
            // pass unnoticed.
            ADD_FAILURE() << "the module was made";
        }
        catch (const OgreExt::Exception& error)
        {
            EXPECT_EQ(8, error.getNumber());
            EXPECT_NE(std::string::npos, error.getDescription().find("FAILED loadStringResources ()"));
        }
        EXPECT_EQ(nullptr, theStrategLevelModule);
        EXPECT_EQ(nullptr, dynamic_cast<StrategLevelModule*>(SLLevelHost::get()));
    }
}

namespace
{
// The base constructor has made the module by the time this one runs. The table holds entries of
// different Lua types, because the setters and getters decide by the type they find.
class StrategLevelModuleTutorialTest : public StrategLevelModuleTextsTest
{
protected:
    StrategLevelModuleTutorialTest()
    {
        campaign.context().doString("sl_tutorial_flags = { x = 2, label = 'text', empty = '', flag = false,"
                                    " handler = 'on_close' }"
                                    " function on_close () end");
        module().setMissionMode(true);
    }
    // Reads the table directly, past the module, so that the module's own getters cannot hide a
    // wrong write.
    LuaObject entry(const char* name) { return campaign.context().getGlobal("sl_tutorial_flags").getField(name); }
};
}

// The last argument chooses between adding and setting: 2 plus 3 gives 5, then 7 replaces it. A
// missing entry is not created and a string is left as it was.
TEST_F(StrategLevelModuleTutorialTest, numbersChangeOnlyOnEntriesThatAreNumbers)
{
    module().setTutorialNumber("x", 3, true);
    EXPECT_EQ(5.0, entry("x").getNumber());
    module().setTutorialNumber("x", 7, false);
    EXPECT_EQ(7.0, entry("x").getNumber());
    module().setTutorialNumber("missing", 3, true);
    EXPECT_TRUE(entry("missing").isNil());
    module().setTutorialNumber("label", 3, true);
    EXPECT_EQ("text", entry("label").getString());
    EXPECT_TRUE(entry("label").isString());
}

// Strings follow the same rule as numbers, needing an entry of their own type, whereas a flag is
// created when it is missing.
TEST_F(StrategLevelModuleTutorialTest, stringsChangeExistingStringsAndFlagsMakeTheirEntry)
{
    module().setTutorialString("missing", "new");
    EXPECT_TRUE(entry("missing").isNil());
    module().setTutorialString("x", "new");
    EXPECT_TRUE(entry("x").isNumber());
    module().setTutorialString("label", "changed");
    EXPECT_EQ("changed", entry("label").getString());
    module().setTutorialFlag("created", true);
    EXPECT_TRUE(entry("created").isBoolean());
    EXPECT_TRUE(module().getTutorialFlag("created").getBoolean());
}

// The entry holds a name, not a function: "handler" holds 'on_close', and the global of that name
// is returned. Entries that are empty, missing or not strings give nil.
TEST_F(StrategLevelModuleTutorialTest, handlersAreTheGlobalsNamedByNonEmptyStrings)
{
    struct Case
    {
        const char* name;
        bool function;
    };
    const Case cases[] = {{"handler", true}, {"empty", false}, {"x", false}, {"flag", false}, {"missing", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.function, module().getTutorialHandler(c.name).isFunction());
        EXPECT_EQ(!c.function, module().getTutorialHandler(c.name).isNil());
    }
}

// The table and its entries are still there, so it is the mode alone that blocks the writes and
// makes the getters return nil.
TEST_F(StrategLevelModuleTutorialTest, outsideMissionModeNothingIsReadOrWritten)
{
    module().setMissionMode(false);
    module().setTutorialFlag("created", true);
    module().setTutorialNumber("x", 3, true);
    module().setTutorialString("label", "changed");
    EXPECT_TRUE(entry("created").isNil());
    EXPECT_EQ(2.0, entry("x").getNumber());
    EXPECT_EQ("text", entry("label").getString());
    EXPECT_TRUE(module().getTutorialFlag("x").isNil());
    EXPECT_TRUE(module().getTutorialHandler("handler").isNil());
}

// With mission mode on but no table, the setters must not create one and the getters return nil.
TEST_F(StrategLevelModuleTutorialTest, withoutTheTableEveryOperationIsHarmless)
{
    campaign.context().removeGlobal("sl_tutorial_flags");
    module().setTutorialFlag("created", true);
    module().setTutorialNumber("x", 3, true);
    EXPECT_TRUE(campaign.context().getGlobal("sl_tutorial_flags").isNil());
    EXPECT_TRUE(module().getTutorialFlag("created").isNil());
    EXPECT_TRUE(module().getTutorialHandler("handler").isNil());
}
