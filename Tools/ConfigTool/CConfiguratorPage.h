#pragma once

#include "ObjectAttribute.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;

// The common base of the six option pages.  A page is built with the sheet,
// before any tab is shown, because the General page's presets and OK reload
// and save every other page.  `initialise` fills the controls from the tree
// (the sheet calls it once for every page, in tab order); `loadFromConfig`
// reloads what a preset changes; `saveToConfig` writes the controls back and
// is called only by the General page when OK is pressed.  GUI thread only.
class CConfiguratorPage : public QWidget
{
    Q_OBJECT
public:
    CConfiguratorPage(const QString& caption, ObjectAttributeRef root, QWidget* parent = nullptr);

    const QString& caption() const { return mCaption; }
    virtual void initialise() = 0;
    virtual void loadFromConfig() = 0;
    virtual void saveToConfig() = 0;
    bool isInitialised() const { return mInitialised; }

    // Asked whenever a handler changes something that the preset marks may follow.
    void setPresetMarksRefresher(std::function<void()> refresher) { mRefreshPresetMarks = std::move(refresher); }

protected:
    const ObjectAttributeRef& root() const { return mRoot; }
    ObjectAttributeRef section(const char* name) const;
    void setInitialised() { mInitialised = true; }
    void refreshPresetMarks();
    static void addTooltip(QWidget* control, const char* text);

    // Builders: an object name for tests, the text as the player reads it.
    QCheckBox* makeCheckBox(const char* objectName, const char* text);
    // Reads a boolean key into the box; a missing key leaves the box as it is.
    void loadCheckBox(QCheckBox* box, const ObjectAttributeRef& section, const char* key);
    void saveCheckBox(const QCheckBox* box, const ObjectAttributeRef& section, const char* key);
    // Clears every button of an exclusive group, which the group alone would refuse.
    static void clearButtonGroup(QButtonGroup* group);

private:
    QString mCaption;
    ObjectAttributeRef mRoot;
    bool mInitialised = false;
    std::function<void()> mRefreshPresetMarks;
};
