#pragma once

#include "QMGuiCtrls/CCmdString.h"

#include <OgreExt/GuiContainer.h>

#include <cstdint>

namespace QM
{
// "Layout": an invisible container that places and sizes each child within its
// own area by the flags of its "layout" parameter (left, center, right, top,
// middle, bottom; left with right, or top with bottom, stretch).  It lays the
// children out whenever its position is recomputed or the viewport changes.
// Main thread only.
class CLayoutGuiElement : public OgreExt::GuiContainer
{
public:
    enum LayoutFlag : std::uint32_t
    {
        LF_LEFT = 1,
        LF_CENTER = 2,
        LF_RIGHT = 4,
        LF_TOP = 8,
        LF_MIDDLE = 16,
        LF_BOTTOM = 32
    };

    explicit CLayoutGuiElement(const Ogre::String& name);
    ~CLayoutGuiElement() override;

    const Ogre::String& getTypeName() const override;
    void initialise() override {}

    // The set flags' words joined by "|" in flag order; empty with none.
    Ogre::String getLayout() const;
    // Words are split at "|" and trimmed; unknown words (letter case counts)
    // are ignored.  Replaces the flags; the next update lays out.
    void setLayout(const Ogre::String& value);
    std::uint32_t getLayoutFlags() const { return mFlags; }

    void _updateFromParent() override;
    void _updateRenderQueue(Ogre::RenderQueue* queue) override;
    void getRenderOperation(Ogre::RenderOperation& /*op*/) override {}

    // Places every child now (nothing while the viewport has no height).
    void layoutChildren();

protected:
    static constexpr char TypeName[] = "Layout";
    friend class QuillmarGuiPlugin;

    void updatePositionGeometry() override;
    void updateTextureGeometry() override {}
    void addBaseParameters() override;

private:
    std::uint32_t mFlags = LF_LEFT | LF_TOP;

    static CCmdString<CLayoutGuiElement> msCmdLayout;
};
}
