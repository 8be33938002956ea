#pragma once

#include "CConfiguratorPage.h"

class MemoryStatus;
class QLabel;
class QSpinBox;

// The Landscape page: trees, craters, the static-object streaming method and
// its level of detail.  On a machine with too little memory for the fast
// update method the page switches it off in the tree whenever it loads.
class PgLandscape : public CConfiguratorPage
{
    Q_OBJECT
public:
    // The fast update method needs more than this much physical memory.
    static constexpr unsigned long long FAST_UPDATE_MIN_MEMORY = 512ull * 1024 * 1024;
    static constexpr int LOD_BIAS_STEP = 100;

    // Without a memory status (or when it answers 0) the fast update box follows the key.
    PgLandscape(ObjectAttributeRef root, MemoryStatus* memory, QWidget* parent = nullptr);

    void initialise() override;
    void loadFromConfig() override;
    void saveToConfig() override;

private:
    void onFastUpdateClicked();
    void onLodSwitchingClicked();
    void onShowTreesClicked();
    void enableLodBias(bool enable);

    QCheckBox* mShowTrees = nullptr;
    QCheckBox* mFireableTrees = nullptr;
    QCheckBox* mCraters = nullptr;
    QCheckBox* mFastUpdate = nullptr;
    QCheckBox* mLodSwitching = nullptr;
    QLabel* mLodBiasLabel = nullptr;
    QSpinBox* mLodBias = nullptr;
    MemoryStatus* mMemory = nullptr;
};
