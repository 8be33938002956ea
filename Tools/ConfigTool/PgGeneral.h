#pragma once

#include "CConfiguratorPage.h"
#include "ConfigPresets.h"

#include <vector>

class QButtonGroup;
class QGroupBox;
class QRadioButton;
class QSlider;

// The General page: the three quality presets, mouse sensitivity, hint delay
// and the battle placer's two limits.  Owns the preset marks and the OK
// handling: its `onOk` is the only place where the pages write the tree.
class PgGeneral : public CConfiguratorPage
{
    Q_OBJECT
public:
    explicit PgGeneral(ObjectAttributeRef root, QWidget* parent = nullptr);

    // The pages a preset reloads and OK saves, in that order (Video, Sea, Sky,
    // Misc, Landscape).  Not owned.
    void setOtherPages(std::vector<CConfiguratorPage*> pages) { mOtherPages = std::move(pages); }

    void initialise() override;
    void loadFromConfig() override {}
    // The General page writes its own keys in `onOk`.
    void saveToConfig() override {}

    // Writes the preset into the tree at once and reloads the other pages.
    void applyPreset(ConfigPreset preset);
    // Checks the radio button of the first preset the tree matches, or none.
    void updatePresetMarks();
    // Writes the four sliders, then every other page.
    void onOk();

private:
    QSlider* makeSlider(const char* objectName, int minimum, int maximum);
    QGroupBox* makeSliderGroup(const char* objectName, const char* title, QSlider* slider, const char* minLabel,
                               const char* maxLabel);
    void updateHintDelayCaption();
    void updateCountCaption(QGroupBox* group, const QString& caption, int count);

    QButtonGroup* mPresetGroup = nullptr;
    QRadioButton* mPresetButtons[CONFIG_PRESET_COUNT] = {};
    QSlider* mMouseSensitivity = nullptr;
    QSlider* mHintDelay = nullptr;
    QSlider* mMaxShips = nullptr;
    QSlider* mMaxPlanes = nullptr;
    QGroupBox* mHintDelayGroup = nullptr;
    QGroupBox* mMaxShipsGroup = nullptr;
    QGroupBox* mMaxPlanesGroup = nullptr;
    // The group captions as built, before a number was appended; empty until initialised.
    QString mHintDelayCaption;
    QString mMaxShipsCaption;
    QString mMaxPlanesCaption;
    bool mBusy = false;
    std::vector<CConfiguratorPage*> mOtherPages;
};
