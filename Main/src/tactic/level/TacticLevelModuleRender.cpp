// The battle's hook between the engine's queue groups: the cockpit pass, the
// reflection's hand-drawn sky and mirrored objects, the water surface and the
// sun's occlusion probes.  Picture only: nothing here touches the battle's
// logic.

#include "TacticLevelModule.h"

#include "Log.h"
#include "PGCamera.h"
#include "TLRenderPasses.h"
#include "TacticLevelRenderQueues.h"
#include "TLUIMinimap.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwareOcclusionQuery.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRenderQueue.h>
#include <OgreRenderSystem.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>
#include <OgreViewport.h>

#include <string>
#include <vector>

namespace
{
const char* const HOOK_READ_SUN_QUERY = "TacticLevelModule::renderQueueEnded";
const char* const HOOK_SKY_DOME = "QMSkyDome";
const char* const HOOK_FLARES_ROOT = TacticLevelRenderQueues::FLARES_ROOT;
const char* const HOOK_MIRRORED_SKY_SUFFIX = "/SeaMirror";

const Ogre::uint8 HOOK_FIRST_QUEUE = 8;
const Ogre::uint8 HOOK_WATER_QUEUE = 20;
const Ogre::uint8 HOOK_LANDSCAPE_QUEUE = 30;
const Ogre::uint8 HOOK_MAIN_QUEUE = 50;
const Ogre::uint8 HOOK_MIRRORED_QUEUE = 61;
const Ogre::uint8 HOOK_OTHER_PASS_FIRST = 80;
const Ogre::uint8 HOOK_OTHER_PASS_LAST = 82;
const Ogre::uint8 HOOK_TRACER_QUEUE = 91;
const Ogre::uint8 HOOK_SUN_PROBE_QUEUE = TacticLevelRenderQueues::SUN_PROBE_QUEUE;
const Ogre::uint8 HOOK_COCKPIT_QUEUE = 96;
const Ogre::uint8 HOOK_FLARE_PROBE_QUEUE = TacticLevelRenderQueues::FLARE_PROBE_QUEUE;
const Ogre::uint8 HOOK_FLARES_QUEUE = TacticLevelRenderQueues::FLARES_QUEUE;

const float HOOK_FAR_CLIP = 15000.0f;
const float HOOK_MAIN_FAR_CLIP = 7500.0f;
// The waves move this far per frame at game speed 1.
const float HOOK_WAVE_STEP = 25.0f;

// The sky dome and the mirrored objects go into a reflection once, however
// many of its groups reach the hook.
bool gReflectedSkyDrawn = false;
// The plane that cuts the main group is in place.
bool gMainGroupClipped = false;

// The render system when it clips by planes of its user's own, else null.
Ogre::RenderSystem* clippingSystem(Ogre::SceneManager& scene)
{
    Ogre::RenderSystem* system = scene.getDestinationRenderSystem();
    const bool clips = system != nullptr && system->getCapabilities() != nullptr &&
                       system->getCapabilities()->hasCapability(Ogre::RSC_USER_CLIP_PLANES);
    return clips ? system : nullptr;
}

// The open sea shows what its reflection holds as far as the reflection's
// alpha says something was mirrored there.  The dome's own alpha is 0 so that
// the reflecting disc, which has no Fresnel term, does not turn into a
// picture of the sky; the open sea's waves must mirror it, so there the dome
// is drawn with a copy of its material that writes alpha 1.
Ogre::MaterialPtr mirroredSkyMaterial(const Ogre::MaterialPtr& sky)
{
    const std::string name = sky->getName() + HOOK_MIRRORED_SKY_SUFFIX;
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    Ogre::MaterialPtr copy = materials.getByName(name, Ogre::RGN_AUTODETECT);
    if (copy)
        return copy;
    copy = sky->clone(name);
    for (Ogre::Technique* technique : copy->getTechniques())
        for (Ogre::Pass* pass : technique->getPasses())
        {
            const unsigned short units = pass->getNumTextureUnitStates();
            if (units > 0)
                pass->getTextureUnitState(units - 1)->setAlphaOperation(Ogre::LBX_SOURCE1, Ogre::LBS_MANUAL,
                                                                        Ogre::LBS_CURRENT, 1.0f);
        }
    copy->load();
    return copy;
}

// The main group ends nearer than the rest of the world.  A plane cuts it
// there: a shorter far clip would change the depth every point is given, and
// what lies on the ground or the sea (craters, splashes) would then sink
// below what earlier groups drew.
void clipMainGroup(Ogre::SceneManager& scene, const Ogre::Camera& camera, bool clip)
{
    Ogre::RenderSystem* system = clippingSystem(scene);
    if (system == nullptr || clip == gMainGroupClipped)
        return;
    // Other views of the scene (the sea's, the reflection's) keep their own
    // far clip.
    const Ogre::Viewport* viewport = scene.getCurrentViewport();
    if (clip && viewport != nullptr && viewport->getCamera() != &camera)
        return;
    gMainGroupClipped = clip;
    if (!clip)
    {
        system->setClipPlanes(Ogre::PlaneList());
        return;
    }
    const Ogre::Vector3 direction = camera.getDerivedDirection();
    const Ogre::Vector3 farPoint = camera.getDerivedPosition() + direction * HOOK_MAIN_FAR_CLIP;
    system->setClipPlanes(Ogre::PlaneList{Ogre::Plane(-direction, farPoint)});
}
}

