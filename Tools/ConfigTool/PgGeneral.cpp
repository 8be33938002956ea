/*
 * Builds the page with the preset buttons and four sliders, and carries out presets and OK for the
 * whole dialog. Values go from the tree to the sliders in `initialise` and back in `onOk`; moving
 * a slider in between changes its caption at most, not the tree. A preset works the other way
 * round: it is written to the tree first, and the other pages then reload from there. The preset
 * marks are found by comparing the tree with each preset in turn. `initialise` has to run before
 * the captions can show numbers.
 */
#include "PgGeneral.h"

#include "ConfigKeys.h"
#include "PresetRules.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace
{
// Sliders hold whole numbers, so fractional settings are scaled: with 1000 steps per unit,
// position 1500 stands for a sensitivity of 1.5.
constexpr double MOUSE_STEPS = 1000.0;
constexpr double HINT_DELAY_STEPS = 10.0;
constexpr int HINT_DELAY_DEFAULT_POSITION = 10;   // 1.0 s
constexpr int MAX_SHIPS_DEFAULT = 5;
constexpr int MAX_PLANES_DEFAULT = 30;
}

PgGeneral::PgGeneral(ObjectAttributeRef root, QWidget* parent)
    : CConfiguratorPage(QStringLiteral("General"), std::move(root), parent)
{
    auto* layout = new QVBoxLayout(this);
    mPresetGroup = new QButtonGroup(this);
    const char* names[] = {"presetBestPerformance", "presetOptimalQuality", "presetBestQuality"};
    const char* texts[] = {"Best &performance", "&Optimal quality", "Best &quality"};
    for (int preset = 0; preset < CONFIG_PRESET_COUNT; ++preset)
    {
        auto* button = new QRadioButton(QString::fromUtf8(texts[preset]), this);
        button->setObjectName(names[preset]);
        // The button's id in the group is its preset number, which is also its index in
        // `mPresetButtons`.
        mPresetGroup->addButton(button, preset);
        layout->addWidget(button);
        mPresetButtons[preset] = button;
        // `clicked` comes from the user and not from `setChecked`, so `updatePresetMarks` can move
        // the mark without applying a preset.
        connect(button, &QRadioButton::clicked, this,
                [this, preset] { applyPreset(static_cast<ConfigPreset>(preset)); });
    }

    // The range 200 to 5000 is a sensitivity of 0.2 to 5.0.
    mMouseSensitivity = makeSlider("mouseSensitivity", 200, 5000);
    layout->addWidget(makeSliderGroup("mouseSensitivityGroup", "Mouse sensitivity", mMouseSensitivity, "Min", "Max"));
    // Positions 5 to 50 are tenths of a second, matching the end labels 0.5 and 5.
    mHintDelay = makeSlider("hintDelay", 5, 50);
    mHintDelayGroup = makeSliderGroup("hintDelayGroup", "Hint delay (seconds)", mHintDelay, "0.5", "5");
    layout->addWidget(mHintDelayGroup);
    mMaxShips = makeSlider("maxShips", 5, 50);
    mMaxShipsGroup = makeSliderGroup("maxShipsGroup", "Max ships in placer", mMaxShips, "5", "50");
    layout->addWidget(mMaxShipsGroup);
    mMaxPlanes = makeSlider("maxPlanes", 10, 100);
    mMaxPlanesGroup = makeSliderGroup("maxPlanesGroup", "Max planes in placer", mMaxPlanes, "10", "100");
    layout->addWidget(mMaxPlanesGroup);
    layout->addStretch();

    // The captions follow the sliders; the mouse sensitivity shows no number.
    connect(mHintDelay, &QSlider::valueChanged, this, [this] { updateHintDelayCaption(); });
    connect(mMaxShips, &QSlider::valueChanged, this,
            [this](int position) { updateCountCaption(mMaxShipsGroup, mMaxShipsCaption, position); });
    connect(mMaxPlanes, &QSlider::valueChanged, this,
            [this](int position) { updateCountCaption(mMaxPlanesGroup, mMaxPlanesCaption, position); });
}

QSlider* PgGeneral::makeSlider(const char* objectName, int minimum, int maximum)
{
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(objectName);
    slider->setTickPosition(QSlider::NoTicks);
    slider->setRange(minimum, maximum);
    return slider;
}

QGroupBox* PgGeneral::makeSliderGroup(const char* objectName, const char* title, QSlider* slider,
                                      const char* minLabel, const char* maxLabel)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), this);
    group->setObjectName(objectName);
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QString::fromUtf8(minLabel), group));
    // Adding the slider to the row makes the group box its parent; the stretch of 1 gives it the
    // width the two labels leave over.
    row->addWidget(slider, 1);
    row->addWidget(new QLabel(QString::fromUtf8(maxLabel), group));
    return group;
}

// QString::asprintf does not follow the C locale: the captions keep their ".".
void PgGeneral::updateHintDelayCaption()
{
    // Without a stored caption the title would be replaced by the bare number.
    if (mHintDelayCaption.isEmpty())
        return;
    // Position 15 gives 1.5, shown as " 1.5" because the number is padded to four characters.
    const double seconds = sliderValueFromPosition(mHintDelay->value(), HINT_DELAY_STEPS);
    mHintDelayGroup->setTitle(mHintDelayCaption + QString::asprintf(": %4.1f", seconds));
}

