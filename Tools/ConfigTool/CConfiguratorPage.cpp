/*
 * Gives the option pages their shared helpers: finding a section of the tree, moving a boolean
 * between a check box and its key, and small jobs on widgets. The tree is reached through the
 * ConfigKeys functions, whose rules for missing keys therefore hold here too.
 */
#include "CConfiguratorPage.h"

#include "ConfigKeys.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>

CConfiguratorPage::CConfiguratorPage(const QString& caption, ObjectAttributeRef root, QWidget* parent)
    : QWidget(parent), mCaption(caption), mRoot(std::move(root))
{
}

ObjectAttributeRef CConfiguratorPage::section(const char* name) const
{
    return findConfigSection(mRoot, name);
}

void CConfiguratorPage::refreshPresetMarks()
{
    // Calling an empty std::function throws, and a page may have no refresher.
    if (mRefreshPresetMarks)
        mRefreshPresetMarks();
}

void CConfiguratorPage::addTooltip(QWidget* control, const char* text)
{
    control->setToolTip(QString::fromUtf8(text));
}

QCheckBox* CConfiguratorPage::makeCheckBox(const char* objectName, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    box->setObjectName(objectName);
    return box;
}

void CConfiguratorPage::loadCheckBox(QCheckBox* box, const ObjectAttributeRef& section, const char* key)
{
    // The false is just a start value and reaches the box only if a read succeeds with it.
    bool value = false;
    if (readConfigBool(section, key, value))
        box->setChecked(value);
}

void CConfiguratorPage::saveCheckBox(const QCheckBox* box, const ObjectAttributeRef& section, const char* key)
{
    writeConfigBool(section, key, box->isChecked());
}

void CConfiguratorPage::clearButtonGroup(QButtonGroup* group)
{
    // The old setting is restored at the end, so a group that was not exclusive does not become
    // so.
    const bool exclusive = group->exclusive();
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(exclusive);
}