bool TacticLevelModule::minimapRendersOwnView() const
{
    return mMinimap != nullptr && mMinimap->isRenderingOwnView();
}

void TacticLevelModule::renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String& /*invocation*/, bool& skip)
{
    if (mCamera == nullptr || minimapRendersOwnView())
        return;
    mCamera->setFarClipDistance(HOOK_FAR_CLIP);
    RenderHookStep step = treatQueueGroup(queueGroupId, skip);
    if (step == RenderHookStep::Filter && skip)
        step = RenderHookStep::Reflected;
    if (step == RenderHookStep::Filter)
        step = filterReflection(queueGroupId, skip);
    if (step == RenderHookStep::Reflected)
        drawReflected();
}

TacticLevelModule::RenderHookStep TacticLevelModule::treatQueueGroup(Ogre::uint8 queueGroupId, bool& skip)
{
    switch (queueGroupId)
    {
    case HOOK_FIRST_QUEUE:
        gReflectedSkyDrawn = false;
        return RenderHookStep::Filter;
    case HOOK_WATER_QUEUE:
        if (mAdvancedWaterActive && mActivated)
        {
            if (!mInReflectionPass)
                renderSeaSurface();
            skip = true;
            return RenderHookStep::Reflected;
        }
        skip = false;
        return RenderHookStep::Filter;
    case HOOK_MAIN_QUEUE:
        if (!mInReflectionPass)
            clipMainGroup(*mSceneManager, *mCamera, true);
        return RenderHookStep::Filter;
    case HOOK_TRACER_QUEUE:
        skip = true;
        mCockpitPass->renderCockpitTracers(*mCamera, *mSceneManager);
        return RenderHookStep::Reflected;
    case HOOK_COCKPIT_QUEUE:
        if (mInReflectionPass)
            return RenderHookStep::Filter;
        drawCockpitPass();
        skip = true;
        return RenderHookStep::Reflected;
    case HOOK_SUN_PROBE_QUEUE:
    case HOOK_FLARE_PROBE_QUEUE:
    case HOOK_FLARES_QUEUE:
        return treatSunGroup(queueGroupId, skip);
    default:
        break;
    }
    if (queueGroupId == HOOK_MIRRORED_QUEUE || (queueGroupId >= HOOK_OTHER_PASS_FIRST && queueGroupId <= HOOK_OTHER_PASS_LAST))
    {
        skip = true;
        return RenderHookStep::Reflected;
    }
    return RenderHookStep::Filter;
}

TacticLevelModule::RenderHookStep TacticLevelModule::treatSunGroup(Ogre::uint8 queueGroupId, bool& skip)
{
    const bool queries = hasOcclusionQueries();
    if (!mSceneManager->hasSceneNode(HOOK_FLARES_ROOT))
        skip = true;
    else if (queueGroupId == HOOK_FLARES_QUEUE)
    {
        if (!queries)
        {
            skip = false;
            return RenderHookStep::Filter;
        }
        skip = !(mSunVisible && !mInReflectionPass);
    }
    else if (mInReflectionPass || !queries || (queueGroupId == HOOK_FLARE_PROBE_QUEUE && !mSunVisible))
        skip = true;
    else
    {
        mOpenSunQuery = queueGroupId == HOOK_SUN_PROBE_QUEUE ? mOcclusionQuery1 : mOcclusionQuery2;
        mOpenSunQuery->beginOcclusionQuery();
    }
    return skip ? RenderHookStep::Reflected : RenderHookStep::Filter;
}

TacticLevelModule::RenderHookStep TacticLevelModule::filterReflection(Ogre::uint8 queueGroupId, bool& skip)
{
    if (!mInReflectionPass)
        return RenderHookStep::Stop;
    if (queueGroupId == HOOK_LANDSCAPE_QUEUE && mReflectLandscape)
        return skip ? RenderHookStep::Stop : RenderHookStep::Reflected;
    skip = true;
    return RenderHookStep::Stop;
}

