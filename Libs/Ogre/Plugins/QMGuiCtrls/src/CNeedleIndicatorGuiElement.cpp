/*
 * Draws a turning needle on top of a panel and reads the panel's caption as the needle's angle.
 * The shape and the pivot arrive as text, in fractions of the panel's box, and are kept in that
 * form. From them the needle derives clip-space vertices, rewritten when the shape or the box
 * changes, and a transform, rebuilt when the angle, the pivot or the box changes. The panel passes
 * its box on whenever its position geometry is updated, and queues the needle as a second
 * renderable once it has both geometry and a material.
 */
#include "QMGuiCtrls/CNeedleIndicatorGuiElement.h"

#include "OgreExt/LayerLog.h"

#include <OgreHardwareBufferManager.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreMatrix3.h>
#include <OgreOverlayManager.h>
#include <OgreRenderQueue.h>
#include <OgreStringConverter.h>

namespace QM
{
namespace
{
// A run of blanks counts as one separator, so numbers spread over several script lines split like
// numbers on one line.
std::vector<Ogre::String> splitNumbers(const Ogre::String& text)
{
    return Ogre::StringUtil::split(text, " \t\n\r");
}

// The log manager or its default log may be absent; the message is then dropped.
void logNotice(const Ogre::String& message)
{
    if (Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr(); logs != nullptr && logs->getDefaultLog())
        logs->logMessage(message, Ogre::LML_NORMAL);
}
}

CNeedleIndicatorGuiElement::CNeedle::CNeedle(Ogre::Renderable* owner) : mOwner(owner)
{
    // Stays null until updateRop has a shape to store, which is why updateRop and isDrawable test
    // it. The needle owns the data and deletes it in its destructor.
    mRenderOp.vertexData = nullptr;
    mRenderOp.indexData = nullptr;
    mRenderOp.useIndexes = false;
    mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_STRIP;
    // Drawn like the overlay elements: the vertices are already in clip space.
    mUseIdentityProjection = true;
    mUseIdentityView = true;
}

CNeedleIndicatorGuiElement::CNeedle::~CNeedle()
{
    OGRE_DELETE mRenderOp.vertexData;
}

// Takes x and y pairs for three or more points, so the count must be even and at least six. "0.5 0
// 0.6 1 0.4 1" is one triangle; a fourth point would add a second one sharing the last two points.
// Text that fails the check leaves the previous shape in place, because the check comes before the
// clear.
void CNeedleIndicatorGuiElement::CNeedle::setShape(const Ogre::String& text)
{
    const std::vector<Ogre::String> parts = splitNumbers(text);
    if (parts.size() < 6 || parts.size() % 2 != 0)
    {
        logNotice("Needle indicator GUI element: can't parse needle shape string");
        return;
    }
    mShape.clear();
    for (const Ogre::String& part : parts)
        mShape.push_back(Ogre::StringConverter::parseReal(part));
    updateRop();
}

// Writes the numbers in the order setShape reads them, so the result can be fed back to it.
Ogre::String CNeedleIndicatorGuiElement::CNeedle::getShape() const
{
    Ogre::String text;
    for (Ogre::Real value : mShape)
    {
        if (!text.empty())
            text += " ";
        text += Ogre::StringConverter::toString(value);
    }
    return text;
}

// The pivot uses the same box fractions as the shape: "0.5 0.5" is the middle of the panel.
// Numbers after the first two are ignored, and the vertices need no update because the pivot
// enters through the transform alone.
void CNeedleIndicatorGuiElement::CNeedle::setRoundPoint(const Ogre::String& text)
{
    const std::vector<Ogre::String> parts = splitNumbers(text);
    if (parts.size() < 2)
    {
        logNotice("Needle indicator GUI element: can't parse needle round point string");
        return;
    }
    mPivotX = Ogre::StringConverter::parseReal(parts[0]);
    mPivotY = Ogre::StringConverter::parseReal(parts[1]);
    updateTransform();
}

Ogre::String CNeedleIndicatorGuiElement::CNeedle::getRoundPoint() const
{
    return Ogre::StringConverter::toString(mPivotX) + " " + Ogre::StringConverter::toString(mPivotY);
}

// The name is stored even if the lookup fails. The lookup result replaces the earlier material
// either way, so an unknown name leaves mMaterial null and isDrawable false.
void CNeedleIndicatorGuiElement::CNeedle::setMaterialName(const Ogre::String& name)
{
    mMaterialName = name;
    mMaterial = Ogre::MaterialManager::getSingleton().getByName(name);
    if (!mMaterial)
    {
        OgreExt::LayerLog::warning("CNeedleIndicatorGuiElement::CNeedle::setMaterialName",
                           "no material '" + name + "'; the needle is not drawn");
        return;
    }
    mMaterial->load();
}

void CNeedleIndicatorGuiElement::CNeedle::setAngle(Ogre::Real angle)
{
    mAngle = angle;
    updateTransform();
}

// Vertices and pivot are both placed through the box, so a new box makes both derived results
// stale.
void CNeedleIndicatorGuiElement::CNeedle::setBox(Ogre::Real left, Ogre::Real top, Ogre::Real width,
                                                 Ogre::Real height)
{
    mBoxLeft = left;
    mBoxTop = top;
    mBoxWidth = width;
    mBoxHeight = height;
    updateRop();
    updateTransform();
}

bool CNeedleIndicatorGuiElement::CNeedle::isDrawable() const
{
    return mRenderOp.vertexData != nullptr && mRenderOp.vertexData->vertexCount >= 3 && mMaterial;
}

// Turns the shape into clip-space vertices. Without a shape it does nothing, which happens when
// the box is set first; setShape then calls it again.
void CNeedleIndicatorGuiElement::CNeedle::updateRop()
{
    const std::size_t count = mShape.size() / 2;
    if (count == 0)
        return;
    if (mRenderOp.vertexData == nullptr)
    {
        mRenderOp.vertexData = OGRE_NEW Ogre::VertexData();
        mRenderOp.vertexData->vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
        // A count of zero differs from the real count, so the test below creates the buffer on the
        // first pass.
        mRenderOp.vertexData->vertexCount = 0;
    }
    Ogre::VertexData* data = mRenderOp.vertexData;
    // The buffer is replaced when the number of points changes; otherwise the existing one is
    // refilled, as when the panel merely moves.
    if (data->vertexCount != count || !data->vertexBufferBinding->isBufferBound(0))
    {
        data->vertexStart = 0;
        data->vertexCount = count;
        // A shadow copy keeps the points readable without a stall on the card.
        data->vertexBufferBinding->setBinding(
            0, Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
                   data->vertexDeclaration->getVertexSize(0), count, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY,
                   true));
        mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_STRIP;
        mRenderOp.useIndexes = false;
    }
    std::vector<float> points;
    points.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i)
    {
        // Maps 0..1 from the left to -1..1. With a box left of 0.25 and width of 0.5, a shape x of
        // 0.5 lies at 0.5 on the screen and becomes 0.
        points.push_back(2 * (mBoxLeft + mShape[2 * i] * mBoxWidth) - 1);
        // The screen's y grows downwards and clip space's upwards, hence the flip: 0 at the top
        // becomes 1, and 1 at the bottom becomes -1.
        points.push_back(1 - 2 * (mBoxTop + mShape[2 * i + 1] * mBoxHeight));
        points.push_back(-1);
    }
    data->vertexBufferBinding->getBuffer(0)->writeData(0, points.size() * sizeof(float), points.data(), true);
}

