/*
 * Builds the campaign module's scene and services and takes them down again. The constructor
 * publishes the module through two global pointers and then runs construct(), which sets up input,
 * hint, string resources, scene manager, camera, sun, ray query, script functions and listeners in
 * an order where later steps use earlier ones. The destructor first cuts the listeners off, then
 * ends the game and clears the scene, and withdraws the global pointers last. Small accessors
 * tolerate a missing application object, and a separate routine turns a weight grid into a
 * translucent picture.
 */
#include "StrategLevelModule.h"

#include "AutoProgress.h"
#include "ConfigValues.h"
#include "LinesManager.h"
#include "Log.h"
#include "MouseButtonTracker.h"
#include "Profile.h"
#include "QMIndicatorManager.h"
#include "QuillmarApplication.h"
#include "SLBaseManager.h"
#include "SLDisposableHandler.h"
#include "SLModuleScripts.h"
#include "SLFishManager.h"
#include "SLGameHint.h"
#include "SLMainAI.h"
#include "SLRandomTaskManager.h"
#include "SLMainListener.h"
#include "SLPopupMenu.h"
#include "SLWeightGrid.h"
#include "SLZoneManager.h"
#include "ScriptManager.h"
#include "Text3DManager.h"

#include "OgreExt/Exception.h"
#include "OgreExt/InputReader.h"
#include "OgreExt/SceneTypes.h"

#include <OgreCamera.h>
#include <OgreImage.h>
#include <OgreLight.h>
#include <OgreMath.h>
#include <OgreOverlayManager.h>
#include <OgreRay.h>
#include <OgreRenderTarget.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

StrategLevelModule* theStrategLevelModule = nullptr;

namespace
{
const char* const CONSTRUCTOR = "StrategLevelModule::StrategLevelModule";
const char* const PROGRESS_FILE = "../data/modules/sl/AutoProgress.xml";
const float DEFAULT_ASPECT = 1.3333334f;
const float NEAR_CLIP = 5.0f;
const float FAR_CLIP = 10000.0f;
const float FRUSTUM_DISTANCE = 10.0f;
const Ogre::ColourValue AMBIENT(0.4f, 0.4f, 0.4f, 1.0f);
}

StrategLevelModule::StrategLevelModule(const SharedRef<Ogre::Root>& root) : GameModule(root, MODULE_NAME)
{
    // Both pointers are set before construct() so that code it calls can already find the module.
    theStrategLevelModule = this;
    SLLevelHost::install(this);
    // A constructor that throws runs no destructor: neither pointer may
    // outlive the half-made module.
    try
    {
        construct();
    }
    catch (...)
    {
        // Members held by smart pointers are released by the language when the constructor throws,
        // but the query belongs to the scene manager and must be handed back. Both tests are
        // needed because construct() can fail before either exists, for instance on the string
        // resources.
        if (mSceneManager != nullptr && mRayQuery != nullptr)
            mSceneManager->destroyQuery(mRayQuery);
        SLLevelHost::install(nullptr);
        theStrategLevelModule = nullptr;
        throw;
    }
}

