/*
 * Builds the picture in the minimap panel out of two render textures and one texture filled from
 * memory. The constructor finds or makes both targets, then the camera they share, their viewports
 * and the scene nodes, and draws the map once. After that, an update lets the player's camera move
 * the view, draws the map if it is marked dirty, draws the marker texture and, when the timer is
 * due, the unit layer. Drawing a target calls back into the object, which raises a pass flag that
 * the render-queue callback reads to decide which groups to skip.
 */
#include "TLUIMinimap.h"

#include "Log.h"
#include "QMCC.h"
#include "TLArea.h"
#include "TLMinimapFrustumRenderable.h"
#include "TLMinimapMarkerRenderable.h"
#include "TLTerrainManager.h"
#include "TLTerrainPiece.h"
#include "TLUIHost.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreCamera.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreMaterialManager.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderTarget.h>
#include <OgreRenderTexture.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <cmath>

namespace
{
const char* const DESTRUCTOR = "TLUIMinimap::~TLUIMinimap";
// What the timer gains each frame, and what it must reach: the layer is
// redrawn every second frame, at once after the view moved.
constexpr float TIMER_STEP = 0.1f;
// This is exactly twice the step, also as floats: after a redraw the timer goes 0, 0.1, 0.2, and
// 0.2 is not below the limit, so the second frame redraws.
constexpr float TIMER_DUE = 0.2f;
constexpr float TIMER_AFTER_RECENTRE = 100.0f;
// Far enough that the first update always recentres.
const Ogre::Vector3 FIRST_REFERENCE_OFFSET(100000.0f, 0.0f, 100000.0f);
// The camera looks straight down with north (-z) at the top of the image,
// so that the terrain lines up with the unit layer's rows.
const Ogre::Quaternion LOOKING_DOWN(Ogre::Degree(-90.0f), Ogre::Vector3::UNIT_X);
// The projection's depth: from just below the camera to far under the sea,
// whatever the zoom, so that the range circles above the ships stay drawn.
constexpr float DEPTH_NEAR = 1.0f;

// Runs one step of the teardown by itself: a failure is logged and the next
// step runs.
template <class Step>
void tearDownStep(const char* text, Step step)
{
    try
    {
        step();
    }
    catch (const Ogre::Exception&)
    {
        logError(DESTRUCTOR, text);
    }
    catch (...)
    {
        logError(DESTRUCTOR, "Unknown error in ~TLUIMinimap");
    }
}
}

TLUIMinimap::TLUIMinimap(Ogre::SceneManager* scene) : TLUIElement(ELEMENT_NAME), mScene(scene)
{
    // The centre comes first because makeCamera places the camera node there. The camera must
    // exist before a viewport can be given it, and the map can be drawn only once its target has a
    // viewport.
    setCentre(0.0f, 0.0f);
    mMapTarget = findOrCreateTarget(MAP_TEXTURE, Ogre::PF_A8R8G8B8);
    mFrustumTarget = findOrCreateTarget(FRUSTUM_TEXTURE, Ogre::PF_A8R8G8B8);
    mScene->addRenderQueueListener(this);
    makeCamera();
    addViewport(mMapTarget);
    addViewport(mFrustumTarget);
    makeNodes();
    renderMap();
}

Ogre::RenderTarget* TLUIMinimap::findOrCreateTarget(const std::string& name, Ogre::PixelFormat format)
{
    Ogre::RenderTarget* target = Ogre::Root::getSingleton().getRenderTarget(name);
    if (target == nullptr)
    {
        // The engine names a texture's own target itself: the texture is
        // found by name instead.
        Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
        Ogre::TexturePtr texture = textures.getByName(name, Ogre::RGN_INTERNAL);
        // The panel's materials name the texture before it exists: what
        // their loading left under the name is no render target.
        if (texture && (texture->getUsage() & Ogre::TU_RENDERTARGET) == 0)
        {
            textures.remove(texture);
            texture.reset();
        }
        if (!texture)
            texture = textures.createManual(name, Ogre::RGN_INTERNAL, Ogre::TEX_TYPE_2D, TEXTURE_SIZE, TEXTURE_SIZE, 0,
                                           format, Ogre::TU_RENDERTARGET);
        target = texture->getBuffer()->getRenderTarget();
    }
    // A panel material read again since the last battle names the texture
    // by its unit alone.
    if (Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().getByName(name, Ogre::RGN_INTERNAL))
        showInMaterials(texture);
    target->setActive(false);
    target->setAutoUpdated(false);
    target->removeAllListeners();
    target->addListener(this);
    return target;
}

