/*
 * Checks how text is measured, how the label settings are read, and how Text3DManager numbers,
 * places, scales, fades and removes labels in a real Ogre scene. The manager tests run on a window
 * fixture that supplies the scene, the camera and a default font, and that forgets the settings
 * kept per run before and after each test. A typical test adds a label, gives it a place, shows
 * it, moves the camera and calls update, then reads the result back from the label's node and
 * material. A label's node exists only while the label is shown, so helpers that reach through it
 * need setVisible first.
 */
#include "Text3DManager.h"

#include "ConfigValues.h"

#include "TableTestSupport.h"
#include "Text3DTestSupport.h"

#include <OgreMaterialManager.h>
#include <OgreTextureManager.h>

namespace
{
class Text3DManagerTest : public Text3DWindowTest
{
protected:
    // A shown label at `position` under the scene's root.
    int shownLabel(Text3DManager& manager, const Ogre::Vector3& position = Ogre::Vector3::ZERO)
    {
        // The place is set before the label is shown, because showing lifts it above its place
        // while a later setPosition would put the node exactly there.
        const int id = manager.addText(u"Base", Text3DParams(), nullptr);
        manager.setPosition(id, position);
        manager.setVisible(id, true);
        return id;
    }
    // The camera `distance` straight above the label's node.
    void cameraAbove(const Text3DLabel& label, float distance)
    {
        // Measured from the node's derived position, not from the place given to setPosition,
        // since a shown label stands off its place; the distance then comes out exact. The node is
        // null while the label is hidden.
        cameraNode->setPosition(label.node->_getDerivedPosition() + Ogre::Vector3(0, distance, 0));
    }
    static float alphaOf(const Text3DLabel& label)
    {
        // The fade is read where the texture unit blends it, as the second alpha argument, and so
        // separately from the material's ambient alpha that ambientOf returns.
        return float(label.renderable->getTextUnit()->getAlphaBlendMode().alphaArg2);
    }
    static Ogre::ColourValue ambientOf(const Text3DLabel& label)
    {
        return label.renderable->getMaterial()->getTechnique(0)->getPass(0)->getAmbient();
    }
};

std::size_t resourceCount(Ogre::ResourceManager& manager)
{
    // Counts whatever the manager holds, fonts and defaults included, so a result means something
    // only against an earlier count.
    std::size_t count = 0;
    for (auto resources = manager.getResourceIterator(); resources.hasMoreElements(); resources.moveNext())
        ++count;
    return count;
}
}

TEST(Text3DRenderable, measuringBreaksAtBlanksThatDoNotLeadToADash)
{
    // "A" (and so a blank) half as wide as high, every other character square.
    const auto aspect = [](char16_t c) { return c == u'A' ? 0.5f : 1.0f; };
    struct Case { const char16_t* text; bool breakAtSpaces; const char16_t* measured; float width; float height; };
    // With height 10, a square character is 10 wide and a blank 5. "ab cd" on one line is 20 + 5 +
    // 20 = 45; broken it is 20 wide and two lines high. In "a - b" the blank before the dash stays
    // and the one after it breaks, so the wider line "a -" gives 10 + 5 + 10 = 25. A trailing
    // blank is kept and counted, and an empty text is still one line high.
    const Case cases[] = {
        {u"ab", true, u"ab", 20, 10},
        {u"ab cd", true, u"ab\ncd", 20, 20},
        {u"a - b", true, u"a -\nb", 25, 20},
        {u"ab cd", false, u"ab cd", 45, 10},
        {u"ab ", true, u"ab ", 25, 10},
        {u"a\nbbb", false, u"a\nbbb", 30, 20},
        {u"", true, u"", 0, 10},
    };
    for (const Case& c : cases)
    {
        // A copy, because measure writes its line breaks into the text it is given.
        StringW text = c.text;
        SCOPED_TRACE(utf16ToUtf8(text));
        const Text3DRenderable::Size size = Text3DRenderable::measure(text, 10, c.breakAtSpaces, aspect);
        EXPECT_EQ(StringW(c.measured), text);
        EXPECT_FLOAT_EQ(c.width, size.width);
        EXPECT_FLOAT_EQ(c.height, size.height);
    }
}

