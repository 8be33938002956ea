/*
 * Presents display options as three check boxes and two lists, and translates between list
 * positions and the strings stored in the configuration. The constructor makes empty lists;
 * initialise fills them, selects the stored entries and loads the boxes. loadFromConfig rereads
 * just the background and VSync boxes, so calling it again leaves the intro box and both lists as
 * they are. saveToConfig writes all five settings once initialise has finished.
 */
#include "PgVideo.h"

#include "ConfigKeys.h"
#include "ConfigPresets.h"
#include "ConfigServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace
{
// Shown texts, in the same order as CONFIG_FOG_TYPE_NAMES: the list index is used directly to pick
// the stored name.
const char* const FOG_TYPE_TEXTS[CONFIG_FOG_TYPE_COUNT] = {"Default", "Vertex fog", "Pixel fog"};
}

PgVideo::PgVideo(ObjectAttributeRef root, MultisampleProbe* probe, QWidget* parent)
    : CConfiguratorPage(QStringLiteral("Video"), std::move(root), parent), mProbe(probe)
{
    auto* layout = new QVBoxLayout(this);
    mVSync = makeCheckBox("vsync", "Enable &VSync");
    mIntro = makeCheckBox("intro", "&Show intro on startup");
    mBackMission = makeCheckBox("backMission", "3D main menu &background");
    layout->addWidget(mVSync);
    layout->addWidget(mIntro);
    layout->addWidget(mBackMission);
    auto* lists = new QFormLayout;
    mAntialiasing = new QComboBox(this);
    mAntialiasing->setObjectName("antialiasing");
    mFogType = new QComboBox(this);
    mFogType->setObjectName("fogType");
    lists->addRow(QStringLiteral("Antialiasing"), mAntialiasing);
    lists->addRow(QStringLiteral("Fog type"), mFogType);
    layout->addLayout(lists);
    layout->addStretch();

    connect(mVSync, &QCheckBox::clicked, this, [this] { refreshPresetMarks(); });
    connect(mBackMission, &QCheckBox::clicked, this, [this] { refreshPresetMarks(); });
}

// Must run once per page, because it appends to the lists and to mMultisampleLevelNames without
// clearing them.
void PgVideo::initialise()
{
    mAntialiasing->addItem(QString::fromUtf8(CONFIG_ANTIALIASING_NONE));
    for (int samples = CONFIG_MIN_MULTISAMPLES; mProbe && samples <= CONFIG_MAX_MULTISAMPLES; ++samples)
    {
        if (!mProbe->acceptsSamples(samples))
            continue;
        // Both lists grow together, which keeps a level's name one position below its list item.
        // If the probe accepts just 2 and 4, the names are "Level 1" and "Level 3" at 0 and 1,
        // while their items are 1 and 2 after "None".
        mMultisampleLevelNames.push_back(multisampleLevelName(samples));
        mAntialiasing->addItem(QString::fromStdString(multisampleShownText(samples)));
    }
    mAntialiasing->setCurrentIndex(0);
    for (const char* text : FOG_TYPE_TEXTS)
        mFogType->addItem(QString::fromUtf8(text));
    mFogType->setCurrentIndex(0);

    const ObjectAttributeRef renderer = section(CONFIG_SECTION_RENDERER);
    loadCheckBox(mIntro, section(CONFIG_SECTION_MEDIA), "StartUpVideoEnable");

    std::string text;
    if (readConfigString(renderer, "Preferred Fog Type", text))
    {
        for (int item = 0; item < CONFIG_FOG_TYPE_COUNT; ++item)
        {
            if (text == CONFIG_FOG_TYPE_NAMES[item])
                mFogType->setCurrentIndex(item);
        }
    }
    // An absent key or a level that this list does not offer leaves item 0, "None", selected.
    if (readConfigString(renderer, "Anti aliasing", text) && text != CONFIG_ANTIALIASING_NONE)
    {
        for (std::size_t level = 0; level < mMultisampleLevelNames.size(); ++level)
        {
            if (text == mMultisampleLevelNames[level])
                mAntialiasing->setCurrentIndex(static_cast<int>(level) + 1);
        }
    }
    loadFromConfig();

    addTooltip(mVSync, "This option reduces the image tearing, but it also lowers the frame rate.");
    addTooltip(mIntro, "If this option is on, you will see the intro clip before entering the game.");
    addTooltip(mBackMission, "This option enables the tactical battle demo in the main menu background.");
    addTooltip(mAntialiasing, "Select multisampling level.");
    addTooltip(mFogType, "Select the fog type.");
    setInitialised();
}

void PgVideo::loadFromConfig()
{
    loadCheckBox(mBackMission, section(CONFIG_SECTION_MAIN_MENU), "BackMission");
    std::string vsync;
    // VSync is stored as text, not as a boolean. The comparison is exact, so "yes" clears the box,
    // while an unreadable key leaves it unchanged.
    if (readConfigString(section(CONFIG_SECTION_RENDERER), "VSync", vsync))
        mVSync->setChecked(vsync == "Yes");
}

void PgVideo::saveToConfig()
{
    // Before initialise has completed, the controls do not yet reflect the tree, and saving them
    // would overwrite stored settings.
    if (!isInitialised())
        return;
    const ObjectAttributeRef renderer = section(CONFIG_SECTION_RENDERER);
    saveCheckBox(mBackMission, section(CONFIG_SECTION_MAIN_MENU), "BackMission");
    writeConfigString(renderer, "VSync", mVSync->isChecked() ? "Yes" : "No");
    saveCheckBox(mIntro, section(CONFIG_SECTION_MEDIA), "StartUpVideoEnable");

    const int level = mAntialiasing->currentIndex();
    // Item 0 has no entry in mMultisampleLevelNames; item 2 maps to entry 1. A current index of
    // -1, which Qt uses for no selection, writes nothing.
    if (level == 0)
        writeConfigString(renderer, "Anti aliasing", CONFIG_ANTIALIASING_NONE);
    else if (level > 0 && level <= static_cast<int>(mMultisampleLevelNames.size()))
        writeConfigString(renderer, "Anti aliasing", mMultisampleLevelNames[level - 1]);
    const int fog = mFogType->currentIndex();
    if (fog >= 0 && fog < CONFIG_FOG_TYPE_COUNT)
        writeConfigString(renderer, "Preferred Fog Type", CONFIG_FOG_TYPE_NAMES[fog]);
}
