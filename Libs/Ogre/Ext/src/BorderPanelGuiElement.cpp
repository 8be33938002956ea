/*
 * Draws a panel whose border can be switched off and whose left and right border columns can each
 * have a material of their own. Such a column is a separate quad: updatePositionGeometry lets the
 * engine build its border, then updateSideGeometry places the quads and collapses the engine's
 * cells beneath them, and _updateRenderQueue queues the quads with the panel. Setters only mark
 * the geometry out of date, so changes appear at the next rebuild. Script parameters reach the
 * same setters through command objects.
 */
#include "OgreExt/BorderPanelGuiElement.h"

#include "OgreExt/LayerLog.h"
#include "ParameterGuard.h"

#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgreRenderQueue.h>
#include <OgreRenderSystem.h>
#include <OgreRoot.h>
#include <OgreStringConverter.h>

#include <array>

namespace OgreExt
{
namespace
{
// One command class serves both sides; the setter and getter are template arguments, so the
// objects carry no state.
template <void (BorderPanelGuiElement::*Set)(const Ogre::String&),
          const Ogre::String& (BorderPanelGuiElement::*Get)() const>
class CmdSideMaterial : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override
    {
        // The void pointer was made from a StringInterface pointer, so it must be cast back to
        // exactly that type before dynamic_cast finds the panel; casting straight to the panel
        // could give a wrong address, as it has several bases. A target of another type reads as
        // empty, and setting it does nothing.
        auto* panel = dynamic_cast<const BorderPanelGuiElement*>(static_cast<const Ogre::StringInterface*>(target));
        return panel ? (panel->*Get)() : Ogre::String();
    }
    void doSet(void* target, const Ogre::String& value) override
    {
        if (auto* panel = dynamic_cast<BorderPanelGuiElement*>(static_cast<Ogre::StringInterface*>(target)))
            (panel->*Set)(value);
    }
};

// The parameter dictionary stores the address of this object, so it must live as long as the
// program; all panels share it.
CmdSideMaterial<&BorderPanelGuiElement::setBorderLeftMaterialName, &BorderPanelGuiElement::getBorderLeftMaterialName>
    msCmdLeftMaterial;
CmdSideMaterial<&BorderPanelGuiElement::setBorderRightMaterialName,
                &BorderPanelGuiElement::getBorderRightMaterialName>
    msCmdRightMaterial;

// The engine's border geometry: eight cells of four vertices each, in the
// order top-left, top, top-right, left, right, bottom-left, bottom,
// bottom-right; these are the cells of each column.
constexpr std::array<std::array<int, 3>, 2> COLUMN_CELLS = {{{0, 3, 5}, {2, 4, 7}}};
}

// One column of the border drawn as its own textured quad.
class BorderPanelGuiElement::SideQuad : public Ogre::Renderable
{
public:
    explicit SideQuad(BorderPanelGuiElement* owner) : mOwner(owner)
    {
        // The corners are already in clip space, so the camera's view and projection must not be
        // applied.
        mUseIdentityProjection = true;
        mUseIdentityView = true;
    }
    // The render operation does not free its vertex data. Copying is deleted because two quads
    // would then free the same data.
    ~SideQuad() override { OGRE_DELETE mRenderOp.vertexData; }
    SideQuad(const SideQuad&) = delete;
    SideQuad& operator=(const SideQuad&) = delete;

    // Corners in clip space (-1..1, y up).
    void setCorners(float left, float top, float right, float bottom, float z)
    {
        // The buffer is made with the first corners; later calls only rewrite it.
        if (mRenderOp.vertexData == nullptr)
            createBuffer();
        // Each vertex is x, y, z, u, v, in strip order top-left, bottom-left, top-right,
        // bottom-right. The texture spans the column exactly once, from (0, 0) to (1, 1).
        const float data[] = {left,  top,    z, 0, 0, left,  bottom, z, 0, 1,
                              right, top,    z, 1, 0, right, bottom, z, 1, 1};
        // The 20 floats (80 bytes) fill the whole buffer, so its old contents can be discarded.
        mRenderOp.vertexData->vertexBufferBinding->getBuffer(0)->writeData(0, sizeof(data), data, true);
    }