void CNeedleIndicatorGuiElement::CNeedle::updateTransform()
{
    // Must use the same mapping as the vertices in updateRop, or the needle would turn around a
    // point shifted from its own shape.
    const Ogre::Vector3 pivot(2 * (mBoxLeft + mPivotX * mBoxWidth) - 1, 1 - 2 * (mBoxTop + mPivotY * mBoxHeight), 0);
    const Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    const int viewWidth = overlays != nullptr ? overlays->getViewportWidth() : 0;
    const int viewHeight = overlays != nullptr ? overlays->getViewportHeight() : 0;
    // Stretched by the aspect ratio so the needle keeps its proportions while it turns.
    const Ogre::Real aspect = viewWidth != 0 && viewHeight != 0 ? Ogre::Real(viewWidth) / Ogre::Real(viewHeight) : 1;
    Ogre::Matrix3 turn;
    // The angle is read in Ogre's current angle unit, which is degrees by default.
    turn.FromEulerAnglesXYZ(Ogre::Radian(0), Ogre::Radian(0), Ogre::Radian(Ogre::Math::AngleUnitsToRadians(mAngle)));
    Ogre::Matrix4 scale = Ogre::Matrix4::IDENTITY;
    scale.setScale(Ogre::Vector3(1, aspect, 1));
    Ogre::Matrix4 toPivot = Ogre::Matrix4::IDENTITY;
    toPivot.makeTrans(pivot);
    Ogre::Matrix4 fromPivot = Ogre::Matrix4::IDENTITY;
    fromPivot.makeTrans(-pivot);
    // Applied from right to left: pivot to the origin, turn, stretch, back again, so the pivot
    // itself stays put. On a 1600x800 view the aspect is 2: a point 0.1 beside the pivot is 80
    // pixels away; turned upright it is 0.1 above, stretched to 0.2, again 80 pixels.
    mTransform = toPivot * scale * Ogre::Matrix4(turn) * fromPivot;
}

