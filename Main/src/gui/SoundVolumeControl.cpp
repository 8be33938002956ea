/*
 * Keeps one global pointer to the installed volume control, null until set.
 */
#include "SoundVolumeControl.h"

namespace
{
SoundVolumeControl* gSoundVolumeControl = nullptr;
}

void setSoundVolumeControl(SoundVolumeControl* control)
{
    gSoundVolumeControl = control;
}

SoundVolumeControl* getSoundVolumeControl()
{
    return gSoundVolumeControl;
}
