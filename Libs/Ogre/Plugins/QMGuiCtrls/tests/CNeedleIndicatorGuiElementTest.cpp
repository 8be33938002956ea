/*
 * Checks a gauge needle by reading back its geometry and by sampling rendered pixels. The shape is
 * given as fractions of the control's box and stored as clip-space points, while the caption
 * supplies an angle that acts through the world transform. The tests therefore look at the stored
 * points for shape and box changes, and at the transformed points for rotation. Most steps go
 * through makeGauge, which sets shape and material and renders a frame before anything is read.
 */
#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CNeedleIndicatorGuiElement.h"

#include <OgreExt/GuiManager.h>

#include <OgreHardwareVertexBuffer.h>
#include <OgreMaterialManager.h>
#include <OgreTechnique.h>

#include <string>
#include <vector>

namespace
{
// Three x, y pairs measured from the top left of the control. On a full-screen control x becomes
// 2x - 1 and y becomes 1 - 2y, so the tip (0.95, 0.5) is stored as (0.9, 0).
const char* const RIGHT_POINTING = "0.5 0.45 0.95 0.5 0.5 0.55";

class CNeedleIndicatorGuiElement : public GuiPluginTest
{
protected:
    // A gauge over the whole screen, shown, with the right-pointing needle.
    QM::CNeedleIndicatorGuiElement* makeGauge(const std::string& name)
    {
        auto* gauge = dynamic_cast<QM::CNeedleIndicatorGuiElement*>(
            OgreExt::GuiManager::getSingleton().createGuiElement("NeedleIndicator", name)->getOverlayElement());
        // No metrics mode is set here, so the sizes are fractions of the screen and 1 by 1 covers
        // it.
        gauge->setDimensions(1, 1);
        gauge->setParameter("needle_shape", RIGHT_POINTING);
        gauge->setParameter("needle_material", needleMaterial());
        window().overlay(name + "/Overlay")->add2D(gauge);
        window().render();
        return gauge;
    }

    // Drawn from both sides: a needle's strip may wind either way.
    static const char* needleMaterial()
    {
        static const char* const name = "NeedleTest/Red";
        // The material may remain from an earlier test, and cloning to a name already in use
        // fails, so it is made only when absent.
        if (!Ogre::MaterialManager::getSingleton().resourceExists(name, "General"))
        {
            // Culling is changed on a clone so that Test/Red keeps its own setting for other
            // users.
            Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName("Test/Red")->clone(name);
            material->getTechnique(0)->getPass(0)->setCullingMode(Ogre::CULL_NONE);
        }
        return name;
    }

    // The needle's points in clip space, as x, y pairs: as stored, or after its transform.
    static std::vector<Ogre::Vector2> points(QM::CNeedleIndicatorGuiElement* gauge, bool transformed = true)
    {
        Ogre::RenderOperation op;
        gauge->getNeedle().getRenderOperation(op);
        EXPECT_EQ(Ogre::RenderOperation::OT_TRIANGLE_STRIP, op.operationType);
        // Each vertex is read as three packed floats from buffer 0; a vertex format with further
        // elements in that buffer would break this reading.
        std::vector<float> raw(op.vertexData->vertexCount * 3);
        op.vertexData->vertexBufferBinding->getBuffer(0)->readData(0, raw.size() * sizeof(float), raw.data());
        Ogre::Matrix4 world;
        gauge->getNeedle().getWorldTransforms(&world);
        std::vector<Ogre::Vector2> result;
        for (std::size_t i = 0; i < raw.size(); i += 3)
        {
            const Ogre::Vector3 stored(raw[i], raw[i + 1], raw[i + 2]);
            // The transform is applied here just as rendering would apply it, so the result shows
            // where the needle lands without drawing it. Depth is then dropped.
            const Ogre::Vector3 p = transformed ? world * stored : stored;
            result.emplace_back(p.x, p.y);
        }
        return result;
    }

    static void expectPoints(const std::vector<Ogre::Vector2>& expected, const std::vector<Ogre::Vector2>& actual)
    {
        // The size check must stop the helper before the loop, which indexes both lists by the
        // expected count. It leaves only this helper, not the calling test.
        ASSERT_EQ(expected.size(), actual.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_NEAR(expected[i].x, actual[i].x, 1e-4f);
            EXPECT_NEAR(expected[i].y, actual[i].y, 1e-4f);
        }
    }
};
}

