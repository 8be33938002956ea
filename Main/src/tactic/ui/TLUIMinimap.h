#pragma once

#include "TLMinimapUnitLayer.h"
#include "TLUIElement.h"

#include <OgreColourValue.h>
#include <OgreCommon.h>
#include <OgreRenderQueueListener.h>
#include <OgreRenderTargetListener.h>
#include <OgreTexture.h>
#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Ogre
{
class Camera;
class RenderTarget;
class SceneManager;
class SceneNode;
}

class TLMinimapFrustumRenderable;
class TLMinimapMarkerRenderable;

// The battle screen's small top view: the terrain and the area outlines as
// the camera "MinimapCam" sees them from straight above ("MinimapTex", drawn
// again only when the view moves or is invalidated), the minimap's own
// markers ("FrustumTex", every frame) and a layer of one pixel per ship and
// aircraft ("tl_minimap_unitlayer.tga", every second frame).  The panel
// "TL/Main/Minimap" shows the three over each other.  The view follows the
// player's camera once it has gone far, and stays inside the battle zone.
// The textures and the camera stay with the engine and are found again by
// the next battle's minimap.  It only draws: nothing the battle's logic
// reads changes.  Main thread only.
class TLUIMinimap : public TLUIElement, public Ogre::RenderTargetListener, public Ogre::RenderQueueListener
{
public:
    static constexpr const char* ELEMENT_NAME = "Minimap";
    static constexpr const char* MAP_TEXTURE = "MinimapTex";
    static constexpr const char* FRUSTUM_TEXTURE = "FrustumTex";
    static constexpr const char* UNIT_LAYER_TEXTURE = "tl_minimap_unitlayer.tga";
    static constexpr const char* CAMERA = "MinimapCam";
    static constexpr const char* CAMERA_NODE = "MinimapCamNode";
    static constexpr const char* FRUSTUM_NODE = "CFNode";
    static constexpr const char* BLINKERS_ROOT = "BlinkersRoot";
    static constexpr const char* PANEL = "TL/Main/Minimap";
    static constexpr int TEXTURE_SIZE = TLMinimapUnitLayer::SIZE;
    // Half the side of the square shown at zoom 1, in world units.
    static constexpr float BASE_RANGE = 12500.0f;
    static constexpr float CAMERA_HEIGHT = 15000.0f;
    // The camera's near clip distance at zoom 1; it shrinks with the zoom.
    static constexpr float BASE_NEAR_CLIP = 19000.0f;
    static constexpr float FAR_CLIP = 100000.0f;
    // How far the player's camera moves (at zoom 1) before the view follows.
    static constexpr float RECENTRE_DISTANCE = 10000.0f;
    // Render-queue groups: the terrain, the area outlines, the minimap's
    // markers and its camera footprint with the weapon ranges.
    static constexpr Ogre::uint8 TERRAIN_GROUP = 10;
    static constexpr Ogre::uint8 TERRAIN_DETAIL_GROUP = 30;
    static constexpr Ogre::uint8 AREA_OUTLINE_GROUP = 80;
    static constexpr Ogre::uint8 MARKER_GROUP = 81;
    static constexpr Ogre::uint8 FOOTPRINT_GROUP = 82;

    // Over the battle's scene manager (not owned); draws the map once.
    explicit TLUIMinimap(Ogre::SceneManager* scene);
    ~TLUIMinimap() override;

    // The minimap takes nothing from the interface's configuration.
    void init(const AttributeRef& config) override { (void)config; }
    void update() override;
    // Never in the editor; otherwise while the panel "TL/Main/Minimap"
    // exists and is visible.
    bool isShown() const override;

    // The map is drawn again at the next update.
    void invalidate() { mDirty = true; }
    bool isDirty() const { return mDirty; }
    // Moves the view; inside the battle zone when there is one.  Draws
    // nothing: callers invalidate.
    void setCentre(float x, float z);
    // Pulls the present centre inside the battle zone.
    void recentre();
    // Larger values show a smaller part of the map; a scale that is not a
    // positive finite number is refused (logged).
    void setScale(float scale);
    float getScale() const { return mZoom; }
    // What the click handlers read: the view's centre (x, z; y is the
    // camera's height), half its side and the layer's scale.
    const Ogre::Vector3& getCentre() const { return mCentre; }
    float getRange() const { return mRange; }
    float getPixelsPerUnit() const { return mPixelsPerUnit; }