    const Ogre::MaterialPtr& getMaterial() const override { return material; }
    void getRenderOperation(Ogre::RenderOperation& op) override { op = mRenderOp; }
    void getWorldTransforms(Ogre::Matrix4* xform) const override { mOwner->getWorldTransforms(xform); }
    Ogre::Real getSquaredViewDepth(const Ogre::Camera*) const override { return 0; }
    const Ogre::LightList& getLights() const override
    {
        static const Ogre::LightList none;   // overlays are not lit
        return none;
    }

    Ogre::String materialName;
    Ogre::MaterialPtr material;

private:
    // The layout must match the array in setCorners: position at byte 0, texture coordinates at
    // byte 12, 20 bytes per vertex.
    void createBuffer()
    {
        mRenderOp.vertexData = OGRE_NEW Ogre::VertexData();
        Ogre::VertexDeclaration* declaration = mRenderOp.vertexData->vertexDeclaration;
        declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
        declaration->addElement(0, 3 * sizeof(float), Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 0);
        mRenderOp.vertexData->vertexStart = 0;
        mRenderOp.vertexData->vertexCount = 4;
        mRenderOp.vertexData->vertexBufferBinding->setBinding(
            0, Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(5 * sizeof(float), 4,
                                                                             Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY));
        mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_STRIP;
        mRenderOp.useIndexes = false;
    }

    // Not owned: the panel holds this quad in mSides and so outlives it.
    BorderPanelGuiElement* mOwner;
    Ogre::RenderOperation mRenderOp;
};

const Ogre::String BorderPanelGuiElement::TYPE_NAME = "BorderPanel";
BorderPanelGuiElement::CmdEnableBorder BorderPanelGuiElement::msCmdEnableBorder;

Ogre::String BorderPanelGuiElement::CmdEnableBorder::doGet(const void* target) const
{
    auto* panel = dynamic_cast<const BorderPanelGuiElement*>(static_cast<const Ogre::StringInterface*>(target));
    return panel ? Ogre::StringConverter::toString(panel->isBorderEnabled()) : Ogre::String();
}

void BorderPanelGuiElement::CmdEnableBorder::doSet(void* target, const Ogre::String& value)
{
    // Text that does not parse as a boolean counts as off.
    if (auto* panel = dynamic_cast<BorderPanelGuiElement*>(static_cast<Ogre::StringInterface*>(target)))
        panel->setEnableBorder(Ogre::StringConverter::parseBool(value));
}

BorderPanelGuiElement::BorderPanelGuiElement(const Ogre::String& name)
    : BorderPanelGuiElement(name, "BorderPanelGuiElement")
{
}

BorderPanelGuiElement::BorderPanelGuiElement(const Ogre::String& name, const char* dictionaryName)
    : OrderedContainer<Ogre::BorderPanelOverlayElement>(name)
{
    // True only when the first object of this dictionary name is made, so the parameters are added
    // once per name, not once per panel. A derived type passes its own name and gets its own
    // dictionary.
    if (createParamDictionary(dictionaryName))
        addBorderPanelParameters();
}

// Defined here because destroying the quads in mSides needs the complete SideQuad type, which only
// this file has.
BorderPanelGuiElement::~BorderPanelGuiElement() = default;

void BorderPanelGuiElement::addBorderPanelParameters()
{
    // A newly made dictionary starts empty, so the engine's parameters are added to it again,
    // before the guards that refer to them by name.
    Ogre::BorderPanelOverlayElement::addBaseParameters();
    Ogre::ParamDictionary* dict = getParamDictionary();
    addGuiParameters(dict);
    // The counts are those the engine's parameters expect: layer, x and y for tiling; four edges
    // for the rectangles and border sizes.
    ParameterGuard::requireValueCount(dict, "tiling", 3);
    ParameterGuard::requireValueCount(dict, "uv_coords", 4);
    ParameterGuard::requireValueCount(dict, "border_size", 4);
    for (const char* cell : {"border_left_uv", "border_right_uv", "border_top_uv", "border_bottom_uv",
                             "border_topleft_uv", "border_topright_uv", "border_bottomleft_uv",
                             "border_bottomright_uv"})
        ParameterGuard::requireValueCount(dict, cell, 4);
    dict->addParameter(
        Ogre::ParameterDef("border_left_material", "Material of the left border column.", Ogre::PT_STRING),
        &msCmdLeftMaterial);
    dict->addParameter(
        Ogre::ParameterDef("border_right_material", "Material of the right border column.", Ogre::PT_STRING),
        &msCmdRightMaterial);
}

