/*
 * Checks how an ambient light becomes a tint, which techniques may be darkened by it, and what
 * applying the tint does to the loaded materials. The tests build small materials, call `apply`,
 * and then read the techniques back, so nothing has to be drawn. `apply` adds a darkened technique
 * under its own scheme and returns the name of the scheme to draw with. The last test plays the
 * render queue callback by hand and watches the material manager's active scheme, which is shared
 * state.
 */
#include "TLSceneTint.h"

#include "HeadlessEngine.h"

#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRenderQueue.h>
#include <OgreTechnique.h>

#include <gtest/gtest.h>

namespace
{
// Makes an unlit material whose one texture unit passes on a fixed colour, needing no picture
// file. That colour, 0.8/0.6/0.2, later tells whether a darkened copy kept the original unit. The
// name must be new to the material manager.
Ogre::MaterialPtr tintTestMaterial(const std::string& name)
{
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(name, Ogre::RGN_DEFAULT);
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setLightingEnabled(false);
    pass->createTextureUnitState()->setColourOperationEx(Ogre::LBX_SOURCE1, Ogre::LBS_MANUAL, Ogre::LBS_CURRENT,
                                                         Ogre::ColourValue(0.8f, 0.6f, 0.2f));
    return material;
}

// Compares the scheme names directly, so a missing copy comes back as null rather than as some
// fallback technique.
Ogre::Technique* tintTestTechniqueOf(const Ogre::MaterialPtr& material, const std::string& scheme)
{
    for (Ogre::Technique* technique : material->getTechniques())
        if (technique->getSchemeName() == scheme)
            return technique;
    return nullptr;
}

class TLSceneTintTest : public ::testing::Test
{
protected:
    // Declared before `tint`, so the engine and its material manager exist first and are still
    // there when `tint` is destroyed.
    HeadlessEngine engine;
    TLSceneTint tint;
};
}

TEST(TLSceneTintShare, theAmbientLightsShareOfDaylightDimsEachChannel)
{
    struct Case
    {
        Ogre::ColourValue ambient;
        Ogre::ColourValue tint;
    };
    using Colour = Ogre::ColourValue;
    // Each channel is divided by 0.3 and held between 0 and 1. At night 0.12 / 0.3 gives 0.4 and
    // 0.2 / 0.3 gives about 0.67; the evening's 0.32 / 0.3 would be 1.07 and stays at 1. The last
    // case goes past both ends: -1 becomes 0 and 7 becomes 1.
    for (const Case& c : {Case{Colour(0.5f, 0.5f, 0.45f), Colour::White},            // a clear day
                          Case{Colour(0.42f, 0.32f, 0.32f), Colour::White},          // the evening
                          Case{Colour(0.12f, 0.12f, 0.2f), Colour(0.4f, 0.4f, 0.2f / 0.3f)}, // the clear night
                          Case{Colour(0.0f, -1.0f, 7.0f), Colour(0.0f, 0.0f, 1.0f)}})
    {
        const Ogre::ColourValue got = TLSceneTint::tintFor(c.ambient);
        EXPECT_NEAR(c.tint.r, got.r, 1e-5f) << c.ambient;
        EXPECT_NEAR(c.tint.g, got.g, 1e-5f) << c.ambient;
        EXPECT_NEAR(c.tint.b, got.b, 1e-5f) << c.ambient;
    }
}

TEST_F(TLSceneTintTest, onlyOpaqueUnlitDepthWritingTechniquesAreDimmed)
{
    struct Case
    {
        const char* name;
        void (*change)(Ogre::Pass&);
        bool dimmable;
    };
    const Case cases[] = {
        {"TintPlain", [](Ogre::Pass&) {}, true},
        {"TintLit", [](Ogre::Pass& pass) { pass.setLightingEnabled(true); }, false},
        {"TintBlended", [](Ogre::Pass& pass) { pass.setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA); }, false},
        {"TintNoDepthWrite", [](Ogre::Pass& pass) { pass.setDepthWriteEnabled(false); }, false},
    };
    for (const Case& c : cases)
    {
        const Ogre::MaterialPtr material = tintTestMaterial(c.name);
        // Each case spoils one property of an otherwise dimmable pass, so a wrong answer points at
        // that property.
        c.change(*material->getTechnique(0)->getPass(0));
        EXPECT_EQ(c.dimmable, TLSceneTint::isDimmable(*material->getTechnique(0))) << c.name;
    }
}

