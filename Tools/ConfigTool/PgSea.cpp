/*
 * Edits the sea settings, where one stored number is shown as two check boxes and one texture size
 * as three radio buttons. `loadFromConfig` splits the stored values over the controls, and
 * `saveToConfig` puts them together again. Two helpers keep the controls consistent:
 * `followPixelShaders` ties the reflection box to the shader box, and `enableReflectionOptions`
 * then enables the options that depend on reflection. They are called in that order, since the
 * first may change the box that the second reads.
 */
#include "PgSea.h"

#include "ConfigKeys.h"
#include "ConfigPresets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
// "TLevel.WaterTechnique": 0 no reflection, 1 reflection, 2 reflection with pixel shaders.
constexpr int WATER_PLAIN = 0;
constexpr int WATER_REFLECTION = 1;
constexpr int WATER_PIXEL_SHADERS = 2;
}

PgSea::PgSea(ObjectAttributeRef root, QWidget* parent)
    : CConfiguratorPage(QStringLiteral("Sea"), std::move(root), parent)
{
    auto* layout = new QVBoxLayout(this);
    mCoastLine = makeCheckBox("coastLine", "&Coast line");
    mPixelShaders = makeCheckBox("pixelShaders", "Use &pixel shaders");
    mReflection = makeCheckBox("reflection", "&Reflection");
    layout->addWidget(mCoastLine);
    layout->addWidget(mPixelShaders);
    layout->addWidget(mReflection);

    mQualityGroup = new QGroupBox(QStringLiteral("Reflection quality"), this);
    mQualityGroup->setObjectName("reflectionQualityGroup");
    auto* qualityLayout = new QVBoxLayout(mQualityGroup);
    mQualityButtons = new QButtonGroup(this);
    const char* names[] = {"reflectionGood", "reflectionHigh", "reflectionMaximum"};
    const char* texts[] = {"&Good", "&High", "&Maximum"};
    for (int i = 0; i < 3; ++i)
    {
        mQuality[i] = new QRadioButton(QString::fromUtf8(texts[i]), mQualityGroup);
        mQuality[i]->setObjectName(names[i]);
        // The buttons start disabled; `enableReflectionOptions` enables them once a load finds
        // reflection on.
        mQuality[i]->setEnabled(false);
        // The id doubles as the index into `CONFIG_REFLECTION_SIZES` when saving.
        mQualityButtons->addButton(mQuality[i], i);
        qualityLayout->addWidget(mQuality[i]);
        connect(mQuality[i], &QRadioButton::clicked, this, [this] { refreshPresetMarks(); });
    }
    layout->addWidget(mQualityGroup);
    mReflectLandscape = makeCheckBox("reflectLandscape", "Reflect &landscape");
    mReflectEffects = makeCheckBox("reflectEffects", "Reflect &effects");
    layout->addWidget(mReflectLandscape);
    layout->addWidget(mReflectEffects);
    layout->addStretch();

    connect(mReflection, &QCheckBox::clicked, this, [this] { onReflectionClicked(); });
    connect(mPixelShaders, &QCheckBox::clicked, this, [this] { onPixelShadersClicked(); });
    // Nothing else on the page depends on these three boxes, so a click just refreshes the preset
    // marks.
    for (QCheckBox* box : {mCoastLine, mReflectLandscape, mReflectEffects})
        connect(box, &QCheckBox::clicked, this, [this] { refreshPresetMarks(); });
}

void PgSea::initialise()
{
    addTooltip(mQuality[0], "This option adjusts reflection parameters for the best performance.");
    addTooltip(mQuality[1], "This option adjusts reflection parameters for the optimal image quality.");
    addTooltip(mQuality[2], "This option adjusts reflection parameters for the best image quality.");
    addTooltip(mCoastLine, "This option enables the rendering of the coast line.");
    addTooltip(mReflection, "Check this option to enable rendering of reflections from ships.");
    addTooltip(mPixelShaders, "Use pixel shaders for sea rendering.");
    addTooltip(mReflectLandscape, "This option enables the landscape reflection.");
    addTooltip(mReflectEffects, "This option enables the reflection of special effects (smoke, explosions etc.)");
    // All values are read in `loadFromConfig`, so a reload after a preset renews the whole page.
    loadFromConfig();
    setInitialised();
}