void StrategLevelModule::construct()
{
    mInputReader = theQMApp != nullptr ? theQMApp->getInputReader() : nullptr;
    // The lambda copies this local pointer instead of capturing the module, so it does not follow
    // later changes of mInputReader. Without a reader every button counts as released.
    OgreExt::InputReader* reader = mInputReader;
    mMouseButtons = std::make_unique<MouseButtonTracker>(
        [reader](int button) { return reader != nullptr && reader->getMouseButton(button); });
    if (ScriptManager* scripts = ScriptManager::getSingletonPtr())
        mDisposableHandler = std::make_unique<SLDisposableHandler>(*scripts->getCurrentContext());
    if (Ogre::OverlayManager::getSingletonPtr() != nullptr)
        mHint = std::make_unique<SLGameHint>("SL/MainPanel", "SL/Templates/HintPanel");
    mLoadingProgress = std::make_unique<AutoProgress>(PROGRESS_FILE);
    // The exception goes through the constructor's handler, which withdraws the global pointers
    // before passing it on.
    if (!loadStringResources())
        QM_THROW(8, "FAILED loadStringResources ()", CONSTRUCTOR);
    Ogre::Root& engine = mRoot ? *mRoot : Ogre::Root::getSingleton();
    mSceneManager = OgreExt::SceneTypes::getSceneManager(engine, OgreExt::SceneTypes::GENERIC);
    // The map is drawn without shadows whatever the battle's option says.
    mShadows = getBoolValue(getConfigValue("TLevel.ShowShadows"), false);
    mShadows = false;
    // Needs the scene manager obtained above.
    createCamera();
    mSceneManager->setAmbientLight(AMBIENT);
    mSun = mSceneManager->createLight("TheSun");
    mSun->setType(Ogre::Light::LT_DIRECTIONAL);
    mSun->setCastShadows(true);
    // The node places the light in the scene graph, and turning the node turns the light's
    // direction.
    mSceneManager->getRootSceneNode()->createChildSceneNode("TheSunNode")->attachObject(mSun);
    mSceneManager->_notifyLightsDirty();
    // The mask has all bits set, so an object with at least one query flag can be hit.
    mRayQuery = mSceneManager->createRayQuery(Ogre::Ray(), 0xFFFFFFFF);
    if (ScriptManager* scripts = ScriptManager::getSingletonPtr())
    {
        registerPopupMenuFunction(*scripts->getCurrentContext());
        // Holds a reference to this module, so it is owned here and cannot be handed to a
        // longer-lived owner.
        mScripts = std::make_unique<SLModuleScripts>(*this);
        mScripts->registerIn(*scripts->getCurrentContext());
    }
    mMainListener = std::make_unique<SLMainListener>();
    // The popup code receives a bare pointer while ownership stays here; the destructor therefore
    // clears it before freeing the listener.
    setPopupDefaultListener(mMainListener.get());
    mTaskInfoListener.attach();
}

StrategLevelModule::~StrategLevelModule()
{
    // Listeners go first, so that no event reaches a game that is half destroyed.
    removeListeners();
    mTaskInfoListener.detach();
    setPopupDefaultListener(nullptr);
    mMainListener.reset();
    destroyGame();
    destroyEnvironment();
    mIndicatorManager.reset();
    if (mSceneManager != nullptr)
    {
        // The query has to go while its scene manager is still in use.
        mSceneManager->destroyQuery(mRayQuery);
        mSceneManager->clearScene();
        // clearScene() leaves cameras alone, so this one is destroyed by name of its pointer.
        if (mCamera != nullptr)
            mSceneManager->destroyCamera(mCamera);
    }
    mDisposableHandler.reset();
    mMouseButtons.reset();
    mLoadingProgress.reset();
    mHint.reset();
    // Clears the registration if it is still this module's; one installed since by another module
    // stays in place.
    if (SLLevelHost::get() == this)
        SLLevelHost::install(nullptr);
    if (theStrategLevelModule == this)
        theStrategLevelModule = nullptr;
}

void StrategLevelModule::createCamera()
{
    mCamera = mSceneManager->createCamera("Camera");
    mSceneManager->getRootSceneNode()->createChildSceneNode("CameraNode")->attachObject(mCamera);
    Profile* profile = theQMApp != nullptr ? theQMApp->getCurrentProfile() : nullptr;
    const float aspect = profile != nullptr ? profile->getVideoModeAspect(MODULE_NAME) : DEFAULT_ASPECT;
    mCamera->setAspectRatio(aspect);
    mCamera->setNearClipDistance(NEAR_CLIP);
    mCamera->setFarClipDistance(FAR_CLIP);
    // resetCamera() may look straight down, where a locked vertical yaw axis would leave the
    // sideways direction undefined.
    mCamera->getParentSceneNode()->setFixedYawAxis(false);
    // The view reads the camera's parent node here, so the camera must already hang on it, and the
    // pose can be reset only afterwards.
    mView.attach(mCamera);
    resetCamera();
    // Half the view's height at distance 10: a 45 degree field gives about 4.14, and a 4:3 aspect
    // makes the half width about 5.52.
    mFrustumHeightFactor = std::tan(mCamera->getFOVy().valueRadians() / 2.0f) * FRUSTUM_DISTANCE;
    mFrustumWidthFactor = aspect * mFrustumHeightFactor;
    mView.setFrustumFactors(mFrustumWidthFactor, mFrustumHeightFactor);
}

