#pragma once

#include "QMGuiCtrls/CCmdString.h"
#include "QMGuiCtrls/CContainerHelper.h"

#include <OgreExt/PanelGuiElement.h>

#include <OgreMatrix4.h>
#include <OgreRenderOperation.h>
#include <OgreRenderable.h>

#include <vector>

namespace QM
{
// "NeedleIndicator": a gauge face (the panel) with a needle drawn over it and
// turned about a pivot.  The caption is the needle's angle in degrees,
// counter-clockwise; a caption that is no number turns it to 0.  The needle's
// shape and pivot are fractions of the control's box.  Gauges are laid out in
// relative metrics.  Main thread only.
class CNeedleIndicatorGuiElement : public CContainerHelper<OgreExt::PanelGuiElement>
{
public:
    static constexpr char TypeName[] = "NeedleIndicator";

    // The needle: a triangle strip in clip space, queued right above the face
    // and drawn with the face's identity projection and view.
    class CNeedle : public Ogre::Renderable
    {
    public:
        explicit CNeedle(Ogre::Renderable* owner);
        ~CNeedle() override;
        CNeedle(const CNeedle&) = delete;
        CNeedle& operator=(const CNeedle&) = delete;

        // "x1 y1 x2 y2 …", at least three points; a malformed text is logged
        // and the old shape stays.
        void setShape(const Ogre::String& text);
        Ogre::String getShape() const;
        // "x y"; further numbers are ignored, fewer are logged and change nothing.
        void setRoundPoint(const Ogre::String& text);
        Ogre::String getRoundPoint() const;
        // An unknown material leaves the needle without one (logged).
        void setMaterialName(const Ogre::String& name);
        const Ogre::String& getMaterialName() const { return mMaterialName; }

        // Degrees.
        void setAngle(Ogre::Real angle);
        Ogre::Real getAngle() const { return mAngle; }
        // Screen fractions.
        void setBox(Ogre::Real left, Ogre::Real top, Ogre::Real width, Ogre::Real height);

        // True once it has a shape, a material and geometry to draw.
        bool isDrawable() const;

        const Ogre::MaterialPtr& getMaterial() const override { return mMaterial; }
        void getRenderOperation(Ogre::RenderOperation& op) override { op = mRenderOp; }
        void getWorldTransforms(Ogre::Matrix4* xform) const override { *xform = mTransform; }
        Ogre::Real getSquaredViewDepth(const Ogre::Camera* camera) const override
        {
            return mOwner->getSquaredViewDepth(camera);
        }
        const Ogre::LightList& getLights() const override { return mOwner->getLights(); }

    private:
        void updateRop();
        void updateTransform();

        std::vector<Ogre::Real> mShape;
        Ogre::Real mPivotX = 0;
        Ogre::Real mPivotY = 0;
        Ogre::String mMaterialName;
        Ogre::MaterialPtr mMaterial;
        Ogre::Renderable* mOwner;
        Ogre::Real mAngle = 0;
        Ogre::Matrix4 mTransform = Ogre::Matrix4::IDENTITY;
        Ogre::RenderOperation mRenderOp;
        Ogre::Real mBoxLeft = 0;
        Ogre::Real mBoxTop = 0;
        Ogre::Real mBoxWidth = 0;
        Ogre::Real mBoxHeight = 0;
    };

    explicit CNeedleIndicatorGuiElement(const Ogre::String& name);
    ~CNeedleIndicatorGuiElement() override;

    const Ogre::String& getTypeName() const override;

    // The angle in degrees; the text is not kept as a caption.
    void setCaption(const Ogre::DisplayString& text) override;

    void setNeedleShape(const Ogre::String& text) { mNeedle.setShape(text); }
    Ogre::String getNeedleShape() const { return mNeedle.getShape(); }
    void setRoundPoint(const Ogre::String& text) { mNeedle.setRoundPoint(text); }
    Ogre::String getRoundPoint() const { return mNeedle.getRoundPoint(); }
    void setNeedleMaterial(const Ogre::String& name) { mNeedle.setMaterialName(name); }
    Ogre::String getNeedleMaterial() const { return mNeedle.getMaterialName(); }

    const CNeedle& getNeedle() const { return mNeedle; }
    CNeedle& getNeedle() { return mNeedle; }

    void _updateRenderQueue(Ogre::RenderQueue* queue) override;

protected:
    void updatePositionGeometry() override;
    void addParams(Ogre::ParamDictionary* dictionary) override;

private:
    CNeedle mNeedle;

    static CCmdString<CNeedleIndicatorGuiElement> msCmdNeedleShape;
    static CCmdString<CNeedleIndicatorGuiElement> msCmdRoundPoint;
    static CCmdString<CNeedleIndicatorGuiElement> msCmdNeedleMaterial;
};
}
