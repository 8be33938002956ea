/*
 * Declares a tab page whose two check boxes are filled from and written back to the same
 * configuration section.
 */
#pragma once

#include "CConfiguratorPage.h"

// The Sky page: clouds and lens-flare occlusion.
class PgSky : public CConfiguratorPage
{
    Q_OBJECT
public:
    explicit PgSky(ObjectAttributeRef root, QWidget* parent = nullptr);

    void initialise() override;
    void loadFromConfig() override;
    void saveToConfig() override;

private:
    QCheckBox* mClouds = nullptr;
    QCheckBox* mOcclusion = nullptr;
};