TEST_F(TLSceneTintTest, aDimTintAddsADarkenedCopyUnderItsSchemeAndClearingTakesItAway)
{
    // Both materials must exist before `apply`, which works on the materials it finds then.
    const Ogre::MaterialPtr wall = tintTestMaterial("TintWall");
    const Ogre::MaterialPtr glass = tintTestMaterial("TintGlass");
    glass->getTechnique(0)->getPass(0)->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
    const Ogre::ColourValue night(0.4f, 0.4f, 0.6f);

    EXPECT_EQ(TLSceneTint::SCHEME, tint.apply(night));
    const Ogre::Technique* dimmed = tintTestTechniqueOf(wall, TLSceneTint::SCHEME);
    ASSERT_NE(nullptr, dimmed);
    ASSERT_EQ(1u, dimmed->getNumPasses());
    const Ogre::Pass* pass = dimmed->getPass(0);
    ASSERT_EQ(2u, pass->getNumTextureUnitStates());
    EXPECT_EQ(Ogre::ColourValue(0.8f, 0.6f, 0.2f), pass->getTextureUnitState(0)->getColourBlendMode().colourArg1);
    const Ogre::LayerBlendModeEx& darken = pass->getTextureUnitState(1)->getColourBlendMode();
    // The second unit multiplies the first one's result by the tint: 0.8/0.6/0.2 under this night
    // becomes 0.32/0.24/0.12. Alpha passes through unchanged.
    EXPECT_EQ(Ogre::LBX_MODULATE, darken.operation);
    EXPECT_EQ(Ogre::LBS_CURRENT, darken.source1);
    EXPECT_EQ(Ogre::LBS_MANUAL, darken.source2);
    EXPECT_EQ(night, darken.colourArg2);
    EXPECT_EQ(Ogre::LBX_SOURCE1, pass->getTextureUnitState(1)->getAlphaBlendMode().operation);
    EXPECT_EQ(1u, wall->getTechnique(0)->getPass(0)->getNumTextureUnitStates()) << "the plain technique stays";
    EXPECT_EQ(nullptr, tintTestTechniqueOf(glass, TLSceneTint::SCHEME));

    // A second environment replaces the copy rather than adding one.
    tint.apply(Ogre::ColourValue(0.2f, 0.2f, 0.3f));
    // One plain technique and one copy; a third would mean that copies pile up with each change of
    // light.
    EXPECT_EQ(2u, wall->getTechniques().size());
    EXPECT_EQ(Ogre::ColourValue(0.2f, 0.2f, 0.3f),
              tintTestTechniqueOf(wall, TLSceneTint::SCHEME)->getPass(0)->getTextureUnitState(1)
                  ->getColourBlendMode().colourArg2);

    // Daylight dims nothing.
    EXPECT_EQ(Ogre::MaterialManager::DEFAULT_SCHEME_NAME, tint.apply(Ogre::ColourValue::White));
    EXPECT_EQ(1u, wall->getTechniques().size());
}

TEST_F(TLSceneTintTest, theOverlaysAreQueuedWithThePlainMaterials)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    tint.apply(Ogre::ColourValue(0.4f, 0.4f, 0.6f));
    bool skip = false;
    for (Ogre::uint8 queue : {Ogre::uint8(Ogre::RENDER_QUEUE_MAIN), Ogre::uint8(Ogre::RENDER_QUEUE_OVERLAY)})
    {
        // Set anew in each round, so the overlay round starts from the tint's scheme whatever the
        // round before left active.
        materials.setActiveScheme(TLSceneTint::SCHEME);
        tint.renderQueueStarted(queue, "", skip);
        EXPECT_EQ(queue == Ogre::RENDER_QUEUE_OVERLAY ? Ogre::MaterialManager::DEFAULT_SCHEME_NAME
                                                       : std::string(TLSceneTint::SCHEME),
                  materials.getActiveScheme())
            << int(queue);
    }
    materials.setActiveScheme(Ogre::MaterialManager::DEFAULT_SCHEME_NAME);
    tint.clear();
}
