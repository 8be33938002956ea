#pragma once

// The sound-effect volume of the media layer, which dialogs and loading bars
// silence while they are up.  The shell installs an adapter over its media
// centre; tests install a fake.  Without one nothing is silenced.
class SoundVolumeControl
{
public:
    virtual ~SoundVolumeControl() = default;
    virtual float getSoundVolume() const = 0;
    virtual void setSoundVolume(float volume) = 0;
};

// Not owned; null uninstalls.
void setSoundVolumeControl(SoundVolumeControl* control);
SoundVolumeControl* getSoundVolumeControl();
