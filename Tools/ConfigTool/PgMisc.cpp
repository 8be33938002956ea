/*
 * Offers miscellaneous game settings as two lists, six check boxes and two quality sliders. The
 * constructor builds the controls but leaves the lists empty; `initialise` fills them, reads the
 * settings that a preset reload leaves alone, and calls `loadFromConfig` for the rest. That second
 * method can run again whenever the tree has been changed from outside the page. `saveToConfig`
 * writes both sets back, split between the two configuration sections. List positions serve as
 * indexes, so the texts must keep the order of the values they stand for.
 */
#include "PgMisc.h"

#include "ConfigKeys.h"
#include "ConfigPresets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace
{
// In the order of CONFIG_SCREENSHOT_FILES.
const char* const SCREENSHOT_FORMAT_TEXTS[CONFIG_SCREENSHOT_FORMAT_COUNT] = {
    "Portable network graphics (.png)", "JPEG image (.jpg)", "Truevision Targa (.tga)", "Windows bitmap (.bmp)"};
// The item's position is what `textureQualityItem` and `textureQualityValue` convert from and to,
// so reordering the texts would change their meaning.
const char* const TEXTURE_QUALITY_TEXTS[CONFIG_TEXTURE_QUALITY_COUNT] = {"High", "Good", "Medium", "Low", "Very low"};
}

PgMisc::PgMisc(ObjectAttributeRef root, QWidget* parent)
    : CConfiguratorPage(QStringLiteral("Misc"), std::move(root), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QFormLayout;
    mScreenshotFormat = new QComboBox(this);
    mScreenshotFormat->setObjectName("screenshotFormat");
    lists->addRow(QStringLiteral("&Screenshot format"), mScreenshotFormat);
    layout->addLayout(lists);
    mShadows = makeCheckBox("shadows", "S&hadows");
    mRadio = makeCheckBox("radioTransmissions", "&Radio transmissions");
    mDetailedShips = makeCheckBox("detailedShips", "&Detailed ship models");
    mMultithreading = makeCheckBox("multithreading", "Use multithreading");
    mShellTrails = makeCheckBox("shellTrails", "Shell &trails");
    mCompressSave = makeCheckBox("compressSave", "Compress save files");
    for (QCheckBox* box : {mShadows, mRadio, mDetailedShips, mMultithreading, mShellTrails, mCompressSave})
        layout->addWidget(box);
    // The helper appends its group to the page's layout itself, so the order of these calls sets
    // the order on the page.
    mEffectsQuality = makeQualitySlider("effectsQuality", "Visual effects quality");
    mModelsQuality = makeQualitySlider("modelsQuality", "3D models quality");
    auto* textureRow = new QFormLayout;
    mTextureQuality = new QComboBox(this);
    mTextureQuality->setObjectName("textureQuality");
    textureRow->addRow(QStringLiteral("Texture quality"), mTextureQuality);
    layout->addLayout(textureRow);
    layout->addStretch();

    connect(mShadows, &QCheckBox::clicked, this, [this] { refreshPresetMarks(); });
    connect(mDetailedShips, &QCheckBox::clicked, this, [this] { refreshPresetMarks(); });
    // `sliderReleased` comes once at the end of a mouse drag, which spares a comparison with the
    // presets at each step, and a load that moves the slider does not raise it.
    connect(mEffectsQuality, &QSlider::sliderReleased, this, [this] { refreshPresetMarks(); });
}

QSlider* PgMisc::makeQualitySlider(const char* objectName, const char* groupTitle)
{
    auto* group = new QGroupBox(QString::fromUtf8(groupTitle), this);
    auto* row = new QHBoxLayout(group);
    auto* slider = new QSlider(Qt::Horizontal, group);
    slider->setObjectName(objectName);
    row->addWidget(new QLabel(QStringLiteral("Min"), group));
    row->addWidget(slider, 1);
    row->addWidget(new QLabel(QStringLiteral("Max"), group));
    // The cast relies on the constructor having installed a `QVBoxLayout` on the page before the
    // first call; earlier, `layout()` would be null.
    static_cast<QVBoxLayout*>(layout())->addWidget(group);
    return slider;
}

