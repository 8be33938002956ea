#pragma once

#include "CConfiguratorPage.h"

class QComboBox;
class QSlider;

// The Misc page: screenshot format, shadows, detailed ship models, shell
// trails, pilots' radio chat, effects and model quality, texture quality,
// multithreading and save compression.
class PgMisc : public CConfiguratorPage
{
    Q_OBJECT
public:
    static constexpr double QUALITY_STEPS = 10000.0;

    explicit PgMisc(ObjectAttributeRef root, QWidget* parent = nullptr);

    void initialise() override;
    void loadFromConfig() override;
    void saveToConfig() override;

private:
    QSlider* makeQualitySlider(const char* objectName, const char* groupTitle);

    QComboBox* mScreenshotFormat = nullptr;
    QCheckBox* mShadows = nullptr;
    QCheckBox* mRadio = nullptr;
    QCheckBox* mDetailedShips = nullptr;
    QCheckBox* mMultithreading = nullptr;
    QCheckBox* mShellTrails = nullptr;
    QCheckBox* mCompressSave = nullptr;
    QSlider* mEffectsQuality = nullptr;
    QSlider* mModelsQuality = nullptr;
    QComboBox* mTextureQuality = nullptr;
};
