#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "TLDefaultUnit.h"
#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The shipped sample units, read as the game reads them: game parameters,
// the unit manager's configuration and the archives' files.
class SampleUnitsTest : public UnitManagerFixture
{
protected:
    SampleUnitsTest()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        host.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        const AttributeRef config = QMCC::restoreObject(QM_CONFIG_DIR "/gamecfg.xml");
        const ObjectAttributeRef section = getAttributeByPath<ObjectAttribute>(
            ObjectAttributeRef(config), AttributePath("TLevel.UnitManager"), false);
        // The store of another test's manager must not serve these.
        params = ObjectAttributeRef(section->share(nullptr, true));
        params->removeChild("Templates");
    }

    OgreResourceProvider archives;
};
}

TEST_F(SampleUnitsTest, theSampleUnitsLoadAndBuild)
{
    ASSERT_TRUE(host.gameParams);
    make();
    struct Case
    {
        const char* templateName;
        const char* file;
        const char* icon;
        std::int32_t country;
        const char* global;
    };
    for (const Case& c : {Case{"SampleCruiser", "sample_cruiser", "Cruiser", 1, "sample_cruiser_loaded"},
                          Case{"SampleFighter", "sample_fighter", "Fighter", 2, "sample_fighter_loaded"}})
    {
        SCOPED_TRACE(c.templateName);
        EXPECT_EQ(c.file, TLUnitManager::getTemplateFileName(c.templateName, ""));
        EXPECT_EQ(c.country, TLUnitManager::getUnitTypeCountry(c.templateName));
        const TLUnitRef unit = manager->instantiate(world.root(), c.templateName, std::string("My") + c.templateName, true);
        ASSERT_TRUE(unit);
        EXPECT_NE(nullptr, dynamic_cast<TLDefaultUnit*>(unit.get()));
        EXPECT_EQ(c.icon, unit->getTemplateParams()->Icon);
        EXPECT_TRUE(host.script->getGlobal(c.global).getBoolean());
    }
    EXPECT_EQ(3500.0f, TLUnitManager::getTemplateInfo("SampleCruiser")->FireRange);
    ASSERT_TRUE(manager->getSizeClass("Small"));
    EXPECT_EQ(9e9f, manager->getSizeClass("Small")->LOD3Depth);
    EXPECT_EQ(3000.0f, manager->getSizeClass("Large")->LOD3Depth);
}