void PgSea::loadFromConfig()
{
    const ObjectAttributeRef tLevel = section(CONFIG_SECTION_TLEVEL);
    loadCheckBox(mCoastLine, tLevel, "ShowCoast");
    int technique = 0;
    // 1 checks reflection alone and 2 checks both boxes. A missing number or one outside 0 to 2
    // leaves the boxes as they are.
    if (readConfigInt(tLevel, "WaterTechnique", technique)
        && technique >= WATER_PLAIN && technique <= WATER_PIXEL_SHADERS)
    {
        mReflection->setChecked(technique != WATER_PLAIN);
        mPixelShaders->setChecked(technique == WATER_PIXEL_SHADERS);
    }
    loadCheckBox(mReflectLandscape, tLevel, "ReflectLandscape");
    loadCheckBox(mReflectEffects, tLevel, "ReflectExplosionsAndOtherShit");
    // `setChecked` does not raise `clicked`, so the dependent states have to be brought up to date
    // by hand here and at the end.
    followPixelShaders();

    // The height is not read: OK writes the width's size to both.
    int width = 0;
    if (readConfigInt(tLevel, "ReflectionTexW", width))
    {
        clearButtonGroup(mQualityButtons);
        // A width between two listed sizes counts as the larger one: above the first and up to the
        // second selects High. Anything beyond the second selects Maximum.
        mQuality[width <= CONFIG_REFLECTION_SIZES[0] ? 0 : width > CONFIG_REFLECTION_SIZES[1] ? 2 : 1]->setChecked(true);
    }
    enableReflectionOptions();
}

void PgSea::saveToConfig()
{
    // An uninitialised page would write unset boxes over the stored settings.
    if (!isInitialised())
        return;
    const ObjectAttributeRef tLevel = section(CONFIG_SECTION_TLEVEL);
    saveCheckBox(mCoastLine, tLevel, "ShowCoast");
    const bool reflection = mReflection->isChecked();
    const bool pixelShaders = mPixelShaders->isChecked();
    // Without shaders the number is 0 or 1 by the reflection box, and with both boxes checked it
    // is 2. Shaders without reflection writes nothing; `followPixelShaders` keeps clicks from
    // leading there.
    if (!pixelShaders)
        writeConfigInt(tLevel, "WaterTechnique", reflection ? WATER_REFLECTION : WATER_PLAIN);
    else if (reflection)
        writeConfigInt(tLevel, "WaterTechnique", WATER_PIXEL_SHADERS);

    const int quality = mQualityButtons->checkedId();
    // With reflection off the stored size is kept for later. The test on `quality` matters because
    // `checkedId` returns -1 when no button is checked, which must not index the size table.
    if (reflection && hasConfigKey(tLevel, "ReflectionTexW") && quality >= 0)
    {
        writeConfigInt(tLevel, "ReflectionTexW", CONFIG_REFLECTION_SIZES[quality]);
        writeConfigInt(tLevel, "ReflectionTexH", CONFIG_REFLECTION_SIZES[quality]);
    }
    saveCheckBox(mReflectLandscape, tLevel, "ReflectLandscape");
    saveCheckBox(mReflectEffects, tLevel, "ReflectExplosionsAndOtherShit");
}

void PgSea::onReflectionClicked()
{
    enableReflectionOptions();
    refreshPresetMarks();
}

void PgSea::onPixelShadersClicked()
{
    // The shader box may switch reflection on, so this runs before the options that depend on
    // reflection are enabled.
    followPixelShaders();
    onReflectionClicked();
}

// Pixel shaders render the reflection, so they need it on.
void PgSea::followPixelShaders()
{
    if (mPixelShaders->isChecked())
    {
        // Checked and locked while shaders are on. Turning shaders off unlocks the box but leaves
        // it checked, so the technique goes from 2 to 1, not to 0.
        mReflection->setChecked(true);
        mReflection->setEnabled(false);
    }
    else
        mReflection->setEnabled(true);
}

void PgSea::enableReflectionOptions()
{
    const bool enable = mReflection->isChecked();
    // The casts give the braced list a single element type, which the loop needs. Disabling keeps
    // the check marks, and the two reflect boxes are saved even while disabled.
    for (QWidget* control : {static_cast<QWidget*>(mQuality[0]), static_cast<QWidget*>(mQuality[1]),
                             static_cast<QWidget*>(mQuality[2]), static_cast<QWidget*>(mReflectLandscape),
                             static_cast<QWidget*>(mReflectEffects)})
        control->setEnabled(enable);
}
