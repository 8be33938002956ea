#pragma once

#include "CConfiguratorPage.h"

#include <string>
#include <vector>

class MultisampleProbe;
class QComboBox;

// The Video page: vertical sync, the intro video, the main menu's 3-D
// background, anti-aliasing and the fog type.  The anti-aliasing list offers
// only the sample counts the graphics driver accepts, probed once.
class PgVideo : public CConfiguratorPage
{
    Q_OBJECT
public:
    // Without a probe only "None" is offered.
    PgVideo(ObjectAttributeRef root, MultisampleProbe* probe, QWidget* parent = nullptr);

    void initialise() override;
    void loadFromConfig() override;
    void saveToConfig() override;

private:
    QCheckBox* mVSync = nullptr;
    QCheckBox* mIntro = nullptr;
    QCheckBox* mBackMission = nullptr;
    QComboBox* mAntialiasing = nullptr;
    QComboBox* mFogType = nullptr;
    MultisampleProbe* mProbe = nullptr;
    // Stored values of the list's levels after "None", in list order.
    std::vector<std::string> mMultisampleLevelNames;
};