void TacticLevelModule::drawReflected()
{
    if (!mInReflectionPass || gReflectedSkyDrawn)
        return;
    gReflectedSkyDrawn = true;
    drawReflectedSky();
    Ogre::RenderSystem* system = clippingSystem(*mSceneManager);
    // Only what stands above the sea may be mirrored.
    if (system != nullptr)
        system->setClipPlanes(Ogre::PlaneList{Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f)});
    drawQueueGroup(*mSceneManager, HOOK_MIRRORED_QUEUE);
    if (system != nullptr)
        system->setClipPlanes(Ogre::PlaneList());
}

void TacticLevelModule::drawReflectedSky()
{
    if (!mSceneManager->hasEntity(HOOK_SKY_DOME))
        return;
    // The dome takes no fog: it would fade into the fog's colour at its own
    // distance and leave the mirrored sky a flat wall.
    const FogOff fogOff(*mSceneManager);
    Ogre::Entity& dome = *mSceneManager->getEntity(HOOK_SKY_DOME);
    // The dome's parts share one material.
    const Ogre::MaterialPtr own =
        dome.getNumSubEntities() > 0 ? dome.getSubEntity(0)->getMaterial() : Ogre::MaterialPtr();
    if (!mAdvancedWaterActive || !own)
    {
        drawEntity(*mSceneManager, dome);
        return;
    }
    drawEntityWith(*mSceneManager, dome, *mirroredSkyMaterial(own));
}

void TacticLevelModule::drawCockpitPass()
{
    TLCockpitView view;
    view.camera = mCamera;
    view.scene = mSceneManager;
    view.unit = getPlayerUnit(mMyPlayerNum);
    if (isNetworkPlay())
        for (int slot = 0; slot < 8; ++slot)
            if (TLUnit* unit = getPlayerUnit(slot))
                view.shownUnits.push_back(unit);
    mCockpitPass->renderCockpit(view);
}

void TacticLevelModule::renderSeaSurface()
{
    if (!mSeaSurface || !mSeaCamera)
        return;
    mSeaSurface->render();
}

void TacticLevelModule::renderQueueEnded(Ogre::uint8 queueGroupId, const Ogre::String& /*invocation*/,
                                         bool& /*repeat*/)
{
    if (mCamera == nullptr || minimapRendersOwnView())
        return;
    mCamera->setFarClipDistance(HOOK_FAR_CLIP);
    if (queueGroupId == HOOK_MAIN_QUEUE)
        clipMainGroup(*mSceneManager, *mCamera, false);
    // Only a probe begun in this render is ended: ending one never begun
    // would upset the driver.
    if (queueGroupId == HOOK_SUN_PROBE_QUEUE && mOcclusionQuery1 != nullptr && mOpenSunQuery == mOcclusionQuery1)
    {
        readSunQuery(mOcclusionQuery1);
        mSunVisible = mSunVisible && !mFlaresDisabled;
    }
    else if (queueGroupId == HOOK_FLARE_PROBE_QUEUE && mSunVisible && mOcclusionQuery2 != nullptr &&
             mOpenSunQuery == mOcclusionQuery2)
        readSunQuery(mOcclusionQuery2);
}

void TacticLevelModule::startReflection() { gReflectedSkyDrawn = false; }

void TacticLevelModule::releaseMirroredSkies()
{
    Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr();
    if (materials == nullptr)
        return;
    const std::string suffix = HOOK_MIRRORED_SKY_SUFFIX;
    std::vector<Ogre::ResourcePtr> copies;
    auto all = materials->getResourceIterator();
    while (all.hasMoreElements())
    {
        const Ogre::ResourcePtr material = all.getNext();
        const std::string& name = material->getName();
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            copies.push_back(material);
    }
    for (const Ogre::ResourcePtr& copy : copies)
        materials->remove(copy);
}

void TacticLevelModule::prepareSeaSurface()
{
    if (!mAdvancedWaterActive || !mActivated || !mSeaSurface || !mSeaCamera || mCamera == nullptr)
        return;
    mSeaCamera->setTransforms(mCamera->getDerivedPosition(), mCamera->getViewMatrix(), mCamera->getProjectionMatrix(),
                              mCamera->getFOVy().valueDegrees(), mCamera->getNearClipDistance(),
                              mCamera->getFarClipDistance());
    mSeaSurface->prepare(*mSeaCamera, mPaused ? 0.0f : HOOK_WAVE_STEP * mGameSpeed);
}

void TacticLevelModule::readSunQuery(Ogre::HardwareOcclusionQuery* query)
{
    mOpenSunQuery = nullptr;
    query->endOcclusionQuery();
    unsigned int fragments = 0;
    // One request of the answer; a probe whose answer never comes keeps the
    // sun as it was rather than holding the frame.
    if (query->pullOcclusionQuery(&fragments))
    {
        mSunVisible = fragments > 0;
        return;
    }
    if (!mSunQueryLostLogged)
        logWarning(HOOK_READ_SUN_QUERY, "The sun's occlusion probe gave no answer; the sun is kept as it was.");
    mSunQueryLostLogged = true;
}