// Walks every material the manager knows down to its texture units. A unit matches by its
// texture's name or, when that is empty, by its own name, and is then given the texture itself, so
// it no longer depends on a lookup.
void TLUIMinimap::showInMaterials(const Ogre::TexturePtr& texture)
{
    Ogre::ResourceManager::ResourceMapIterator it = Ogre::MaterialManager::getSingleton().getResourceIterator();
    while (it.hasMoreElements())
    {
        const Ogre::MaterialPtr material = Ogre::static_pointer_cast<Ogre::Material>(it.getNext());
        for (Ogre::Technique* technique : material->getTechniques())
            for (Ogre::Pass* pass : technique->getPasses())
                for (Ogre::TextureUnitState* unit : pass->getTextureUnitStates())
                    if (unit->getTextureName() == texture->getName()
                        || (unit->getTextureName().empty() && unit->getName() == texture->getName()))
                        unit->setTexture(texture);
    }
}

void TLUIMinimap::makeCamera()
{
    mCamera = mScene->hasCamera(CAMERA) ? mScene->getCamera(CAMERA) : mScene->createCamera(CAMERA);
    mCameraNode = mCamera->getParentSceneNode();
    if (mCameraNode == nullptr)
    {
        mCameraNode = mScene->hasSceneNode(CAMERA_NODE) ? mScene->getSceneNode(CAMERA_NODE)
                                                        : mScene->getRootSceneNode()->createChildSceneNode(CAMERA_NODE);
        mCameraNode->attachObject(mCamera);
    }
    mCameraNode->setFixedYawAxis(false);
    mCameraNode->setOrientation(LOOKING_DOWN);
    mCameraNode->setPosition(mCentre);
    // At zoom 1 this is 19000 while the camera hangs at 15000, so used for drawing it would cut
    // away everything higher than -4000. applyProjection, called last, puts in a projection whose
    // depth starts at 1.
    mCamera->setNearClipDistance(BASE_NEAR_CLIP / mZoom);
    mCamera->setFarClipDistance(FAR_CLIP);
    mCamera->setFOVy(Ogre::Degree(90.0f));
    mCamera->setProjectionType(Ogre::PT_ORTHOGRAPHIC);
    applyProjection();
}

// The near clip distance keeps its meaning for those who read it, but the
// square shown and the depth drawn are the projection's own: the terrain's
// image must cover exactly the unit layer's square.
void TLUIMinimap::applyProjection()
{
    const float side = 2.0f * mRange;
    mCamera->setOrthoWindow(side, side);
    Ogre::Matrix4 projection = Ogre::Matrix4::ZERO;
    // With a range of 12500 the side is 25000 and the factor 0.00008, so a point 12500 from the
    // centre lands at 1, the edge of the image.
    projection[0][0] = 2.0f / side;
    projection[1][1] = 2.0f / side;
    // The two depth terms map a distance of 1 to -1 and of 100000 to 1. The last element keeps w
    // at 1, so sizes do not change with distance.
    projection[2][2] = -2.0f / (FAR_CLIP - DEPTH_NEAR);
    projection[2][3] = -(FAR_CLIP + DEPTH_NEAR) / (FAR_CLIP - DEPTH_NEAR);
    projection[3][3] = 1.0f;
    mCamera->setCustomProjectionMatrix(true, projection);
}

