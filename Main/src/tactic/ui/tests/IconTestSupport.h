/*
 * Supplies what the icon manager needs from the battle's data and the screen: an overlay script
 * with its templates, bare materials, a render target that has only a size, and a UI host whose
 * answers are plain fields. The two loading functions need Ogre's overlay and material managers to
 * exist, and may be called repeatedly because they skip what is already there.
 */
#pragma once

#include "TLIconManager.h"
#include "NetGameDescription.h"
#include "TLUIHost.h"

#include <OgreDataStream.h>
#include <OgreMaterialManager.h>
#include <OgreOverlayManager.h>
#include <OgrePass.h>
#include <OgreRenderTarget.h>
#include <OgreTechnique.h>

#include <memory>
#include <string>

// The icons' overlay and templates as the battle's data holds them, for
// tests without game data.
inline constexpr const char* ICON_OVERLAY_SCRIPT = R"(
template container Panel(TL/GuiVisibleIcon/Panel/Enemy)
{
    metrics_mode pixels width 80 height 24
    element TextArea(Text) { metrics_mode pixels width 80 height 24 colour 1 0 0 }
}
template container Panel(TL/GuiVisibleIcon/Panel/Me)
{
    metrics_mode pixels width 80 height 24
    element TextArea(TL/GuiVisibleIcon/Panel/Me/Text) { metrics_mode pixels width 80 height 24 colour 0 1 0 }
}
template element Panel(TL/GuiVisibleIcon/Arrow/Panel) { metrics_mode pixels width 16 height 12 }
template element TextArea(TL/GuiVisibleIcon/Text/Enemy) { metrics_mode pixels width 60 height 30 }
template element TextArea(TL/GuiVisibleIcon/Text/Me) { metrics_mode pixels width 60 height 30 }
TL/GuiVisibleIcon
{
    container Panel(TL/GuiVisibleIcon/Panel) { metrics_mode pixels width 400 height 400 }
}
)";

// A window of a fixed size that draws nothing.
class FixedSizeWindow : public Ogre::RenderTarget
{
public:
    FixedSizeWindow(unsigned width, unsigned height)
    {
        // Sets the base class's fields directly, since no real surface exists to take a size from;
        // 400 by 400 here is what callers read back as width and height.
        mName = "IconTestWindow";
        mWidth = width;
        mHeight = height;
    }
    // This and the next override are there because the base class leaves them pure virtual;
    // nothing is copied.
    void copyContentsToMemory(const Ogre::Box&, const Ogre::PixelBox&, FrameBuffer) override {}
    bool requiresTextureFlipping() const override { return false; }
};

class IconTestUIHost : public TLUIHost
{
public:
    // The getters read the fields at each call, so a test can change the target, the aimed unit or
    // the rules between two frames.
    Ogre::RenderTarget* getMainRenderTarget() const override { return window; }
    TLUnit* getAimedUnit() const override { return aimed; }
    Ogre::SceneManager* getSceneManager() const override { return scene; }
    bool getNetworkGameDescription(NetGameDescription& out) const override
    {
        // Without rules the result is false and out keeps what the caller had in it.
        if (rules)
            out = *rules;
        return rules != nullptr;
    }
    bool isInterfaceDisabledByScript() const override { return interfaceDisabled; }
    Ogre::RenderTarget* window = nullptr;
    TLUnit* aimed = nullptr;
    bool interfaceDisabled = false;
    // Null keeps the billboards out of the tests of the screen icons.
    Ogre::SceneManager* scene = nullptr;
    // The network game's rules; null without a network client.
    const NetGameDescription* rules = nullptr;
};

inline void loadIconOverlay()
{
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    // A loaded overlay is left alone, so its elements are not defined a second time.
    if (overlays.getByName("TL/GuiVisibleIcon") != nullptr)
        return;
    // The stream takes a pointer to writable memory, so the constant text is copied into a string
    // that outlives it; the stream does not free the buffer.
    std::string script = ICON_OVERLAY_SCRIPT;
    Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream("IconTest.overlay", script.data(), script.size(), false, true));
    overlays.parseScript(stream, "General");
}

inline void makeIconMaterials()
{
    for (const char* name : {"TL/GuiVisibleIcon/Panel", "TL/GuiVisibleIcon/Arrow/Panel/Enemy",
                             "TL/GuiVisibleIcon/Arrow/Panel/Me"})
    {
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        // Creating a material under a name already taken would throw.
        if (materials.resourceExists(name, "General"))
            continue;
        Ogre::MaterialPtr material = materials.create(name, "General");
        // A new material comes with one technique and one pass but no texture unit; the empty unit
        // gives code that sets the texture something to work on.
        material->getTechnique(0)->getPass(0)->createTextureUnitState();
    }
}