void BorderPanelGuiElement::setBorderLeftMaterialName(const Ogre::String& name)
{
    setSideMaterialName(SIDE_LEFT, name);
}

const Ogre::String& BorderPanelGuiElement::getBorderLeftMaterialName() const
{
    return getSideMaterialName(SIDE_LEFT);
}

void BorderPanelGuiElement::setBorderRightMaterialName(const Ogre::String& name)
{
    setSideMaterialName(SIDE_RIGHT, name);
}

const Ogre::String& BorderPanelGuiElement::getBorderRightMaterialName() const
{
    return getSideMaterialName(SIDE_RIGHT);
}

void BorderPanelGuiElement::setSideMaterialName(Side side, const Ogre::String& name)
{
    // An empty name removes the quad. The rebuild then lets the engine write the column's cells
    // again, so the ordinary border material shows there.
    if (name.empty())
    {
        mSides[side].reset();
        _positionsOutOfDate();
        return;
    }
    // Looked up before the side is touched, so an unknown name leaves the current material in
    // place.
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(name);
    if (!material)
    {
        LayerLog::warning("BorderPanelGuiElement::setSideMaterialName",
                          "material '" + name + "' of '" + mName + "' not found");
        return;
    }
    material->load();
    // A side that already has a quad keeps it and its buffer; only the material changes.
    if (!mSides[side])
        mSides[side] = std::make_unique<SideQuad>(this);
    mSides[side]->materialName = name;
    mSides[side]->material = material;
    // The rebuild places a new quad and collapses the engine's cells under it.
    _positionsOutOfDate();
}

const Ogre::String& BorderPanelGuiElement::getSideMaterialName(Side side) const
{
    // Static, so that the returned reference stays valid for a side without a quad.
    static const Ogre::String none;
    return mSides[side] ? mSides[side]->materialName : none;
}

const Ogre::MaterialPtr& BorderPanelGuiElement::getMaterial() const
{
    return materialToDraw(mMaterial);
}

void BorderPanelGuiElement::setEnableBorder(bool on)
{
    // Avoids rebuilding the geometry when nothing changes.
    if (on == mBorderEnabled)
        return;
    mBorderEnabled = on;
    _positionsOutOfDate();
    mGeomUVsOutOfDate = true;
}

Ogre::Real BorderPanelGuiElement::getLeftBorderSize() const
{
    // Reads 0 while the border is off, but the stored size is kept: a size of 0.1 reads 0.1 again
    // once the border is back on. The other three sides work alike.
    return mBorderEnabled ? Ogre::BorderPanelOverlayElement::getLeftBorderSize() : 0;
}

Ogre::Real BorderPanelGuiElement::getRightBorderSize() const
{
    return mBorderEnabled ? Ogre::BorderPanelOverlayElement::getRightBorderSize() : 0;
}

Ogre::Real BorderPanelGuiElement::getTopBorderSize() const
{
    return mBorderEnabled ? Ogre::BorderPanelOverlayElement::getTopBorderSize() : 0;
}

Ogre::Real BorderPanelGuiElement::getBottomBorderSize() const
{
    return mBorderEnabled ? Ogre::BorderPanelOverlayElement::getBottomBorderSize() : 0;
}

