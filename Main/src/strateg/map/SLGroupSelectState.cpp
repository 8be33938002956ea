/*
 * Runs a selection by dragging: the press point is kept in map coordinates, and each update
 * projects it and the cursor to the screen, sizes the frame and selects what lies inside. The
 * constructor makes the frame before it takes the first step, and the destructor removes it and
 * then sounds the selection. The frame is only a picture, so the selecting goes on without it.
 */
#include "SLGroupSelectState.h"

#include "GuiElementUtil.h"
#include "Log.h"
#include "SLFishSelectedState.h"
#include "SLFormation.h"
#include "SLFormationFish.h"
#include "SLLevelHost.h"
#include "SLMapSelect.h"
#include "SLMapStateMachine.h"
#include "SLStrategMap.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <algorithm>
#include <exception>

namespace
{
const char* const FRAME_OVERLAY = "SL/MainPanel";
}

SLGroupSelectState::SLGroupSelectState(float cx, float cy)
    : mStart(theSLStrategMap != nullptr ? theSLStrategMap->screenToMap(cx, cy) : Ogre::Vector3::ZERO)
{
    createFrame();
    // The first step selects at once. A constructor cannot hand over the state that step may
    // answer, so it is deleted here and the next update asks again.
    delete step(cx, cy);
}

SLGroupSelectState::~SLGroupSelectState()
{
    destroyFrame();
    // The kinds are gathered first, so ten selected ships give one sound, while ships and aircraft
    // together give both of theirs.
    bool ship = false;
    bool submarine = false;
    bool airplane = false;
    if (theSLStrategMap != nullptr)
        for (const SLFormation* formation : theSLStrategMap->getSelectedFormations())
        {
            const std::string sound = SLMapSelect::selectSoundOf(*formation);
            airplane = airplane || sound == "AirplaneSelect";
            submarine = submarine || sound == "SubmarineSelect";
            ship = ship || sound == "ShipSelect";
        }
    if (ship)
        SLMapSelect::playSound("ShipSelect");
    if (submarine)
        SLMapSelect::playSound("SubmarineSelect");
    if (airplane)
        SLMapSelect::playSound("AirplaneSelect");
}

SLMapState* SLGroupSelectState::update()
{
    const std::pair<float, float> cursor = SLLevelHost::get()->getCursorOffset();
    return step(cursor.first, cursor.second);
}

SLMapState* SLGroupSelectState::onLeftRelease(float cx, float cy)
{
    (void)cx;
    (void)cy;
    // The selection is the one the last step left; the release point is not used to make it anew.
    return new SLFishSelectedState(-1, SLFishSelectedState::FRAME, false);
}

SLMapState* SLGroupSelectState::step(float cx, float cy)
{
    SLLevelHost* host = SLLevelHost::get();
    if (host->getScreen() != 0 || host->isModalOverlayShown())
        return backToStarting();
    if (theSLStrategMap == nullptr)
        return nullptr;
    Ogre::Vector3 first = host->projectToScreen(mStart);
    Ogre::Vector3 second = host->projectToScreen(theSLStrategMap->screenToMap(cx, cy));
    // Each axis is sorted by itself, as the drag may go any way: a press at (300, 200) with the
    // cursor at (100, 250) gives the corners (100, 200) and (300, 250).
    if (first.x > second.x)
        std::swap(first.x, second.x);
    if (first.y > second.y)
        std::swap(first.y, second.y);
    placeFrame(first, second);
    // Without Shift the selection is rebuilt from nothing at every step, so a formation drops out
    // once the frame no longer covers it.
    if (!SLMapSelect::isShiftDown())
        theSLStrategMap->deselectAll();
    for (const SLFish* fish : theSLStrategMap->getFishesInRect(first.x, first.y, second.x, second.y))
    {
        SLFormation* formation = SLMapSelect::formationOfFish(fish->getId());
        if (formation != nullptr && formation->getPlayerId() == SLMapSelect::localPlayerId())
            theSLStrategMap->selectFormation(formation);
    }
    return nullptr;
}

void SLGroupSelectState::createFrame()
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    if (overlays == nullptr)
        return;
    Ogre::Overlay* overlay = overlays->getByName(FRAME_OVERLAY);
    // If an element of this name already exists it is left alone; mFrame then stays null and this
    // state draws nothing.
    if (overlay == nullptr || !overlays->hasOverlayElement(FRAME_TEMPLATE, true)
        || overlays->hasOverlayElement(FRAME_ELEMENT))
        return;
    try
    {
        Ogre::OverlayElement* made =
            OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(FRAME_TEMPLATE, "", FRAME_ELEMENT)
                ->getOverlayElement();
        mFrame = dynamic_cast<Ogre::OverlayContainer*>(made);
        if (mFrame == nullptr)
        {
            destroyGuiElementTree(made);
            return;
        }
        overlay->add2D(mFrame);
        mFrame->show();
    }
    catch (const std::exception& error)
    {
        logError("SLGroupSelectState", std::string("cannot make the selection frame: ") + error.what());
        mFrame = nullptr;
    }
}

void SLGroupSelectState::destroyFrame()
{
    if (mFrame == nullptr)
        return;
    // Taken off the overlay first, which would otherwise keep a pointer to a destroyed element.
    if (Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName(FRAME_OVERLAY))
        overlay->remove2D(mFrame);
    destroyGuiElementTree(mFrame);
    mFrame = nullptr;
}

void SLGroupSelectState::placeFrame(const Ogre::Vector3& first, const Ogre::Vector3& second)
{
    if (mFrame == nullptr)
        return;
    mFrame->setMetricsMode(Ogre::GMM_PIXELS);
    mFrame->setPosition(first.x, first.y);
    mFrame->setDimensions(second.x - first.x, second.y - first.y);
}