void StrategLevelModule::createViewports()
{
    if (mRenderWindow != nullptr && mCamera != nullptr)
        mRenderWindow->addViewport(mCamera)->setBackgroundColour(Ogre::ColourValue(0, 0, 0, 1));
}

AttributeRef StrategLevelModule::getConfigValue(const std::string& path) const
{
    return theQMApp != nullptr ? theQMApp->getConfigValue(path) : AttributeRef();
}

ObjectAttributeRef StrategLevelModule::getGameParams() const
{
    const AttributeRef params = theQMApp != nullptr ? theQMApp->getGameParams() : AttributeRef();
    // The type is tested before the conversion; missing parameters or any other type give an empty
    // reference.
    return params && params->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(params) : ObjectAttributeRef();
}

void StrategLevelModule::setMission(const SLMissionInfo& mission)
{
    // The first mission is copied and kept; later calls are ignored.
    if (!mMission)
        mMission = std::make_unique<SLMissionInfo>(mission);
}

namespace
{
// The smallest power of two not below `cells`, at most 512.
std::int32_t pictureSide(std::int32_t cells)
{
    // 100 cells give 128, 600 stop at 512 after nine doublings, and 0 gives 1, so a picture never
    // has an empty side.
    std::int32_t side = 1;
    for (int k = 0; k < 9 && side < cells; ++k)
        side *= 2;
    return side;
}

// Applied to the maximum and to each weight, which keeps weight * 255 within 195075 and stops one
// huge weight from darkening all the others.
const std::int32_t WEIGHT_CAP = 765;
}

void StrategLevelModule::makeWeightGridPicture(const SLWeightGrid& grid, Ogre::Image& image)
{
    const std::int32_t gridWidth = std::max(grid.getWidth(), 0);
    const std::int32_t gridHeight = std::max(grid.getHeight(), 0);
    const std::int32_t width = pictureSide(gridWidth);
    const std::int32_t height = pictureSide(gridHeight);
    // The first pass finds the scale over the whole grid, including cells that will not fit into
    // the picture.
    std::int32_t maximum = 0;
    std::int32_t weight = 0;
    for (std::int32_t row = 0; row < gridHeight; ++row)
        for (std::int32_t column = 0; column < gridWidth; ++column)
            if (grid.getWeight(column, row, weight))
                maximum = std::max(maximum, weight);
    maximum = std::min(maximum, WEIGHT_CAP);
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    // The image frees the buffer when it lets go of it.
    auto* data = OGRE_ALLOC_T(Ogre::uchar, bytes, Ogre::MEMCATEGORY_GENERAL);
    // Zero is fully transparent, so skipped cells and the padding up to the power of two stay
    // invisible.
    std::memset(data, 0, bytes);
    auto* pixels = reinterpret_cast<Ogre::uint32*>(data);
    // Cells beyond the picture are not drawn; a negative weight counts as 0,
    // and without a positive one the picture stays empty.
    for (std::int32_t row = 0; row < std::min(gridHeight, height); ++row)
        for (std::int32_t column = 0; column < std::min(gridWidth, width); ++column)
        {
            if (!grid.getWeight(column, row, weight) || weight <= 0 || maximum <= 0)
                continue;
            // With a maximum of 200, a weight of 50 gives 50 * 255 / 200 = 63. With the maximum
            // capped at 765, a weight of 1000 gives 255 and one of 400 gives 133.
            const auto level = static_cast<Ogre::uint32>(std::min(weight, WEIGHT_CAP) * 255 / maximum);
            // Alpha is fixed at 0x50 and the level goes into the blue byte, matching the A8R8G8B8
            // format passed below. A tiny weight may round to level 0 but still gets the alpha,
            // unlike an empty cell.
            pixels[static_cast<std::size_t>(row) * width + column] = 0x50000000u | std::min(level, 255u);
        }
    image.loadDynamicImage(data, width, height, 1, Ogre::PF_A8R8G8B8, true);
}
