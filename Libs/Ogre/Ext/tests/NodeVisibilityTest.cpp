/*
 * Checks that models and particle effects under a node are hidden and shown by two independent
 * switches, which reach child nodes too. Hiding sets an object's visibility flags to 0 and showing
 * restores the flags it had. The fixture hangs a model on the top node, and a shadow-only object
 * and a particle system on its child.
 */
#include "HeadlessEngine.h"
#include "OgreExt/NodeVisibility.h"
#include "OgreExt/VisibilityFlags.h"

#include <OgreManualObject.h>

#include <gtest/gtest.h>

namespace
{
class NodeVisibilityTest : public ::testing::Test
{
protected:
    NodeVisibilityTest()
    {
        top = engine.scene()->getRootSceneNode()->createChildSceneNode("top");
        child = top->createChildSceneNode("child");
        model = engine.scene()->createManualObject("model");
        // An unusual value, so that restoring some default instead of the saved flags would be
        // noticed.
        model->setVisibilityFlags(0x5);
        top->attachObject(model);
        shadowOnly = engine.scene()->createManualObject("shadow");
        OgreExt::setCastShadowsButNotVisible(shadowOnly);
        // This switch is separate from the visibility flags. isShown has to go by the flags alone,
        // since the steps expect this object to count as shown whenever the model does.
        shadowOnly->setVisible(false);
        child->attachObject(shadowOnly);
        effect = engine.scene()->createParticleSystem("smoke", 10);
        effect->setVisibilityFlags(OgreExt::VisibilityFlags::PARTICLE);
        child->attachObject(effect);
    }

    HeadlessEngine engine{HeadlessEngine::withParticles()};
    Ogre::SceneNode* top = nullptr;
    Ogre::SceneNode* child = nullptr;
    Ogre::ManualObject* model = nullptr;
    Ogre::ManualObject* shadowOnly = nullptr;
    Ogre::ParticleSystem* effect = nullptr;
};
}

TEST_F(NodeVisibilityTest, modelAndEffectsHideApartAndComeBackAsTheyWere)
{
    const std::uint32_t shadowFlags = shadowOnly->getVisibilityFlags();
    struct Step
    {
        void (*action)(Ogre::SceneNode*);
        bool modelShown;
        bool effectShown;
    };
    // The rows run in order on the same objects, each starting from the state the last one left.
    // The repeated Hide finds the flags already at 0 and must not save that as the value to
    // restore, or Show could not bring back 0x5. Show leaves the effect hidden until ShowSFX.
    const Step steps[] = {
        {&OgreExt::NodeVisibility::Hide, false, true},
        {&OgreExt::NodeVisibility::Hide, false, true},
        {&OgreExt::NodeVisibility::HideSFX, false, false},
        {&OgreExt::NodeVisibility::Show, true, false},
        {&OgreExt::NodeVisibility::ShowSFX, true, true},
        {&OgreExt::NodeVisibility::ShowSFX, true, true},
    };
    int n = 0;
    for (const Step& step : steps)
    {
        step.action(top);
        SCOPED_TRACE(n++);
        EXPECT_EQ(step.modelShown, OgreExt::NodeVisibility::isShown(model));
        EXPECT_EQ(step.modelShown, OgreExt::NodeVisibility::isShown(shadowOnly));
        EXPECT_EQ(step.effectShown, OgreExt::NodeVisibility::isShown(effect));
        EXPECT_EQ(step.modelShown ? 0x5u : 0u, model->getVisibilityFlags());
        EXPECT_EQ(step.effectShown ? OgreExt::VisibilityFlags::PARTICLE : 0u, effect->getVisibilityFlags());
    }
    // After a full round of hiding and showing, the flags must equal those read before the first
    // step.
    EXPECT_EQ(shadowFlags, shadowOnly->getVisibilityFlags());
    EXPECT_FALSE(shadowOnly->getVisible()) << "its own flag is left alone";
}

TEST_F(NodeVisibilityTest, nullNodeIsIgnored)
{
    EXPECT_NO_THROW(OgreExt::NodeVisibility::Hide(nullptr));
    EXPECT_NO_THROW(OgreExt::NodeVisibility::ShowSFX(nullptr));
}