// The number is appended to the stored caption, not to the current title, so repeated moves don't
// pile up numbers.
void PgGeneral::updateCountCaption(QGroupBox* group, const QString& caption, int count)
{
    if (!caption.isEmpty())
        group->setTitle(caption + QString::asprintf(": %d", count));
}

void PgGeneral::initialise()
{
    // The captions must be taken before the first number is appended. For the same reason this
    // method is meant to run once: a second run would take a title with a number as the plain
    // caption.
    mHintDelayCaption = mHintDelayGroup->title();
    mMaxShipsCaption = mMaxShipsGroup->title();
    mMaxPlanesCaption = mMaxPlanesGroup->title();

    const ObjectAttributeRef tLevel = section(CONFIG_SECTION_TLEVEL);
    double value = 0.0;
    // With no stored sensitivity the slider stays at 200, the minimum to which `setRange` raised
    // its initial 0.
    if (readConfigFloat(tLevel, "MouseSensitivity", value))
        mMouseSensitivity->setValue(sliderPositionFromValue(value, MOUSE_STEPS));

    mHintDelay->setValue(readConfigFloat(root(), "HintDelay", value) ? sliderPositionFromValue(value, HINT_DELAY_STEPS)
                                                                     : HINT_DELAY_DEFAULT_POSITION);
    // `valueChanged` is silent when `setValue` does not move the slider, so the caption is set
    // explicitly. The ship limit shows the case: its default 5 is also the minimum where the
    // slider already stands.
    updateHintDelayCaption();

    int count = 0;
    mMaxShips->setValue(readConfigInt(tLevel, "MaxShipsInPlacer", count) ? count : MAX_SHIPS_DEFAULT);
    updateCountCaption(mMaxShipsGroup, mMaxShipsCaption, mMaxShips->value());
    mMaxPlanes->setValue(readConfigInt(tLevel, "MaxPlanesInPlacer", count) ? count : MAX_PLANES_DEFAULT);
    updateCountCaption(mMaxPlanesGroup, mMaxPlanesCaption, mMaxPlanes->value());

    addTooltip(mPresetButtons[CP_BEST_PERFORMANCE], "This option adjusts game settings for the best performance.");
    addTooltip(mPresetButtons[CP_OPTIMAL_QUALITY], "This option adjusts game settings for the optimal image quality.");
    addTooltip(mPresetButtons[CP_BEST_QUALITY], "This option adjusts the game settings for the best image quality.");
    addTooltip(mMouseSensitivity, "Drag this slider to adjust the mouse sensitivity.");
    addTooltip(mHintDelay, "Drag this slider to adjust the hint delay.");
    addTooltip(mMaxShips, "Drag this slider to adjust the maximum ships in placer.");
    addTooltip(mMaxPlanes, "Drag this slider to adjust the maximum planes in placer.");
    updatePresetMarks();
    setInitialised();
}

void PgGeneral::applyPreset(ConfigPreset preset)
{
    if (mBusy)
        return;
    // The tree has to hold the preset before the pages reload, since they take their values from
    // it.
    applyConfigPreset(root(), preset);
    for (CConfiguratorPage* page : mOtherPages)
        page->loadFromConfig();
}

void PgGeneral::updatePresetMarks()
{
    if (mBusy)
        return;
    // While the flag is set, a nested call returns at once, and so does `applyPreset`.
    mBusy = true;
    int matched = -1;
    // The search stops at the first match, so the lower-numbered preset wins if two fit; -1 leaves
    // all three buttons unmarked.
    for (int preset = 0; preset < CONFIG_PRESET_COUNT && matched < 0; ++preset)
    {
        if (configMatchesPreset(root(), static_cast<ConfigPreset>(preset)))
            matched = preset;
    }
    // An exclusive button group does not let its checked button simply be unchecked, hence the
    // helper for the "no preset" state.
    clearButtonGroup(mPresetGroup);
    if (matched >= 0)
        mPresetButtons[matched]->setChecked(true);
    mBusy = false;
}

void PgGeneral::onOk()
{
    const ObjectAttributeRef tLevel = section(CONFIG_SECTION_TLEVEL);
    // Positions are scaled back with the same step constants used for loading, for example 1500 to
    // 1.5; a different constant here would change the setting on each OK.
    writeConfigFloat(tLevel, "MouseSensitivity", sliderValueFromPosition(mMouseSensitivity->value(), MOUSE_STEPS));
    writeConfigFloat(root(), "HintDelay", sliderValueFromPosition(mHintDelay->value(), HINT_DELAY_STEPS));
    writeConfigInt(tLevel, "MaxShipsInPlacer", mMaxShips->value());
    writeConfigInt(tLevel, "MaxPlanesInPlacer", mMaxPlanes->value());
    for (CConfiguratorPage* page : mOtherPages)
        page->saveToConfig();
}
