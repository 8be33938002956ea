#pragma once

#include "ConfigServices.h"

#include <QDialog>

#include <string>

class CConfiguratorPage;
class PgGeneral;
class PgLandscape;
class PgMisc;
class PgSea;
class PgSky;
class PgVideo;
class QTabWidget;

// The options dialog: six pages on tabs with OK and Cancel (no Apply) and an
// About button.  All pages are built and initialised with the dialog, since
// the General page's presets and OK reach every other page.  OK lets the
// General page write every page into the tree; Cancel leaves the tree as the
// presets left it (the caller then writes nothing).  F1 opens the manual.
class QMConfigPS : public QDialog
{
    Q_OBJECT
public:
    // `baseFolder` is the program's folder; the manual lies one level up.
    // `services` must outlive the dialog.
    QMConfigPS(ObjectAttributeRef root, const ConfigServices& services, std::string baseFolder,
               QWidget* parent = nullptr);
    ~QMConfigPS() override;

    QTabWidget* tabs() const { return mTabs; }
    PgGeneral* generalPage() const { return mGeneral; }

    void accept() override;
    // "../Config.pdf" when it can be read, else "../Config.rtf", from the base folder.
    std::string manualPath() const;
    void openManual();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ConfigServices mServices;
    std::string mBaseFolder;
    QTabWidget* mTabs = nullptr;
    PgGeneral* mGeneral = nullptr;
    PgVideo* mVideo = nullptr;
    PgSea* mSea = nullptr;
    PgSky* mSky = nullptr;
    PgMisc* mMisc = nullptr;
    PgLandscape* mLandscape = nullptr;
};
