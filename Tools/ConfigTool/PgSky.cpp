/*
 * Shows two check boxes and moves their state to and from one configuration section. The
 * constructor builds the boxes, initialise fills them and then opens the way for saving, and a
 * user's click asks for the preset marks to be refreshed.
 */
#include "PgSky.h"

#include "ConfigKeys.h"
#include "ConfigPresets.h"

#include <QCheckBox>
#include <QVBoxLayout>

PgSky::PgSky(ObjectAttributeRef root, QWidget* parent)
    : CConfiguratorPage(QStringLiteral("Sky"), std::move(root), parent)
{
    auto* layout = new QVBoxLayout(this);
    mClouds = makeCheckBox("clouds", "&Clouds");
    mOcclusion = makeCheckBox("occlusion", "Lense flare occlusion");
    layout->addWidget(mClouds);
    layout->addWidget(mOcclusion);
    layout->addStretch();
    // Qt emits clicked for user actions but not for setChecked, so loading values does not trigger
    // a refresh.
    connect(mClouds, &QCheckBox::clicked, this, [this] { refreshPresetMarks(); });
    connect(mOcclusion, &QCheckBox::clicked, this, [this] { refreshPresetMarks(); });
}

void PgSky::initialise()
{
    loadFromConfig();
    addTooltip(mClouds, "Check this option to enable clouds' rendering.");
    addTooltip(mOcclusion, "This option turns on/off lense flare occlusion.");
    setInitialised();
}

void PgSky::loadFromConfig()
{
    const ObjectAttributeRef tLevel = section(CONFIG_SECTION_TLEVEL);
    loadCheckBox(mClouds, tLevel, "ShowClouds");
    // A missing or retyped key clears the box.
    bool occlusion = false;
    mOcclusion->setChecked(readConfigBool(tLevel, "OcclusionTest", occlusion) && occlusion);
}

void PgSky::saveToConfig()
{
    if (!isInitialised())
        return;
    const ObjectAttributeRef tLevel = section(CONFIG_SECTION_TLEVEL);
    saveCheckBox(mClouds, tLevel, "ShowClouds");
    saveCheckBox(mOcclusion, tLevel, "OcclusionTest");
}