void BorderPanelGuiElement::_updateRenderQueue(Ogre::RenderQueue* queue)
{
    if (!mBorderEnabled)
    {
        // Calling the plain panel's version skips the engine's border as well as the side quads;
        // only the centre is drawn.
        Ogre::PanelOverlayElement::_updateRenderQueue(queue);
        return;
    }
    Ogre::BorderPanelOverlayElement::_updateRenderQueue(queue);
    // The engine's call tests visibility for its own parts only, so the quads need this test.
    if (!mVisible)
        return;
    // The quads share the panel's z-order. This needs no sorting against the border, whose cells
    // in those columns are collapsed.
    for (const std::unique_ptr<SideQuad>& quad : mSides)
        if (quad)
            queue->addRenderable(quad.get(), Ogre::RENDER_QUEUE_OVERLAY, mZOrder);
}

void BorderPanelGuiElement::updatePositionGeometry()
{
    if (mBorderEnabled)
    {
        // The engine must write its border first: updateSideGeometry blanks some of those cells,
        // and the reverse order would bring them back.
        Ogre::BorderPanelOverlayElement::updatePositionGeometry();
        updateSideGeometry();
        return;
    }
    // Lay the centre out over the whole panel, keeping the sizes for later.
    const Ogre::Real left = mLeftBorderSize;
    const Ogre::Real right = mRightBorderSize;
    const Ogre::Real top = mTopBorderSize;
    const Ogre::Real bottom = mBottomBorderSize;
    // Zero borders make the centre span the full width and height. The members are written
    // directly because the engine's setter would mark the geometry out of date again.
    mLeftBorderSize = mRightBorderSize = mTopBorderSize = mBottomBorderSize = 0;
    Ogre::BorderPanelOverlayElement::updatePositionGeometry();
    // Put back at once, as the getters and the next switch-on rely on these values.
    mLeftBorderSize = left;
    mRightBorderSize = right;
    mTopBorderSize = top;
    mBottomBorderSize = bottom;
}
}

namespace OgreExt
{
void BorderPanelGuiElement::updateSideGeometry()
{
    Ogre::RenderSystem* renderSystem = Ogre::Root::getSingleton().getRenderSystem();
    // The farthest depth, as for the engine's own panels; -1 stands in when there is no render
    // system.
    const float z = renderSystem != nullptr ? float(renderSystem->getMaximumDepthInputValue()) : -1.0f;
    // Derived positions run from 0 to 1 with y down, clip space from -1 to 1 with y up. A panel at
    // left 0.25, top 0.25, 0.5 wide and high gets left -0.5, top 0.5, right 0.5, bottom -0.5.
    const float left = float(_getDerivedLeft()) * 2 - 1;
    const float top = -(float(_getDerivedTop()) * 2 - 1);
    const float right = left + float(mWidth) * 2;
    const float bottom = top - float(mHeight) * 2;
    // Border sizes double like the widths: with left at -0.5, a left border of 0.1 gives a column
    // from -0.5 to -0.3.
    const float columns[2][2] = {{left, left + float(mLeftBorderSize) * 2},
                                 {right - float(mRightBorderSize) * 2, right}};
    // Binding 0 of the engine's border holds its positions. Without vertex data there are no cells
    // to collapse, but the quads are still placed.
    Ogre::HardwareVertexBufferSharedPtr border =
        mRenderOp2.vertexData ? mRenderOp2.vertexData->vertexBufferBinding->getBuffer(0)
                              : Ogre::HardwareVertexBufferSharedPtr();
    // The side value indexes mSides, columns and COLUMN_CELLS alike, so all three must keep the
    // same order.
    for (int side = SIDE_LEFT; side <= SIDE_RIGHT; ++side)
    {
        if (!mSides[side])
            continue;
        mSides[side]->setCorners(columns[side][0], top, columns[side][1], bottom, z);
        if (!border)
            continue;
        // The column's cells of the border shrink to nothing, so that only the
        // column's own material shows there.
        const std::vector<char> nothing(border->getVertexSize() * 4, 0);
        // Cells lie one after another, four vertices each: at 12 bytes a vertex a cell takes 48
        // bytes, and cell 4 starts at byte 192.
        for (int cell : COLUMN_CELLS[side])
            border->writeData(std::size_t(cell) * nothing.size(), nothing.size(), nothing.data());
    }
}
}