void PgMisc::initialise()
{
    // Items are appended, so a second run of this method would list each format and quality twice.
    for (const char* text : SCREENSHOT_FORMAT_TEXTS)
        mScreenshotFormat->addItem(QString::fromUtf8(text));
    mScreenshotFormat->setCurrentIndex(0);
    for (const char* text : TEXTURE_QUALITY_TEXTS)
        mTextureQuality->addItem(QString::fromUtf8(text));
    mTextureQuality->setCurrentIndex(0);

    addTooltip(mShadows, "This option enables shadow casting from planes.");
    addTooltip(mDetailedShips, "This option enables rendering of the additional geometry on the ships.");
    addTooltip(mEffectsQuality, "Drag this slider to adjust the effects quality.");
    addTooltip(mShellTrails,
               "If this option is enabled, large projectiles (such as shells) will leave trails in the air.");
    addTooltip(mModelsQuality, "Drag this slider to adjust the models quality.");
    addTooltip(mRadio, "This option turns on/off the sound of pilots' radio chat in combat.");
    addTooltip(mMultithreading, "This option turns on/off usage of multithreading.");
    addTooltip(mCompressSave, "Check this option to enable save file compression.");

    const ObjectAttributeRef tLevel = section(CONFIG_SECTION_TLEVEL);
    const ObjectAttributeRef loader = section(CONFIG_SECTION_LOADER);
    std::string file;
    if (readConfigString(loader, "ScreenshotFile", file))
    {
        // The name must match exactly. With a missing or unknown name the first item, PNG, stays
        // selected, and OK then writes that format.
        for (int item = 0; item < CONFIG_SCREENSHOT_FORMAT_COUNT; ++item)
        {
            if (file == CONFIG_SCREENSHOT_FILES[item])
                mScreenshotFormat->setCurrentIndex(item);
        }
    }
    // The result of the read is not checked; 1 is the value used when the key gives none.
    int quality = 1;
    readConfigInt(loader, "TextureQuality", quality);
    // Above 16 no item fits: none is selected, and OK leaves the key as it is.
    const int qualityItem = textureQualityItem(quality);
    mTextureQuality->setCurrentIndex(qualityItem < CONFIG_TEXTURE_QUALITY_COUNT ? qualityItem : -1);

    loadCheckBox(mRadio, tLevel, "PilotsVoicesEnabled");
    // With 10000 steps per unit this is a factor of 0.6 to 5.0, so 1.25 sits at 12500. The range
    // is set before the value because a new slider ends at 99.
    mModelsQuality->setRange(6000, 50000);
    double factor = 0.0;
    if (readConfigFloat(tLevel, "LODFactor", factor))
        mModelsQuality->setValue(sliderPositionFromValue(factor, QUALITY_STEPS));
    // Checked before loading, so "on" is the default that a stored value then overrides. Save
    // compression below works the same way.
    mMultithreading->setChecked(true);
    loadCheckBox(mMultithreading, tLevel, "UseMultithreading");
    mCompressSave->setChecked(true);
    loadCheckBox(mCompressSave, loader, "CompressSave");
    loadFromConfig();
    setInitialised();
}

// Holds the settings to be shown anew after a preset. Those read directly in `initialise` are left
// out, so the player's unsaved choices for them survive the reload.
void PgMisc::loadFromConfig()
{
    const ObjectAttributeRef tLevel = section(CONFIG_SECTION_TLEVEL);
    loadCheckBox(mShadows, tLevel, "ShowShadows");
    loadCheckBox(mDetailedShips, tLevel, "UnitDPortsEnabled");
    // The positions stand for an emission of 0.25 to 1.0. The slider keeps to these limits: a
    // stored 2.0 shows as 10000, and OK writes 1.0.
    mEffectsQuality->setRange(2500, 10000);
    double emission = 0.0;
    if (readConfigFloat(tLevel, "ParticleSystemsEmission", emission))
        mEffectsQuality->setValue(sliderPositionFromValue(emission, QUALITY_STEPS));
    loadCheckBox(mShellTrails, tLevel, "SFXBombUnitPathEnabled");
}

void PgMisc::saveToConfig()
{
    // Until `initialise` has run the lists are empty and the boxes are unset, so there is nothing
    // worth writing.
    if (!isInitialised())
        return;
    const ObjectAttributeRef tLevel = section(CONFIG_SECTION_TLEVEL);
    const ObjectAttributeRef loader = section(CONFIG_SECTION_LOADER);
    const int format = mScreenshotFormat->currentIndex();
    // `currentIndex` is -1 when nothing is selected; the check keeps that from being used as an
    // index.
    if (format >= 0 && format < CONFIG_SCREENSHOT_FORMAT_COUNT)
        writeConfigString(loader, "ScreenshotFile", CONFIG_SCREENSHOT_FILES[format]);
    const int quality = mTextureQuality->currentIndex();
    if (quality >= 0 && quality < CONFIG_TEXTURE_QUALITY_COUNT)
        writeConfigInt(loader, "TextureQuality", textureQualityValue(quality));
    saveCheckBox(mShadows, tLevel, "ShowShadows");
    saveCheckBox(mDetailedShips, tLevel, "UnitDPortsEnabled");
    // The reverse of loading with the same scale: position 7500 is written as 0.75.
    writeConfigFloat(tLevel, "ParticleSystemsEmission",
                     sliderValueFromPosition(mEffectsQuality->value(), QUALITY_STEPS));
    saveCheckBox(mShellTrails, tLevel, "SFXBombUnitPathEnabled");
    writeConfigFloat(tLevel, "LODFactor", sliderValueFromPosition(mModelsQuality->value(), QUALITY_STEPS));
    saveCheckBox(mRadio, tLevel, "PilotsVoicesEnabled");
    saveCheckBox(mMultithreading, tLevel, "UseMultithreading");
    saveCheckBox(mCompressSave, loader, "CompressSave");
}