CCmdString<CNeedleIndicatorGuiElement> CNeedleIndicatorGuiElement::msCmdNeedleShape(
    &CNeedleIndicatorGuiElement::getNeedleShape, &CNeedleIndicatorGuiElement::setNeedleShape);
CCmdString<CNeedleIndicatorGuiElement> CNeedleIndicatorGuiElement::msCmdRoundPoint(
    &CNeedleIndicatorGuiElement::getRoundPoint, &CNeedleIndicatorGuiElement::setRoundPoint);
CCmdString<CNeedleIndicatorGuiElement> CNeedleIndicatorGuiElement::msCmdNeedleMaterial(
    &CNeedleIndicatorGuiElement::getNeedleMaterial, &CNeedleIndicatorGuiElement::setNeedleMaterial);

CNeedleIndicatorGuiElement::CNeedleIndicatorGuiElement(const Ogre::String& name)
    : CContainerHelper<OgreExt::PanelGuiElement>(name), mNeedle(this)
{
    createParamDictionary("CNeedleIndicatorGuiElement");
}

CNeedleIndicatorGuiElement::~CNeedleIndicatorGuiElement() = default;

const Ogre::String& CNeedleIndicatorGuiElement::getTypeName() const
{
    static const Ogre::String typeName(TypeName);
    return typeName;
}

void CNeedleIndicatorGuiElement::addParams(Ogre::ParamDictionary* dictionary)
{
    dictionary->addParameter(
        Ogre::ParameterDef("needle_shape", "The tri strip defines the needle shape.", Ogre::PT_STRING),
        &msCmdNeedleShape);
    dictionary->addParameter(
        Ogre::ParameterDef("round_point", "The point the needle will turn around.", Ogre::PT_STRING),
        &msCmdRoundPoint);
    dictionary->addParameter(Ogre::ParameterDef("needle_material", "The name of needle material.", Ogre::PT_STRING),
                             &msCmdNeedleMaterial);
}

// The number goes to the needle and not to the base class as a caption. Text that is not a number
// gives angle 0.
void CNeedleIndicatorGuiElement::setCaption(const Ogre::DisplayString& text)
{
    mNeedle.setAngle(Ogre::StringConverter::parseReal(Ogre::String(text), 0));
}

void CNeedleIndicatorGuiElement::updatePositionGeometry()
{
    CContainerHelper<OgreExt::PanelGuiElement>::updatePositionGeometry();
    mNeedle.setBox(_getDerivedLeft(), _getDerivedTop(), getWidth(), getHeight());
}

void CNeedleIndicatorGuiElement::_updateRenderQueue(Ogre::RenderQueue* queue)
{
    CContainerHelper<OgreExt::PanelGuiElement>::_updateRenderQueue(queue);
    // Without geometry or material the render system would have nothing valid to draw.
    if (mVisible && mNeedle.isDrawable())
        queue->addRenderable(&mNeedle, Ogre::RENDER_QUEUE_OVERLAY, Ogre::ushort(mZOrder + 1));
}
}