void TLUIMinimap::addViewport(Ogre::RenderTarget* target)
{
    if (target->getNumViewports() > 0)
        return;
    Ogre::Viewport* view = target->addViewport(mCamera, 0, 0.0f, 0.0f, 1.0f, 1.0f);
    view->setClearEveryFrame(true);
    view->setBackgroundColour(Ogre::ColourValue(0.0f, 0.0f, 0.0f, 0.0f));
    view->setOverlaysEnabled(false);
}

// A "BlinkersRoot" that outlived the last battle's minimap is taken again:
// the engine refuses a second node of the name.
void TLUIMinimap::makeNodes()
{
    Ogre::SceneNode* root = mScene->getRootSceneNode();
    mFrustumNode = root->createChildSceneNode(FRUSTUM_NODE, Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
    const Ogre::Camera* player = TLUnitHost::get() != nullptr ? TLUnitHost::get()->getMainCamera() : nullptr;
    // The lambda reads the zoom through this object at the time of the call, so later setScale
    // calls count and the renderable must not outlive the minimap.
    mFrustum = std::make_unique<TLMinimapFrustumRenderable>(player, [this] { return mZoom; });
    mFrustumNode->attachObject(mFrustum.get());
    mBlinkersRoot = mScene->hasSceneNode(BLINKERS_ROOT)
                        ? mScene->getSceneNode(BLINKERS_ROOT)
                        : root->createChildSceneNode(BLINKERS_ROOT, Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
}

int TLUIMinimap::addBlinker(const Ogre::Vector3& position)
{
    auto marker = std::make_unique<TLMinimapMarkerRenderable>([this] { return mZoom; });
    const int id = ++mLastBlinkerId;
    Ogre::SceneNode* node = mBlinkersRoot->createChildSceneNode("blinker_" + QMCC::makeUniqueNumberedName(), position,
                                                                Ogre::Quaternion::IDENTITY);
    node->attachObject(marker.get());
    node->setScale(TLMinimapMarkerRenderable::SIZE, 1.0f, TLMinimapMarkerRenderable::SIZE);
    mBlinkers[id] = std::move(marker);
    return id;
}

void TLUIMinimap::removeBlinker(int id)
{
    const auto found = mBlinkers.find(id);
    if (found == mBlinkers.end())
        return;
    // The node is destroyed while the marker still exists, because a dying scene node detaches its
    // objects and touches them in doing so.
    if (Ogre::SceneNode* node = found->second->getParentSceneNode())
        mBlinkersRoot->removeAndDestroyChild(node->getName());
    mBlinkers.erase(found);
}

TLMinimapMarkerRenderable* TLUIMinimap::getBlinker(int id) const
{
    const auto found = mBlinkers.find(id);
    return found != mBlinkers.end() ? found->second.get() : nullptr;
}

void TLUIMinimap::setFrustumVisible(bool visible)
{
    mFrustum->setFootprintVisible(visible);
}

TLUIMinimap::~TLUIMinimap()
{
    // The targets outlive this object, so they must forget it as a listener before it dies. The
    // viewports go too, and addViewport makes new ones for the next minimap.
    detachFromTarget(mMapTarget);
    detachFromTarget(mFrustumTarget);
    mScene->removeRenderQueueListener(this);
    destroyNodes();
}

void TLUIMinimap::detachFromTarget(Ogre::RenderTarget* target)
{
    target->removeAllListeners();
    target->removeAllViewports();
}

void TLUIMinimap::destroyNodes()
{
    tearDownStep("mCFNode->detachAllObjects()", [this] { mFrustumNode->detachAllObjects(); });
    mFrustum.reset();
    tearDownStep("mCFNode->getParent()->removeChild(mCFNode->getName())",
                 [this] { mFrustumNode->getParent()->removeChild(mFrustumNode->getName()); });
    tearDownStep("mCFNode->getCreator()->destroySceneNode(mCFNode->getName())", [this] {
        if (mFrustumNode->getCreator() != nullptr)
            mFrustumNode->getCreator()->destroySceneNode(mFrustumNode->getName());
    });
    // The nodes go before the markers, as in removeBlinker. The root itself stays in the scene for
    // makeNodes to take again.
    tearDownStep("mBlinkersRoot->removeAndDestroyAllChildren()",
                 [this] { mBlinkersRoot->removeAndDestroyAllChildren(); });
    tearDownStep("killObjects(mBlinkers)", [this] { mBlinkers.clear(); });
}

bool TLUIMinimap::isShown() const
{
    if (TLUnitHost::editorModeOn())
        return false;
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    if (overlays == nullptr || !overlays->hasOverlayElement(PANEL))
        return false;
    return overlays->getOverlayElement(PANEL)->getParameter("visible") == "true";
}

void TLUIMinimap::setCentre(float x, float z)
{
    mCentre = Ogre::Vector3(x, CAMERA_HEIGHT, z);
    recentre();
}

void TLUIMinimap::recentre()
{
    if (const TLArea* zone = TLUIHost::get().getBattleZone())
    {
        // The second argument is half the side shown, for example 6250 at zoom 2. The height is
        // then replaced, since the camera has to keep its own. Without a battle zone the centre
        // stays as given.
        mCentre = zone->getNearestInsidePoint(mCentre, BASE_RANGE / mZoom);
        mCentre.y = CAMERA_HEIGHT;
    }
}

void TLUIMinimap::setScale(float scale)
{
    // The comparison is negated so that NaN, which is not greater than anything, is refused along
    // with zero and negative values; isfinite then stops infinity.
    if (!(scale > 0.0f) || !std::isfinite(scale))
    {
        logError("TLUIMinimap::setScale", "The minimap's scale must be a positive number, not " + std::to_string(scale));
        return;
    }
    mZoom = scale;
    // At scale 2 the range becomes 6250 and a world unit gets twice the pixels it has at scale 1.
    // Recentring waits until last because it reads the new zoom, and it changes only mCentre: the
    // camera node follows in renderMap.
    mRange = BASE_RANGE / scale;
    mCamera->setNearClipDistance(BASE_NEAR_CLIP / scale);
    mPixelsPerUnit = TEXTURE_SIZE / (2.0f * mRange);
    applyProjection();
    mDirty = true;
    recentre();
}

void TLUIMinimap::update()
{
    if (!isShown())
        return;
    // Following comes first so that a view moved in this frame is also drawn in it. While the
    // panel is hidden, a pending dirty mark waits here until it is shown again.
    followPlayerCamera();
    if (mDirty)
    {
        renderMap();
        mDirty = false;
        // This lifts the timer over its limit, so the ships are placed for the new view in the
        // same frame as the terrain.
        mRedrawTimer = TIMER_AFTER_RECENTRE;
    }
    mFrustumTarget->update();
    mRedrawTimer += TIMER_STEP;
    if (mRedrawTimer < TIMER_DUE)
        return;
    mRedrawTimer = 0.0f;
    mDirty = false;
    redrawUnitLayer();
}

// While the player holds the left button (dragging on the minimap, or a
// selection) the view stays put; it catches up once he lets go.
void TLUIMinimap::followPlayerCamera()
{
    const Ogre::Camera* player = TLUnitHost::get() != nullptr ? TLUnitHost::get()->getMainCamera() : nullptr;
    if (player == nullptr)
        return;
    const Ogre::Vector3 position = player->getDerivedPosition();
    mFrustumNode->setPosition(position);
    mFrustumNode->setOrientation(player->getDerivedOrientation());
    // A reference of exactly zero means that none has been taken yet.
    if (mReference == Ogre::Vector3::ZERO)
        mReference = position + FIRST_REFERENCE_OFFSET;
    Ogre::Vector3 moved = position - mReference;
    moved.y = 0.0f;
    // Height is left out of the distance, and the limit shrinks with the zoom: 10000 at zoom 1,
    // 5000 at zoom 2. The new reference is the camera's own position, not the centre, which
    // recentre may have pulled elsewhere.
    if (moved.length() > RECENTRE_DISTANCE / mZoom && !TLUIHost::get().isLeftMouseButtonDown())
    {
        mDirty = true;
        mReference = position;
        setCentre(position.x, position.z);
    }
}

void TLUIMinimap::renderMap()
{
    // The camera has to stand at the new centre before the terrain pieces are updated for it and
    // the target is drawn. Both targets share it, so the marker texture moves along.
    mCameraNode->setPosition(mCentre);
    if (theTLTerrainManager != nullptr)
        for (const SharedRef<TLTerrainEntry>& entry : theTLTerrainManager->getEntries())
            entry->piece->update(mCamera, true);
    mMapTarget->update();
}

void TLUIMinimap::redrawUnitLayer()
{
    TLMinimapUnitLayer::View view;
    view.centre = mCentre;
    view.range = mRange;
    view.pixelsPerUnit = mPixelsPerUnit;
    TLUnitHost* host = TLUnitHost::get();
    view.myPlayer = host != nullptr ? host->getMyPlayerNum() : 0;
    view.network = host != nullptr && host->hasNetClient();
    static const std::vector<TLUnit*> NO_UNITS;
    mUnitLayer.redraw(theTLUnitManager != nullptr ? theTLUnitManager->getUnitsInNameOrder() : NO_UNITS, view);
    ++mUnitLayerRedraws;
    uploadUnitLayer();
}

void TLUIMinimap::uploadUnitLayer()
{
    // The texture is looked up until it is found and then kept. If it is absent or not loaded,
    // these pixels are not shown and the next redraw tries again.
    if (!mUnitLayerTexture)
        mUnitLayerTexture = Ogre::TextureManager::getSingleton().getByName(UNIT_LAYER_TEXTURE,
                                                                           Ogre::RGN_AUTODETECT);
    if (!mUnitLayerTexture || !mUnitLayerTexture->isLoaded())
        return;
    const Ogre::PixelBox layer(TEXTURE_SIZE, TEXTURE_SIZE, 1, Ogre::PF_A8R8G8B8,
                               const_cast<std::uint32_t*>(mUnitLayer.data()));
    mUnitLayerTexture->getBuffer()->blitFromMemory(layer);
}

void TLUIMinimap::preRenderTargetUpdate(const Ogre::RenderTargetEvent& event)
{
    mInMapPass = event.source == mMapTarget;
    mInFrustumPass = event.source == mFrustumTarget;
    if (!mInMapPass)
        return;
    TLUIHost::get().applyMinimapLighting();
    saveFogAndSwitchOff();
}

void TLUIMinimap::postRenderTargetUpdate(const Ogre::RenderTargetEvent& event)
{
    (void)event;
    if (mInMapPass)
    {
        TLUIHost::get().restoreMinimapLighting();
        restoreFog();
    }
    // The render-queue listener hears other passes over this scene too; with both flags down it
    // leaves their groups alone.
    mInMapPass = false;
    mInFrustumPass = false;
}

void TLUIMinimap::saveFogAndSwitchOff()
{
    mFogMode = mScene->getFogMode();
    mFogColour = mScene->getFogColour();
    mFogDensity = mScene->getFogDensity();
    mFogStart = mScene->getFogStart();
    mFogEnd = mScene->getFogEnd();
    mScene->setFog(Ogre::FOG_NONE, mFogColour, mFogDensity, mFogStart, mFogEnd);
}

void TLUIMinimap::restoreFog()
{
    mScene->setFog(mFogMode, mFogColour, mFogDensity, mFogStart, mFogEnd);
}

void TLUIMinimap::renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String& invocation, bool& skip)
{
    (void)invocation;
    // Group 81, for example, is skipped in the map pass and drawn in the marker pass. The flag is
    // only ever set to true, so a skip asked for by another listener stands.
    if (mInMapPass && queueGroupId != TERRAIN_GROUP && queueGroupId != TERRAIN_DETAIL_GROUP &&
        queueGroupId != AREA_OUTLINE_GROUP)
        skip = true;
    if (mInFrustumPass && queueGroupId != MARKER_GROUP && queueGroupId != FOOTPRINT_GROUP)
        skip = true;
}
