/*
 * Checks the access point to the level's host: what it answers with nothing installed, how
 * installing swaps the host, and what the base class derives from the few methods a host
 * overrides. Sound names and hasText rest on the overridden getConfigValue and getTextString.
 */
#include "SLLevelHost.h"

#include "AttributePath.h"
#include "ConfigValues.h"
#include "ObjectAttribute.h"

#include <gtest/gtest.h>

namespace
{
// A host that supplies only the configuration and one text table entry; the
// rest comes from the neutral defaults.
class ConfigOnlyHost : public SLLevelHost
{
public:
    ConfigOnlyHost()
        : mConfig(new ObjectAttribute("Config"))
    {
        // The base class looks up an event name below this path, so getSoundName("BaseClick")
        // finds this leaf.
        mConfig->getOrCreateByPath(AttributePath("Loader.Media.SoundFX.StrategLevel.BaseClick"), ATTR_STRING)
            ->fromString("click.wav");
    }
    AttributeRef getConfigValue(const std::string& path) const override
    {
        return findConfigValue(AttributeRef(mConfig), path);
    }
    StringW getTextString(const std::string& key) const override
    {
        return key == "IDS_OneLine" ? u"one line" : StringW();
    }

private:
    ObjectAttributeRef mConfig;
};

// Removes the host at the end of the scope, also when a failed ASSERT returns early from the test.
struct InstalledHost
{
    explicit InstalledHost(SLLevelHost* host) { SLLevelHost::install(host); }
    ~InstalledHost() { SLLevelHost::install(nullptr); }
};
}

TEST(SLLevelHost, WithoutAModuleTheNeutralHostAnswers)
{
    SLLevelHost* host = SLLevelHost::get();
    ASSERT_NE(nullptr, host);
    // A missing text answers with its own key, so it shows up on screen, while getSpecText answers
    // with an empty text.
    EXPECT_EQ(u"IDS_Missing", host->getString("IDS_Missing"));
    EXPECT_EQ(u"IDS_Missing", host->getText("IDS_Missing"));
    EXPECT_TRUE(host->getSpecText("IDS_Missing").empty());
    EXPECT_FALSE(host->hasText("IDS_Missing"));
    EXPECT_TRUE(host->getTutorialFlag("x").isNil());
    EXPECT_EQ("arcade", host->getGameType());
    EXPECT_EQ("USA", host->getNation());
    EXPECT_TRUE(host->isAttackEnabled());
    EXPECT_FLOAT_EQ(0.01f, host->getFuelFactor());
    EXPECT_EQ("", host->getSoundName("BaseClick"));
}

TEST(SLLevelHost, InstalledHostIsReadUntilRemoved)
{
    ConfigOnlyHost host;
    {
        InstalledHost installed(&host);
        EXPECT_EQ(&host, SLLevelHost::get());
    }
    EXPECT_NE(&host, SLLevelHost::get());
}

TEST(SLLevelHost, SoundNameIsTheEventsConfigurationValue)
{
    ConfigOnlyHost host;
    EXPECT_EQ("click.wav", host.getSoundName("BaseClick"));
    EXPECT_EQ("", host.getSoundName("Attack"));
}

TEST(SLLevelHost, HasTextWithOnlyAOneLineText)
{
    ConfigOnlyHost host;
    // A one-line text alone is enough for hasText; the empty string returned for other keys counts
    // as no text.
    EXPECT_TRUE(host.hasText("IDS_OneLine"));
    EXPECT_FALSE(host.hasText("IDS_Other"));
}