TEST_F(CNeedleIndicatorGuiElement, captionTurnsTheNeedleAboutItsPivot)
{
    QM::CNeedleIndicatorGuiElement* gauge = makeGauge("ND/Turn");
    expectPoints({{0, 0.1f}, {0.9f, 0}, {0, -0.1f}}, points(gauge, false));

    gauge->setParameter("round_point", "0.5 0.5");
    // Rotation must keep the needle's length in pixels, not in clip units. In an 800 by 600 window
    // the tip lies 0.9 * 400 = 360 pixels from the centre; turned upright, that is 360 / 300 =
    // 1.2, or 0.9 * 4 / 3, beyond the top edge.
    const float aspect = float(GuiPluginWindow::WIDTH) / GuiPluginWindow::HEIGHT;
    struct Case { const char* caption; Ogre::Vector2 tip; };
    const Case cases[] = {
        {"90", {0, 0.9f * aspect}},
        {"-90", {0, -0.9f * aspect}},
        {"180", {-0.9f, 0}},
        {"north", {0.9f, 0}},   // no number: angle 0
    };
    // One gauge takes all the captions in turn, so the angles must be absolute: -90 after 90
    // points straight down instead of returning to the right. The text without a number follows
    // 180 and has to reset the angle, not keep it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caption);
        gauge->setCaption(c.caption);
        const std::vector<Ogre::Vector2> now = points(gauge);
        ASSERT_EQ(3u, now.size());
        // Point 1 is the tip, the second pair of the shape.
        EXPECT_NEAR(c.tip.x, now[1].x, 1e-4f);
        EXPECT_NEAR(c.tip.y, now[1].y, 1e-4f);
    }
}

TEST_F(CNeedleIndicatorGuiElement, needleDrawsWhereItPoints)
{
    QM::CNeedleIndicatorGuiElement* gauge = makeGauge("ND/Draw");
    gauge->setParameter("round_point", "0.5 0.5");
    gauge->setCaption("90");
    window().render();
    // Both sample pixels lie on the axis of one needle position and clear of the other. (400, 210)
    // is 90 pixels above the centre, inside the upright needle, while (500, 300) is 100 pixels to
    // its right, inside the level one.
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Red, window().pixel(400, 210)));
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Black, window().pixel(500, 300)));

    gauge->setCaption("0");
    window().render();
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Black, window().pixel(400, 210)));
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Red, window().pixel(500, 300)));
}

TEST_F(CNeedleIndicatorGuiElement, needleFollowsTheControlsBox)
{
    QM::CNeedleIndicatorGuiElement* gauge = makeGauge("ND/Box");
    // The right half of the screen maps x to 0.5 + 0.5x before the clip conversion. The tip goes
    // from 0.95 to 0.975, which is 0.95 in clip space, and the base from 0.5 to 0.75, which is
    // 0.5.
    gauge->setPosition(0.5f, 0);
    gauge->setWidth(0.5f);
    window().render();
    expectPoints({{0.5f, 0.1f}, {0.95f, 0}, {0.5f, -0.1f}}, points(gauge, false));
}

TEST_F(CNeedleIndicatorGuiElement, malformedShapeOrPivotKeepsTheOldOne)
{
    QM::CNeedleIndicatorGuiElement* gauge = makeGauge("ND/Refuse");
    // A shape needs exactly six numbers; these have five, seven, four and none. Each must leave
    // the earlier shape readable, character for character.
    for (const char* shape : {"0 0 1 0 0", "0 0 1 0 0 1 1", "0 0 1 1", ""})
    {
        SCOPED_TRACE(shape);
        gauge->setParameter("needle_shape", shape);
        EXPECT_EQ("0.5 0.45 0.95 0.5 0.5 0.55", gauge->getParameter("needle_shape"));
    }
    gauge->setParameter("round_point", "0.3 0.4");
    // A pivot needs two numbers, so this single one is refused as a whole and does not replace
    // just x.
    gauge->setParameter("round_point", "0.7");
    EXPECT_EQ("0.3 0.4", gauge->getParameter("round_point"));

    // A bad material differs from a bad shape or pivot: the old one is not kept, and the needle
    // stops being drawable.
    gauge->setParameter("needle_material", "Test/NoSuchMaterial");   // logged; nothing to draw with
    EXPECT_FALSE(gauge->getNeedle().isDrawable());
    window().render();
    // This pixel is red when the level needle is drawn, so black means nothing was rendered.
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Black, window().pixel(500, 300)));
}
