/*
 * Shows the landscape settings and keeps dependent controls in step: fireable trees need trees,
 * and the LOD controls give way to the fast update method. `initialise` fills the page through
 * `loadFromConfig`, which can run again later when the tree has changed. The click handlers adjust
 * controls and refresh the preset marks, while `saveToConfig` copies the controls into the tree.
 */
#include "PgLandscape.h"

#include "ConfigKeys.h"
#include "ConfigPresets.h"
#include "ConfigServices.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

PgLandscape::PgLandscape(ObjectAttributeRef root, MemoryStatus* memory, QWidget* parent)
    : CConfiguratorPage(QStringLiteral("Landscape"), std::move(root), parent), mMemory(memory)
{
    auto* layout = new QVBoxLayout(this);
    mShowTrees = makeCheckBox("showTrees", "Show trees");
    mFireableTrees = makeCheckBox("fireableTrees", "Fireable Trees");
    mCraters = makeCheckBox("craters", "Craters");
    mFastUpdate = makeCheckBox("fastUpdate", "&Use fast update method (requires at least 768Mb of RAM)");
    mLodSwitching = makeCheckBox("lodSwitching", "Enable &LOD switching");
    for (QCheckBox* box : {mShowTrees, mFireableTrees, mCraters, mFastUpdate, mLodSwitching})
        layout->addWidget(box);
    auto* biasRow = new QHBoxLayout;
    mLodBiasLabel = new QLabel(QStringLiteral("LOD bias"), this);
    mLodBiasLabel->setObjectName("lodBiasLabel");
    mLodBias = new QSpinBox(this);
    mLodBias->setObjectName("lodBias");
    // Arrows and arrow keys move the bias in steps of 100; typed values stay as typed.
    mLodBias->setSingleStep(LOD_BIAS_STEP);
    mLodBias->setGroupSeparatorShown(false);
    biasRow->addWidget(mLodBiasLabel);
    biasRow->addWidget(mLodBias);
    biasRow->addStretch();
    layout->addLayout(biasRow);
    layout->addStretch();

    // These handlers react to user clicks; `setChecked` during a load does not run them, so
    // `loadFromConfig` sets the enabled states itself.
    connect(mFastUpdate, &QCheckBox::clicked, this, [this] { onFastUpdateClicked(); });
    connect(mLodSwitching, &QCheckBox::clicked, this, [this] { onLodSwitchingClicked(); });
    connect(mShowTrees, &QCheckBox::clicked, this, [this] { onShowTreesClicked(); });
    connect(mFireableTrees, &QCheckBox::clicked, this, [this] { refreshPresetMarks(); });
    // Unlike `clicked`, `valueChanged` also fires when a load changes the bias.
    connect(mLodBias, qOverload<int>(&QSpinBox::valueChanged), this, [this] { refreshPresetMarks(); });
}

void PgLandscape::initialise()
{
    addTooltip(mFastUpdate, "This enables a special technique which is faster but consumes more memory.");
    addTooltip(mLodSwitching, "This option enables switching of levels of details for landscape objects.");
    addTooltip(mLodBias, "This value is added to the distance, when considering which LOD to use.");
    addTooltip(mCraters, "Leave craters after explosions.");
    addTooltip(mShowTrees, "This option enables the rendering of the trees.");
    addTooltip(mFireableTrees, "This option enables the fireable trees.");
    // Craters are read here and not in `loadFromConfig`, so a reload after a preset keeps the
    // player's unsaved choice.
    loadCheckBox(mCraters, section(CONFIG_SECTION_TLEVEL), "ShowCraters");
    loadFromConfig();
    setInitialised();
}

void PgLandscape::loadFromConfig()
{
    // The range must come before `setValue`: a new spin box stops at 99 and would cut larger
    // biases.
    mLodBias->setRange(0, 1500);
    const ObjectAttributeRef tLevel = section(CONFIG_SECTION_TLEVEL);
    loadCheckBox(mShowTrees, tLevel, "ShowTrees");
    loadCheckBox(mFireableTrees, tLevel, "FireableTrees");
    mFireableTrees->setEnabled(mShowTrees->isChecked());

    if (hasConfigKey(tLevel, "SOFastUpdateEnabled"))
    {
        const std::uint64_t memory = mMemory ? mMemory->totalPhysicalBytes() : 0;
        // An answer of 0 means the size is unknown and leaves the key alone. The limit itself
        // counts as too little: exactly 536,870,912 bytes switches the method off.
        if (memory != 0 && memory <= FAST_UPDATE_MIN_MEMORY)
        {
            // The change stays in memory; it reaches the file only if the player presses OK.
            writeConfigBool(tLevel, "SOFastUpdateEnabled", false);
            mFastUpdate->setEnabled(false);
        }
        // Read after the possible override, so the box shows the value now in the tree.
        loadCheckBox(mFastUpdate, tLevel, "SOFastUpdateEnabled");
    }
    mLodSwitching->setEnabled(!mFastUpdate->isChecked());
    enableLodBias(!mFastUpdate->isChecked());

    loadCheckBox(mLodSwitching, tLevel, "SOLODSwitchingEnabled");
    enableLodBias(mLodSwitching->isChecked());

    double bias = 0.0;
    // The clamp keeps the cast within the range of `int`, and the spin box then applies its own
    // limits: 249.9 becomes 249, while 2000 becomes 1501 and ends at 1500. NaN and infinities are
    // skipped and leave the bias as it was.
    if (readConfigFloat(tLevel, "SOLODBias", bias) && std::isfinite(bias))
        mLodBias->setValue(static_cast<int>(std::trunc(std::clamp(bias, -1.0, 1501.0))));
}

void PgLandscape::saveToConfig()
{
    // Before `initialise` the controls hold nothing from the tree, and saving them would overwrite
    // stored settings.
    if (!isInitialised())
        return;
    const ObjectAttributeRef tLevel = section(CONFIG_SECTION_TLEVEL);
    saveCheckBox(mFastUpdate, tLevel, "SOFastUpdateEnabled");
    saveCheckBox(mLodSwitching, tLevel, "SOLODSwitchingEnabled");
    writeConfigFloat(tLevel, "SOLODBias", mLodBias->value());
    saveCheckBox(mCraters, tLevel, "ShowCraters");
    saveCheckBox(mShowTrees, tLevel, "ShowTrees");
    saveCheckBox(mFireableTrees, tLevel, "FireableTrees");
}

void PgLandscape::onFastUpdateClicked()
{
    // Fast update disables the LOD switching box but keeps its check mark, so the choice returns
    // when fast update is turned off.
    mLodSwitching->setEnabled(!mFastUpdate->isChecked());
    onLodSwitchingClicked();
}

void PgLandscape::onLodSwitchingClicked()
{
    // The bias is editable just when switching is on and fast update is off.
    enableLodBias(mLodSwitching->isChecked() && !mFastUpdate->isChecked());
    refreshPresetMarks();
}

void PgLandscape::onShowTreesClicked()
{
    // Hiding the trees also clears fireable trees; showing them again enables that box but does
    // not restore its mark.
    if (!mShowTrees->isChecked())
        mFireableTrees->setChecked(false);
    mFireableTrees->setEnabled(mShowTrees->isChecked());
    refreshPresetMarks();
}

void PgLandscape::enableLodBias(bool enable)
{
    mLodBias->setEnabled(enable);
    mLodBiasLabel->setEnabled(enable);
}
