#pragma once

#include "CConfiguratorPage.h"

class QButtonGroup;
class QGroupBox;
class QRadioButton;

// The Sea page: coast line, the water technique (composed of the reflection
// and pixel-shader boxes) and the reflections with their texture size.
class PgSea : public CConfiguratorPage
{
    Q_OBJECT
public:
    explicit PgSea(ObjectAttributeRef root, QWidget* parent = nullptr);

    void initialise() override;
    void loadFromConfig() override;
    void saveToConfig() override;

private:
    void onReflectionClicked();
    void onPixelShadersClicked();
    void followPixelShaders();
    void enableReflectionOptions();

    QCheckBox* mCoastLine = nullptr;
    QCheckBox* mPixelShaders = nullptr;
    QCheckBox* mReflection = nullptr;
    QGroupBox* mQualityGroup = nullptr;
    QButtonGroup* mQualityButtons = nullptr;
    QRadioButton* mQuality[3] = {};   // good, high, maximum
    QCheckBox* mReflectLandscape = nullptr;
    QCheckBox* mReflectEffects = nullptr;
};
