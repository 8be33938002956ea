#pragma once

// The battle screen's button pictures: for every action of the action
// panel, every unit class of its priority menu and every unit icon of the
// sample templates, a light sign on a bevelled tile of the button's colour,
// so that a player tells the buttons apart at a glance.

#include <string>

// Writes "Button" + action + ".png" for the actions and "Unit" + class
// or icon name + ".png" for the units into the folder; false when one cannot be written.
bool writeButtonPictures(const std::string& folder);