    // Blinkers: squares that mark points of interest, ids from 1, never
    // given twice.  Removing an id that is not there does nothing.
    int addBlinker(const Ogre::Vector3& position);
    void removeBlinker(int id);
    // Null for an id that is not there.
    TLMinimapMarkerRenderable* getBlinker(int id) const;
    // The overview camera shows the ground it sees while it is on.
    void setFrustumVisible(bool visible);
    const TLMinimapFrustumRenderable* getFrustumRenderable() const { return mFrustum.get(); }
    Ogre::SceneNode* getBlinkersRoot() const { return mBlinkersRoot; }

    // The camera is put at the centre, the terrain takes its detail for the
    // top view and "MinimapTex" is drawn.
    void renderMap();
    // The minimap draws one of its two textures now; the level's own
    // render-queue hook leaves such a pass alone.
    bool isRenderingOwnView() const { return mInMapPass || mInFrustumPass; }

    static std::uint32_t readPixelFromConfig(const std::string& path)
    {
        return TLMinimapUnitLayer::readPixelFromConfig(path);
    }
    const TLMinimapUnitLayer& getUnitLayer() const { return mUnitLayer; }
    // How often the unit layer was redrawn.
    int getUnitLayerRedraws() const { return mUnitLayerRedraws; }
    Ogre::Camera* getCamera() const { return mCamera; }
    Ogre::RenderTarget* getMapTarget() const { return mMapTarget; }
    Ogre::RenderTarget* getFrustumTarget() const { return mFrustumTarget; }

    // Ogre::RenderTargetListener: the two texture passes.
    void preRenderTargetUpdate(const Ogre::RenderTargetEvent& event) override;
    void postRenderTargetUpdate(const Ogre::RenderTargetEvent& event) override;
    // Ogre::RenderQueueListener: each pass draws only its own groups.
    void renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String& invocation, bool& skip) override;

private:
    // The render target of the texture `name`, found again or made.
    Ogre::RenderTarget* findOrCreateTarget(const std::string& name, Ogre::PixelFormat format);
    // The materials that name the new texture draw it from now on.
    static void showInMaterials(const Ogre::TexturePtr& texture);
    void makeCamera();
    void applyProjection();
    void addViewport(Ogre::RenderTarget* target);
    void makeNodes();
    void followPlayerCamera();
    void redrawUnitLayer();
    void uploadUnitLayer();
    void saveFogAndSwitchOff();
    void restoreFog();
    void detachFromTarget(Ogre::RenderTarget* target);
    void destroyNodes();

    Ogre::SceneManager* mScene;
    Ogre::RenderTarget* mMapTarget = nullptr;
    Ogre::RenderTarget* mFrustumTarget = nullptr;
    Ogre::Camera* mCamera = nullptr;
    Ogre::SceneNode* mCameraNode = nullptr;
    Ogre::SceneNode* mFrustumNode = nullptr;
    Ogre::SceneNode* mBlinkersRoot = nullptr;
    std::unique_ptr<TLMinimapFrustumRenderable> mFrustum;
    std::map<int, std::unique_ptr<TLMinimapMarkerRenderable>> mBlinkers;
    int mLastBlinkerId = 0;
    Ogre::TexturePtr mUnitLayerTexture;
    Ogre::Vector3 mCentre = Ogre::Vector3::ZERO;
    Ogre::Vector3 mReference = Ogre::Vector3::ZERO;
    float mZoom = 1.0f;
    float mRange = BASE_RANGE;
    float mPixelsPerUnit = TEXTURE_SIZE / (2.0f * BASE_RANGE);
    bool mDirty = false;
    float mRedrawTimer = 666.0f;
    bool mInMapPass = false;
    bool mInFrustumPass = false;
    int mUnitLayerRedraws = 0;

    Ogre::FogMode mFogMode = Ogre::FOG_NONE;
    Ogre::ColourValue mFogColour = Ogre::ColourValue::White;
    float mFogDensity = 0.001f;
    float mFogStart = 0.0f;
    float mFogEnd = 1.0f;

    TLMinimapUnitLayer mUnitLayer;
};