TEST(Text3DSettings, readsTheStrategicLevelKeysWithDefaults)
{
    // Installed before both reads, so the count of one line at the end also shows that missing
    // keys are filled with defaults silently.
    RecordingLog log;
    const Text3DSettings defaults = Text3DSettings::read(AttributeRef());
    EXPECT_EQ(100, defaults.beginScale);
    EXPECT_EQ(400, defaults.scaleDivisor);
    EXPECT_FLOAT_EQ(0.2f, defaults.selectedScale);
    EXPECT_EQ(Ogre::ColourValue(0, 0, 0, 1), defaults.selectedColour);
    EXPECT_FLOAT_EQ(100, defaults.beginAlpha);
    EXPECT_FLOAT_EQ(2000, defaults.endAlpha);

    // The last key is stored as a string element where a float is expected; the other five differ
    // from their defaults, so a key that was not picked up would show.
    const Text3DSettings read = Text3DSettings::read(QMCC::parseText(
        "<root><object name=\"\"><object name=\"StrategLevel\">"
        "<integer name=\"SLTextPositionToBeginScale\" value=\"50\" />"
        "<integer name=\"SLTextScaleDiviser\" value=\"200\" />"
        "<float name=\"SLScaleMultiplierForSelected\" value=\"0.5\" />"
        "<string name=\"SLSelectedTextColor\" value=\"1 0 0 1\" />"
        "<float name=\"SLTextPositionToBeginAlpha\" value=\"300\" />"
        "<string name=\"SLTextPositionToEndAlpha\" value=\"not a float\" />"
        "</object></object></root>"));
    EXPECT_EQ(50, read.beginScale);
    EXPECT_EQ(200, read.scaleDivisor);
    EXPECT_FLOAT_EQ(0.5f, read.selectedScale);
    EXPECT_EQ(Ogre::ColourValue(1, 0, 0, 1), read.selectedColour);
    EXPECT_FLOAT_EQ(300, read.beginAlpha);
    // A key of another type is a data fault: logged, the default kept.
    EXPECT_FLOAT_EQ(2000, read.endAlpha);
    EXPECT_EQ(1u, log.lines.size());
}

TEST_F(Text3DManagerTest, labelsAreNumberedFromOneAndShownUnderTheirNumber)
{
    Text3DManager manager(scene, config());
    // The constructor publishes the manager through the global pointer.
    EXPECT_EQ(&manager, theText3DManager);
    const int first = manager.addText(u"Manila", Text3DParams(), nullptr);
    const int second = manager.addText(u"Davao", Text3DParams(), nullptr);
    EXPECT_EQ(1, first);
    EXPECT_EQ(2, second);
    // Stops the test here, as the next lines dereference the label.
    ASSERT_NE(nullptr, manager.getText(first));
    EXPECT_EQ(u"Manila", *manager.getText(first));
    // Adding alone shows nothing: the scene node appears with setVisible, named "t3d_" and the
    // label's number.
    EXPECT_FALSE(manager.getLabel(first)->shown);
    EXPECT_FALSE(scene->hasSceneNode("t3d_1"));

    EXPECT_TRUE(manager.setVisible(first, true));
    EXPECT_TRUE(manager.getLabel(first)->shown);
    EXPECT_TRUE(scene->hasSceneNode("t3d_1"));
    EXPECT_EQ("t3d_1", manager.getLabel(first)->nodeName);
    // Asking for what is already so changes nothing and still answers true.
    EXPECT_TRUE(manager.setVisible(first, true));
    EXPECT_TRUE(manager.setVisible(second, false));

    // Numbers are never reused.
    EXPECT_TRUE(manager.removeText(second));
    // Label 2 has just been removed, yet the next one gets 3, so a number kept by a caller cannot
    // come to mean another label.
    EXPECT_EQ(3, manager.addText(u"Cebu", Text3DParams(), nullptr));
}

TEST_F(Text3DManagerTest, anUnknownNumberIsRefused)
{
    Text3DManager manager(scene, config());
    manager.addText(u"Manila", Text3DParams(), nullptr);
    // Only label 1 exists: 0 is what addText answers when it refuses, 2 is the next number not yet
    // given out, and -1 is what the tests use for no selection.
    for (int id : {0, 2, -1})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(nullptr, manager.getText(id));
        EXPECT_FALSE(manager.setPosition(id, Ogre::Vector3::ZERO));
        EXPECT_FALSE(manager.setVisible(id, true));
        EXPECT_FALSE(manager.removeText(id));
    }
}

TEST_F(Text3DManagerTest, aLabelWithoutAFontIsRefused)
{
    RecordingLog log;
    Text3DManager manager(scene, config());
    Text3DParams params;
    params.font = nullptr;
    EXPECT_EQ(0, manager.addText(u"Manila", params, nullptr));
    // The refused label leaves no entry behind under the first number.
    EXPECT_EQ(nullptr, manager.getText(1));
    EXPECT_EQ(1u, log.lines.size());
}

TEST_F(Text3DManagerTest, aShownLabelSitsAboveItsPlaceUntilMoved)
{
    Text3DManager manager(scene, config());
    // The parent stands away from the origin, so the local positions checked below would differ
    // from world positions by 1000 in x.
    Ogre::SceneNode* parent = scene->getRootSceneNode()->createChildSceneNode("labels", Ogre::Vector3(1000, 0, 0));
    const int id = manager.addText(u"Manila", Text3DParams(), parent);
    manager.setPosition(id, Ogre::Vector3(10, 2, 20));
    manager.setVisible(id, true);
    // The reference stays usable while the label is hidden and shown again; only its node pointer
    // changes.
    const Text3DLabel& label = *manager.getLabel(id);
    EXPECT_EQ(parent, label.node->getParent());
    EXPECT_FLOAT_EQ(12, label.renderable->getHeight());
    // From (10, 2, 20) the node is raised by 5 and shifted by 6 in z, which is half the height of
    // 12 checked above.
    EXPECT_EQ(Ogre::Vector3(10, 7, 26), label.node->getPosition());

    // A shown label goes exactly where it is put.
    manager.setPosition(id, Ogre::Vector3(-4, 0, 8));
    EXPECT_EQ(Ogre::Vector3(-4, 0, 8), label.node->getPosition());
    // Hidden and shown again: above its place once more.
    manager.setVisible(id, false);
    EXPECT_EQ(nullptr, label.node);
    manager.setVisible(id, true);
    EXPECT_EQ(Ogre::Vector3(-4, 5, 14), label.node->getPosition());
}

