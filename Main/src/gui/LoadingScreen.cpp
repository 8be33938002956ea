/*
 * Runs the splash overlay and keeps its progress bar, picture list and text count in file-wide
 * variables. showSplashScreen chooses the picture and text and makes the bar; the progress and
 * caption functions then work on that bar, and without one they do nothing or answer zero or
 * empty. hideSplashScreen fills and destroys the bar, hides the overlay and unloads the picture.
 * The picture list and the text count outlive the screen and serve the next one.
 */
#include "LoadingScreen.h"

#include "Log.h"
#include "OverlayAccess.h"
#include "ProgressBar.h"
#include "TacticLevelAccess.h"
#include "OgreExt/MaterialUnits.h"

#include <OgreExt/EngineCodes.h>
#include <OgreExt/GuiElement.h>
#include <OgreMaterial.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreTextureUnitState.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace
{
const char* const SPLASH_OVERLAY = "SplashScreen";
const char* const SPLASH_BACK = "SplashScreen/Back";
const char* const SPLASH_TEXT = "SplashScreen/Text";
// The engine the game was written for numbered clamping 3.
const int CLAMP_ADDRESSING = 3;

std::unique_ptr<CProgressBar> gSplashBar;
std::vector<std::string> gBackgrounds;
// -1 until the texts have been counted; 0 is a real result and means there are none.
int gLoadingTextCount = -1;
bool gCacheMode = false;

void showBackground(Ogre::OverlayElement* back, const std::string& materialName, const std::string& pictureName)
{
    // Filled even when a picture is named, so that later random choices have the whole set. A
    // named picture joins the list once and can then come up at random too. With the 17 standard
    // entries, a random value of 40 gives index 6, "LoadingBack7.tga".
    if (gBackgrounds.empty())
        for (int i = 1; i <= 17; ++i)
            gBackgrounds.push_back("LoadingBack" + std::to_string(i) + ".tga");
    // Set before getMaterial is asked below, so that the picture goes into this material's texture
    // unit.
    back->setMaterialName(materialName);
    std::string picture = pictureName;
    if (picture.empty())
        picture = gBackgrounds[std::size_t(std::rand()) % gBackgrounds.size()];
    else if (std::find(gBackgrounds.begin(), gBackgrounds.end(), picture) == gBackgrounds.end())
        gBackgrounds.push_back(picture);
    Ogre::TextureUnitState* unit = OgreExt::firstTextureUnit(back->getMaterial());
    if (!unit)
    {
        logWarning("showSplashScreen", "material '" + materialName + "' has no texture unit for '" + picture + "'");
        return;
    }
    unit->setTextureName(picture, Ogre::TEX_TYPE_2D);
    unit->setTextureAddressingMode(OgreExt::EngineCodes::textureAddressing(CLAMP_ADDRESSING));
}

StringW loadingText()
{
    if (gCacheMode)
    {
        const std::string map = getTacticLevelAccess() ? getTacticLevelAccess()->getMapToLoad() : std::string();
        if (map.empty())
            return u"No message";
        // Names are "<6-character folder>name.ext"; a shorter one is shown whole.
        const std::string name = map.size() > 10 ? map.substr(6, map.size() - 10) : map;
        // For "ab/cd/town.map", 14 characters long, 4 are taken from position 6, which gives "Load
        // map town".
        return utf8ToUtf16("Load map " + name);
    }
    TacticLevelAccess* tactic = getTacticLevelAccess();
    if (!tactic)
        return u"No message";
    if (gLoadingTextCount < 0)
    {
        gLoadingTextCount = 0;
        // The texts must be numbered from 1 without a gap: if 1, 2 and 4 exist, the count is 2 and
        // text 4 is not shown.
        while (tactic->hasText("IDS_LOADTEXT_" + std::to_string(gLoadingTextCount + 1)))
            ++gLoadingTextCount;
    }
    if (gLoadingTextCount == 0)
        return u"No message";
    // With 5 texts, a random value of 12 gives 12 % 5 + 1 = 3.
    return tactic->getText("IDS_LOADTEXT_" + std::to_string(std::rand() % gLoadingTextCount + 1));
}
}

void showSplashScreen(const std::string& materialName, const std::string& pictureName)
{
    // A second call while the screen is up changes neither picture nor text; hide it first to get
    // new ones.
    if (!Ogre::OverlayManager::getSingletonPtr() || isSplashScreenVisible())
        return;
    Ogre::Overlay* overlay = findOverlay(SPLASH_OVERLAY);
    if (!overlay)
    {
        logWarning("showSplashScreen", "overlay '" + std::string(SPLASH_OVERLAY) + "' does not exist");
        return;
    }
    overlay->show();
    if (Ogre::OverlayElement* back = findOverlayElement(SPLASH_BACK))
        showBackground(back, materialName, pictureName);
    if (Ogre::OverlayElement* text = findOverlayElement(SPLASH_TEXT))
    {
        // A picture asked for by name appears without a loading text. The other branch must show
        // the element again, since an earlier call may have hidden it.
        if (!pictureName.empty())
            text->hide();
        else
        {
            text->show();
            if (OgreExt::GuiElement* gui = OgreExt::GuiElement::from(text))
                gui->setCaptionW(loadingText());
            else
                text->setCaption(utf16ToUtf8(loadingText()));
        }
    }
    // A bar left from an earlier showing, when the overlay was hidden by another route, is used
    // again and put back to 0 below.
    if (!gSplashBar)
        gSplashBar = std::make_unique<CProgressBar>(overlay, 400, 24, 312.0f, 700.0f);
    gSplashBar->updateProgress(0.0f, false, false);
}

void hideSplashScreen()
{
    if (gSplashBar)
        gSplashBar->updateProgress(1.0f, false, true);
    if (!Ogre::OverlayManager::getSingletonPtr())
        return;
    if (gSplashBar)
    {
        gSplashBar->destroyElements();
        gSplashBar.reset();
    }
    hideOverlayByName(SPLASH_OVERLAY);
    // The picture is large: it leaves memory with the screen.
    if (Ogre::OverlayElement* back = findOverlayElement(SPLASH_BACK))
        if (Ogre::TextureUnitState* unit = OgreExt::firstTextureUnit(back->getMaterial()))
            if (!unit->getTextureName().empty())
                Ogre::TextureManager::getSingleton().unload(unit->getTextureName(),
                                                           Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
}

bool isSplashScreenVisible()
{
    return Ogre::OverlayManager::getSingletonPtr() && isOverlayShown(SPLASH_OVERLAY);
}

void setSplashProgress(float value, bool add, bool fullWidth)
{
    if (gSplashBar)
        gSplashBar->updateProgress(value, add, fullWidth);
}

float getSplashProgress()
{
    return gSplashBar ? gSplashBar->getProgress() : 0.0f;
}

void setSplashCaption(const StringW& text)
{
    if (gSplashBar)
        gSplashBar->setInfoText(text);
}

StringW getSplashCaption()
{
    return gSplashBar ? gSplashBar->getInfoText() : StringW();
}

void setSplashCacheMode(bool on)
{
    // Read when the loading text is made, so a screen already up keeps its text.
    gCacheMode = on;
}

const std::vector<std::string>& getSplashBackgrounds()
{
    // This is the list itself, not a copy: showing a new picture appends to it, so hold no
    // iterators or element references across a show.
    return gBackgrounds;
}
