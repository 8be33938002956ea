#pragma once

#include <string>

// The basic parameters of a unit template that units read: the unit manager
// fills one per template and hands units a pointer that they never free.
struct TLUnitTemplateInfo
{
    // The class name ("Fighter", "Bomber", "Avianosec", ...).
    std::string Icon = "Fighter";
    // Weighs the unit's health when the interface compares defences.
    float DefenceKoef = 1.0f;
};
