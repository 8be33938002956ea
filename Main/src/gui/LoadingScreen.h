#pragma once

#include "TextConvert.h"

#include <string>
#include <vector>

// The loading screen: the overlay "SplashScreen" with a background picture
// ("SplashScreen/Back"), a line of loading text ("SplashScreen/Text") and a
// progress bar, shown while a level or menu loads.  Free functions over one
// global progress bar that lives exactly while the screen is shown.  The
// application's script functions, the level modules and the main menu call
// them.  Main thread only.

// Shows the screen with the background material and the picture (a texture
// name; empty: a random loading picture) and renders its first frame.  Does
// nothing before the overlay system exists or while the screen is shown.
void showSplashScreen(const std::string& materialName, const std::string& pictureName);
// Fills the bar, removes it, hides the screen and unloads the picture.
void hideSplashScreen();
bool isSplashScreenVisible();
// The bar's update (see CProgressBar::updateProgress); nothing without a bar.
void setSplashProgress(float value, bool add, bool fullWidth);
float getSplashProgress();
void setSplashCaption(const StringW& text);
// The caption under the bar; empty while the screen is not shown.
StringW getSplashCaption();

// In the command line's cache-creation mode the loading text names the map
// being loaded instead of a random hint.
void setSplashCacheMode(bool on);
// The background pictures random choices draw from: "LoadingBack1.tga" to
// "LoadingBack17.tga" once the screen was shown, and every picture asked for
// by name.
const std::vector<std::string>& getSplashBackgrounds();
