/*
 * Builds what the menu shows and takes it down again. setUpScene runs in the first frame after an
 * activation: it starts the background battle if wanted, swaps the key bindings, then prepares
 * camera, viewport, cursor, back panel and dialogs. The battle comes first because the later steps
 * adapt to it: its keys are unbound, a camera or viewport already there is reused, and the back
 * panel depends on mBackgroundBattle. deactivateModule undoes the scene and clears mRenderWindow,
 * which makes the next activation build it anew.
 */
#include "MainMenuModule.h"

#include "Log.h"
#include "MainMenu.h"
#include "ModuleTooltip.h"
#include "QuillmarApplication.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TLIconManager.h"
#include "TacticLevelModule.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/Exception.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/SceneTypes.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>
#include <OgrePanelOverlayElement.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

namespace
{
const char* const SET_UP = "MainMenuModule::setUpScene";
const float CURSOR_PIXELS = 32.0f;
const int MENU_MIPMAPS = 5;
const char* const CURSOR_MATERIAL = "QM/Cursors/Default";
// Icons hidden: the background battle shows ships, not their markers.
const int ICONS_HIDDEN = 4;
}

void MainMenuModule::setUpScene()
{
    // A missing setting counts as on here, so the battle is played unless it was switched off.
    const bool background = readBackMission(true);
    installTooltip();
    mActive = true;
    Ogre::Root& engine = mRoot ? *mRoot : Ogre::Root::getSingleton();
    mRenderWindow = engine.getRenderTarget(g_RenderWindowName);
    if (mRenderWindow == nullptr)
        QM_THROW(7, "Can't find render window!!!", SET_UP);
    if (background)
        startBackgroundBattle();
    // Has to follow the battle's start, so that keys bound during its activation are released too,
    // and precede the menu's own bindings.
    unbindBattleKeys();
    bindMenuKeys();
    mSceneManager = OgreExt::SceneTypes::getSceneManager(engine, OgreExt::SceneTypes::EXTERIOR_FAR);
    createCamera();
    createScene();
    // A setting of the whole texture manager: it applies to textures loaded from here on that name
    // no mipmap count of their own.
    Ogre::TextureManager::getSingleton().setDefaultNumMipmaps(MENU_MIPMAPS);
    createViewports();
    if (theQMApp != nullptr)
        theQMApp->setCursorPosition(0.5f, 0.5f);
}

void MainMenuModule::installTooltip()
{
    // The tooltip in use is remembered before the menu installs its own, so that deactivateModule
    // can give it back.
    rememberTooltip();
    installModuleTooltip(TOOLTIP, theQMApp != nullptr ? theQMApp->getHintDelay() : 1.0f, SET_UP);
}

void MainMenuModule::removeTooltip()
{
    removeModuleTooltip(TOOLTIP);
}

void MainMenuModule::startBackgroundBattle()
{
    mBackgroundBattle = tacticLevel();
    // The pointer stays null, and showBackPanel then falls back to the still picture.
    if (mBackgroundBattle == nullptr)
    {
        logWarning(SET_UP, "no tactical level to play the background battle");
        return;
    }
    // Map and mission are set before activate, which starts the battle with them.
    mBackgroundBattle->setMapToLoad(BACK_MAP);
    mBackgroundBattle->setMissionToLoad(BACK_MISSION);
    static_cast<GameModule*>(mBackgroundBattle)->activate();
    if (theTLIconManager != nullptr)
        theTLIconManager->setMode(ICONS_HIDDEN);
}

void MainMenuModule::unbindBattleKeys()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    if (scripts == nullptr || !scripts->getCurrentContext())
        return;
    scripts->getCurrentContext()->doString("unbind_group (\"TL/BINDKEYS\")");
    scripts->getCurrentContext()->doString("unbind_group (\"TL/BINDKEYS/ADDUNITS\")");
}

void MainMenuModule::bindMenuKeys()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    if (scripts == nullptr || !scripts->getCurrentContext())
        return;
    // A failing script is only logged: the menu still opens and can be used without its keys.
    if (scripts->getCurrentContext()->execScript(KEYS_SCRIPT) != 0)
        logError(SET_UP, std::string("the menu's keys are not bound: ") + scripts->getCurrentContext()->getLastError());
}

void MainMenuModule::unbindMenuKeys()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    // Runs unbind_group ("MainMenu/KEYS"), which releases the whole group at once, so keys added
    // to the script under that group need no change here.
    if (scripts != nullptr && scripts->getCurrentContext())
        scripts->getCurrentContext()->doString(std::string("unbind_group (\"") + KEY_GROUP + "\")");
}