TEST_F(Text3DManagerTest, labelsGrowAndFadeWithTheCamerasDistance)
{
    struct Case { float distance; bool selected; float scale; float alpha; };
    // With the default settings the scale is 1 + (distance - 100) / 400 beyond 100, so 500 gives 2
    // and 1050 gives 3.375, with no upper limit at 2500. Alpha falls from 1 at 100 to 0 at 2000:
    // at 1050 it is 1 - 950 / 1900 = 0.5. A selected label takes the scale times 0.2, so 2 becomes
    // 0.4, and does not fade.
    const Case cases[] = {
        {50, false, 1, 1},
        {100, false, 1, 1},
        {500, false, 2, 1 - 400.0f / 1900},
        {1050, false, 3.375f, 0.5f},
        {2000, false, 5.75f, 0},
        {2500, false, 7, 0},
        {500, true, 0.4f, 1},
    };
    Text3DManager manager(scene, config());
    const int id = shownLabel(manager);
    const Text3DLabel& label = *manager.getLabel(id);
    Text3DParams params;
    params.colour = Ogre::ColourValue(0.2f, 0.4f, 0.6f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.distance) + (c.selected ? " selected" : ""));
        // One label serves all cases, so the selection is set back to -1 where none is wanted; the
        // last case then selects it.
        manager.selectedId = c.selected ? id : -1;
        cameraAbove(label, c.distance);
        manager.update(camera);
        EXPECT_NEAR(c.scale, label.node->getScale().x, 1e-4);
        EXPECT_EQ(label.node->getScale().x, label.node->getScale().z);
        EXPECT_NEAR(c.alpha, alphaOf(label), 1e-4);
        if (c.selected)
            EXPECT_EQ(Ogre::ColourValue(0, 0, 0, 1), ambientOf(label));
        else
            EXPECT_NEAR(c.alpha, ambientOf(label).a, 1e-4);
    }
}

TEST_F(Text3DManagerTest, settingsAreReadOnceARun)
{
    // Beginning at 200, a camera at 600 gives 1 + 400 / 400 = 2. The default of 100 would give
    // 2.25 and the later value of 400 would give 1.5, so a second read would show in the scale.
    const AttributeRef settings = config("<integer name=\"SLTextPositionToBeginScale\" value=\"200\" />");
    {
        // The block ends this manager's life before the next one is made, as both use the same
        // scene and label number.
        Text3DManager manager(scene, settings);
        const int id = shownLabel(manager);
        const Text3DLabel& label = *manager.getLabel(id);
        cameraAbove(label, 600);
        manager.update(camera);
        EXPECT_FLOAT_EQ(2, label.node->getScale().x);

        findConfigValue(settings, "StrategLevel.SLTextPositionToBeginScale")->fromString("400");
        manager.update(camera);
        EXPECT_FLOAT_EQ(2, label.node->getScale().x);
    }
    // Nor does a manager made later in the run read them again.
    Text3DManager later(scene, config());
    const int id = shownLabel(later);
    cameraAbove(*later.getLabel(id), 600);
    later.update(camera);
    EXPECT_FLOAT_EQ(2, later.getLabel(id)->node->getScale().x);
}

TEST_F(Text3DManagerTest, labelsLeaveNoNodeMaterialOrTextureBehind)
{
    // Counted after the fixture has loaded its font, so only what the labels add is compared.
    const std::size_t materials = resourceCount(Ogre::MaterialManager::getSingleton());
    const std::size_t textures = resourceCount(Ogre::TextureManager::getSingleton());
    {
        Text3DManager manager(scene, config());
        const int removed = shownLabel(manager);
        shownLabel(manager);
        manager.addText(u"Hidden", Text3DParams(), nullptr);
        // The label that was never shown counts too: a material and a texture are made when a
        // label is added, not when it is shown.
        EXPECT_EQ(materials + 3, resourceCount(Ogre::MaterialManager::getSingleton()));
        EXPECT_EQ(textures + 3, resourceCount(Ogre::TextureManager::getSingleton()));
        EXPECT_TRUE(manager.removeText(removed));
        EXPECT_FALSE(scene->hasSceneNode("t3d_1"));
        EXPECT_EQ(materials + 2, resourceCount(Ogre::MaterialManager::getSingleton()));
    }
    // The destructor clears the global pointer and takes down the labels still there, shown or
    // hidden.
    EXPECT_EQ(nullptr, theText3DManager);
    EXPECT_FALSE(scene->hasSceneNode("t3d_2"));
    EXPECT_EQ(materials, resourceCount(Ogre::MaterialManager::getSingleton()));
    EXPECT_EQ(textures, resourceCount(Ogre::TextureManager::getSingleton()));
}
