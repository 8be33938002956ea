/*
 * Tries TLSavedBattleCheck on battle trees built in memory and on save files in a scratch folder.
 * The first test damages a sound battle in one way per case and compares verdict and reason with
 * what the case expects. The second saves trees, reads them back through the check and looks at
 * how a refusal names its file. Both rely on sampleCheck knowing the names that soundBattle
 * writes.
 */
#include "TLSavedBattleCheck.h"

#include "QMCC.h"
#include "ScratchFolder.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Answers for maps and templates through two callbacks, so the tests need no game data. Names
// outside these lists, such as "atlantis" or "Nessie", count as unknown.
TLSavedBattleCheck sampleCheck()
{
    TLSavedBattleCheck check;
    check.isMap = [](const std::string& name) { return name == "sample_isle"; };
    check.hasTemplate = [](const std::string& name) { return name == "Benson" || name == "Zero"; };
    return check;
}

// A battle on the sample map with two units of known templates.
ObjectAttributeRef soundBattle()
{
    const ObjectAttributeRef battle = makeObjectAttribute(TLSavedBattleCheck::SECTION);
    writeChildValue<StringAttribute>(battle, "MapName", "sample_isle");
    const ObjectAttributeRef units = getChildObject(getChildObject(battle, "UnitManager", true), "Units", true);
    writeChildValue<StringAttribute>(getChildObject(units, "u1", true), "Template", "Benson");
    writeChildValue<StringAttribute>(getChildObject(units, "u2", true), "Template", "Zero");
    return battle;
}

ObjectAttributeRef unitsOf(const ObjectAttributeRef& battle)
{
    return getChildObject(getChildObject(battle, "UnitManager", false), "Units", false);
}

struct SectionCase
{
    const char* what;
    std::function<void(const ObjectAttributeRef&)> damage;
    const char* reason;   // empty: the section passes
};
}

TEST(TLSavedBattleCheck, refusesTheFirstFaultOfASection)
{
    const std::vector<SectionCase> cases{
        {"sound", [](const ObjectAttributeRef&) {}, ""},
        {"without units", [](const ObjectAttributeRef& b) { b->removeChild("UnitManager"); }, ""},
        {"no map name", [](const ObjectAttributeRef& b) { b->removeChild("MapName"); }, "map ''"},
        {"an unknown map", [](const ObjectAttributeRef& b) { writeChildValue<StringAttribute>(b, "MapName", "atlantis"); },
         "map 'atlantis'"},
        {"a map name of another type",
         [](const ObjectAttributeRef& b) { writeChildValue<IntegerAttribute>(b, "MapName", 3); }, "map ''"},
        {"a unit that is no object",
         [](const ObjectAttributeRef& b)
         {
             // The object goes first, so that the name "u2" is left to the float alone.
             unitsOf(b)->removeChild("u2");
             unitsOf(b)->createChild(ATTR_FLOAT, "u2");
         },
         "'u2' is no unit"},
        {"an unknown template",
         [](const ObjectAttributeRef& b)
         { writeChildValue<StringAttribute>(getChildObject(unitsOf(b), "u1", false), "Template", "Nessie"); },
         "template 'Nessie'"},
        {"a unit without a template",
         [](const ObjectAttributeRef& b) { getChildObject(unitsOf(b), "u2", false)->removeChild("Template"); },
         "'u2' is of the template ''"},
    };
    const TLSavedBattleCheck check = sampleCheck();
    for (const SectionCase& test : cases)
    {
        // A fresh battle for each case keeps the damage of one from reaching the next.
        const ObjectAttributeRef battle = soundBattle();
        test.damage(battle);
        std::string reason;
        const bool passed = check.check(AttributeRef(battle), reason);
        EXPECT_EQ(std::string(test.reason).empty(), passed) << test.what << ": " << reason;
        // The expected reason is only a part of the text. An empty one is found at position 0 of
        // any string, so for the passing cases the verdict above decides alone.
        EXPECT_NE(std::string::npos, reason.find(test.reason)) << test.what << ": " << reason;
    }
    std::string reason;
    EXPECT_FALSE(check.check(AttributeRef(), reason));
    EXPECT_NE(std::string::npos, reason.find("no battle"));
    // The name of a battle section on a string attribute. The temporary parent lives until the end
    // of the full expression, so it still exists while the check runs.
    EXPECT_FALSE(check.check(makeObjectAttribute("x")->createChild(ATTR_STRING, "TacticLevelModule"), reason));
}

TEST(TLSavedBattleCheck, readsTheBattleOfASaveFileAndNamesTheFileOfAFault)
{
    ScratchFolder folder;
    const auto path = [&](const std::string& name) { return (folder.path() / name).string(); };
    const ObjectAttributeRef root = makeObjectAttribute(TLSavedBattleCheck::SAVE_ROOT);
    root->addChild(AttributeRef(soundBattle()));
    ASSERT_TRUE(QMCC::saveTree(path("good.sav"), AttributeRef(root), true, true));
    // The root is right but its only section is another one, so the refusal must come from the
    // absent battle.
    const ObjectAttributeRef campaign = makeObjectAttribute(TLSavedBattleCheck::SAVE_ROOT);
    campaign->createChild(ATTR_OBJECT, "StrategLevelModule");
    ASSERT_TRUE(QMCC::saveTree(path("campaign.sav"), AttributeRef(campaign), false, true));
    // Holds a sound battle under a foreign root, so only the root's name can be the fault.
    const ObjectAttributeRef other = makeObjectAttribute("Settings");
    other->addChild(AttributeRef(soundBattle()));
    ASSERT_TRUE(QMCC::saveTree(path("settings.sav"), AttributeRef(other), false, true));
    // The temporary stream is destroyed at the end of the statement, which writes out and closes
    // the file before it is read.
    std::ofstream(path("text.sav")) << "just some words";

    const TLSavedBattleCheck check = sampleCheck();
    std::string reason;
    const AttributeRef battle = check.read(path("good.sav"), reason);
    ASSERT_TRUE(battle) << reason;
    EXPECT_EQ("TacticLevelModule", battle->getName());

    const std::vector<std::pair<std::string, std::string>> refused{
        {"missing.sav", "cannot be read"}, {"text.sav", "cannot be read"},
        {"campaign.sav", "no battle"},     {"settings.sav", "holds 'Settings'"}};
    for (const auto& [name, fault] : refused)
    {
        // Cleared, so that a text left by the previous file cannot meet the expectations.
        reason.clear();
        EXPECT_FALSE(check.read(path(name), reason)) << name;
        EXPECT_EQ(0u, reason.find(path(name) + ": ")) << reason;
        EXPECT_NE(std::string::npos, reason.find(fault)) << reason;
    }
}