void MainMenuModule::createCamera()
{
    // The lookup comes first because Ogre throws when a second camera is created under a name the
    // scene manager already has.
    mCamera = mSceneManager->hasCamera(CAMERA) ? mSceneManager->getCamera(CAMERA) : mSceneManager->createCamera(CAMERA);
    Ogre::SceneNode* node = mCamera->getParentSceneNode();
    if (node == nullptr)
    {
        node = mSceneManager->getRootSceneNode()->createChildSceneNode();
        node->attachObject(mCamera);
    }
    node->setPosition(500.0f, 500.0f, 500.0f);
    node->lookAt(Ogre::Vector3::ZERO, Ogre::Node::TS_WORLD);
}

void MainMenuModule::createScene()
{
    // A viewport that already shows this camera is kept: Ogre refuses a second viewport with the
    // same Z order on one target.
    for (unsigned short i = 0; i < mRenderWindow->getNumViewports(); ++i)
        if (mRenderWindow->getViewport(i)->getCamera() == mCamera)
            return;
    Ogre::Viewport* viewport = mRenderWindow->addViewport(mCamera, 0, 0.0f, 0.0f, 1.0f, 1.0f);
    viewport->setBackgroundColour(Ogre::ColourValue(0.0f, 0.0f, 0.0f, 1.0f));
    viewport->setClearEveryFrame(true);
    // Without a battle nobody else lets the overlays draw over this scene.
    if (Ogre::OverlaySystem* overlays = Ogre::OverlaySystem::getSingletonPtr())
    {
        // Ogre does not check for duplicates when a listener is added, so it is removed first;
        // registered twice, the overlays would be drawn twice.
        mSceneManager->removeRenderQueueListener(overlays);
        mSceneManager->addRenderQueueListener(overlays);
    }
}

void MainMenuModule::createViewports()
{
    // Must come before the panel and the dialogs, because it hides all overlays but the cursor's.
    // showMainMenuDialog then finds the menu hidden and shows it again.
    showMenuCursor();
    showBackPanel();
    showMainMenuDialog();
    if (g_FirstMenuStart)
    {
        showProfileMenu(true);
        g_FirstMenuStart = false;
    }
}

// Only the cursor stays of what the last screen showed.
void MainMenuModule::showMenuCursor()
{
    const OgreExt::CursorOverlay* cursorOverlay = OgreExt::CursorOverlay::getSingletonPtr();
    if (Ogre::OverlayContainer* cursor = cursorOverlay != nullptr ? cursorOverlay->getCursorGui() : nullptr)
    {
        cursor->setPosition(0.5f, 0.5f);
        // Ogre throws when the material does not exist; the menu goes on with the cursor as it
        // was.
        try
        {
            cursor->setMaterialName(CURSOR_MATERIAL);
        }
        catch (const std::exception& error)
        {
            logError(SET_UP, error.what());
        }
        // Dimensions are fractions of the window, so the cursor keeps its size in pixels: at 1280
        // by 1024 it gets 0.025 by 0.03125.
        cursor->setDimensions(CURSOR_PIXELS / float(mRenderWindow->getWidth()),
                              CURSOR_PIXELS / float(mRenderWindow->getHeight()));
        cursor->show();
    }
    auto overlays = Ogre::OverlayManager::getSingleton().getOverlayIterator();
    while (overlays.hasMoreElements())
    {
        Ogre::Overlay* overlay = overlays.getNext();
        if (overlay->getName() != OgreExt::CursorOverlay::OVERLAY_NAME)
            overlay->hide();
    }
    if (cursorOverlay != nullptr && cursorOverlay->getOverlay() != nullptr)
        cursorOverlay->getOverlay()->show();
}

void MainMenuModule::showBackPanel()
{
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    if (!overlays.hasOverlayElement(BACK_PANEL))
        return;
    auto* back = dynamic_cast<Ogre::PanelOverlayElement*>(overlays.getOverlayElement(BACK_PANEL));
    if (back == nullptr)
        return;
    // A transparent panel does not draw itself but still draws its children, so the battle shows
    // through behind the menu's elements.
    back->setTransparent(mBackgroundBattle != nullptr);
    if (mBackgroundBattle == nullptr)
        back->setMaterialName(BACK_MATERIAL);
}

void MainMenuModule::deactivateModule()
{
    if (OgreExt::GuiElement* previous = giveBackTooltip())
        previous->getOverlayElement()->hide();
    if (mSceneManager != nullptr)
    {
        // The camera may be gone already, for instance with the battle that ended before this.
        // Comparing the pointer with the one registered under the name avoids using a stale
        // mCamera.
        if (mSceneManager->hasCamera(CAMERA) && mSceneManager->getCamera(CAMERA) == mCamera)
            mSceneManager->destroyCamera(mCamera);
        if (Ogre::OverlaySystem* overlays = Ogre::OverlaySystem::getSingletonPtr())
            mSceneManager->removeRenderQueueListener(overlays);
    }
    mCamera = nullptr;
    // The window is null when the module is left before its first frame; there is no viewport of
    // the menu to remove then.
    if (mRenderWindow != nullptr)
        mRenderWindow->removeAllViewports();
    mActive = false;
    mRenderWindow = nullptr;
}
