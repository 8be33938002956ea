/*
 * Checks how a line element turns its position and size into two clip-space vertices, and its
 * colour into pixels of the rendered window. A test takes a full-screen holder from screen(),
 * hangs lines in it with line(), and renders the window before it looks at a result. The vertices
 * are then read straight from the render operation's buffer by endPoints(), while colours are read
 * back from the window. Positions are relative, so 0 to 1 spans the whole window. The lines share
 * one material, made by whichever line asks for it first.
 */
#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CLineGuiElement.h"

#include <OgreExt/GuiManager.h>

#include <OgreHardwareVertexBuffer.h>
#include <OgreMaterialManager.h>
#include <OgreTechnique.h>

#include <array>
#include <string>

namespace
{
class CLineGuiElement : public GuiPluginTest
{
protected:
    // A full-screen relative panel holding the lines, in its own overlay.
    Ogre::OverlayContainer* screen(const std::string& name)
    {
        auto* holder = static_cast<Ogre::OverlayContainer*>(
            OgreExt::GuiManager::getSingleton().createGuiElement("Panel", name)->getOverlayElement());
        holder->setDimensions(1, 1);
        window().overlay(name + "/Overlay")->add2D(holder);
        return holder;
    }

    static QM::CLineGuiElement* line(Ogre::OverlayContainer* parent, const std::string& name, Ogre::Real left,
                                     Ogre::Real top, Ogre::Real width, Ogre::Real height)
    {
        auto* made = dynamic_cast<QM::CLineGuiElement*>(
            OgreExt::GuiManager::getSingleton().createGuiElement("Line", name)->getOverlayElement());
        // Relative units: width and height are offsets from this start to the other end, so either
        // may be 0 or negative.
        made->setPosition(left, top);
        made->setDimensions(width, height);
        made->setMaterialName(plainMaterial());
        parent->addChild(made);
        return made;
    }

    // Lit by the vertex colours alone.
    static const char* plainMaterial()
    {
        static const char* const name = "LineTest/Plain";
        // The material outlives a single test, and creating a second one under the same name in a
        // group would throw, so it is made only when absent.
        if (!Ogre::MaterialManager::getSingleton().resourceExists(name, "General"))
        {
            Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(name, "General");
            Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
            pass->setLightingEnabled(false);
            // Without the depth check nothing already drawn can hide the line, so the pixel tests
            // depend on position and colour alone.
            pass->setDepthCheckEnabled(false);
        }
        return name;
    }

    // The two vertices' clip-space x and y.
    static std::array<float, 4> endPoints(QM::CLineGuiElement* element)
    {
        Ogre::RenderOperation op;
        element->getRenderOperation(op);
        EXPECT_EQ(Ogre::RenderOperation::OT_LINE_LIST, op.operationType);
        EXPECT_FALSE(op.useIndexes);
        // Room for two vertices of four floats each: x and y sit at 0 and 1 for the first and at 4
        // and 5 for the second. Indexes 2 and 6 hold z, expected at -1.
        float raw[8] = {};
        op.vertexData->vertexBufferBinding->getBuffer(0)->readData(0, sizeof(raw), raw);
        EXPECT_FLOAT_EQ(-1, raw[2]);
        EXPECT_FLOAT_EQ(-1, raw[6]);
        return {raw[0], raw[1], raw[4], raw[5]};
    }
};
}

TEST_F(CLineGuiElement, verticesRunFromTopLeftToBottomRightInClipSpace)
{
    struct Case { Ogre::Real left, top, width, height; std::array<float, 4> ends; };
    // Clip x is 2 * x - 1 and clip y is 1 - 2 * y, as y points up there. In the first case left
    // 0.25 gives -0.5 and right 0.75 gives 0.5, while top 0.25 gives 0.5 and bottom 0.75 gives
    // -0.5. The last case ends at 0.5 - 0.2 = 0.3, which is -0.4.
    const Case cases[] = {
        {0.25f, 0.25f, 0.5f, 0.5f, {-0.5f, 0.5f, 0.5f, -0.5f}},
        {0.5f, 0.25f, 0, 0.5f, {0, 0.5f, 0, -0.5f}},        // vertical
        {0.25f, 0.5f, 0.5f, 0, {-0.5f, 0, 0.5f, 0}},        // horizontal
        {0.5f, 0.5f, -0.2f, 0, {0, 0, -0.4f, 0}},           // leftwards
    };
    Ogre::OverlayContainer* holder = screen("LN/Ends");
    std::vector<QM::CLineGuiElement*> lines;
    for (const Case& c : cases)
        lines.push_back(line(holder, "LN/Ends/" + std::to_string(lines.size()), c.left, c.top, c.width, c.height));
    // One render serves all the lines; it has to come before endPoints() reads their buffers.
    window().render();
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        SCOPED_TRACE(i);
        const std::array<float, 4> ends = endPoints(lines[i]);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(cases[i].ends[k], ends[k], 1e-5f);
    }
}

TEST_F(CLineGuiElement, drawsInTheElementColourAndFollowsMoves)
{
    Ogre::OverlayContainer* holder = screen("LN/Colour");
    // Through pixel centres, so the rasteriser cannot pick the row or column beside.
    QM::CLineGuiElement* across = line(holder, "LN/Colour/Across", 0.25f, 300.5f / 600, 0.5f, 0);
    across->setColour(Ogre::ColourValue::Green);
    QM::CLineGuiElement* down = line(holder, "LN/Colour/Down", 200.5f / 800, 0.1f, 0, 0.2f);
    down->setColour(Ogre::ColourValue::Red);
    window().render();
    // In an 800 by 600 window the line runs from x 200 to x 600 in row 300, so 400 is its middle
    // and 210 is close to its left end. Row 310 must stay black.
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Green, window().pixel(400, 300)));
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Green, window().pixel(210, 300)));
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Black, window().pixel(400, 310)));
    // The upright line runs from y 60 to y 180 in column 200: 120 lies on it and 200 is past its
    // lower end.
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Red, window().pixel(200, 120)));
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Black, window().pixel(200, 200)));

    // Only the top changes here. The next render must draw the line in row 400 and leave row 300
    // black, which fails if the old vertices are kept.
    across->setTop(400.5f / 600);
    window().render();
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Black, window().pixel(400, 300)));
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Green, window().pixel(400, 400)));
}
