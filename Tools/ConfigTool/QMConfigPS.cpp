/*
 * Assembles the configuration pages into one tabbed dialog and connects them through the General
 * page. All pages share the same configuration root; their preset refresh requests go to the
 * General page, and OK passes through its onOk before the dialog closes. F1 is handled separately,
 * by choosing a manual file and handing it to the document service.
 */
#include "QMConfigPS.h"

#include "AboutDialog.h"
#include "PgGeneral.h"
#include "PgLandscape.h"
#include "PgMisc.h"
#include "PgSea.h"
#include "PgSky.h"
#include "PgVideo.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <fstream>

QMConfigPS::QMConfigPS(ObjectAttributeRef root, const ConfigServices& services, std::string baseFolder,
                       QWidget* parent)
    : QDialog(parent), mServices(services), mBaseFolder(std::move(baseFolder))
{
    setObjectName("configSheet");
    setWindowTitle(QStringLiteral("Corvane configuration"));
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));

    mGeneral = new PgGeneral(root, this);
    mVideo = new PgVideo(root, mServices.multisample, this);
    mSea = new PgSea(root, this);
    mSky = new PgSky(root, this);
    mMisc = new PgMisc(root, this);
    mLandscape = new PgLandscape(root, mServices.memory, this);
    // The other five pages must exist by now, since their pointers are handed over here. This list
    // follows creation order; the tabs below have their own order.
    mGeneral->setOtherPages({mVideo, mSea, mSky, mMisc, mLandscape});

    mTabs = new QTabWidget(this);
    mTabs->setObjectName("pages");
    const std::vector<CConfiguratorPage*> tabOrder = {mGeneral, mVideo, mLandscape, mSea, mSky, mMisc};
    for (CConfiguratorPage* page : tabOrder)
    {
        // Set on every page, General included, before initialise runs. The callback captures this
        // dialog, so it must not be called after the dialog is gone.
        page->setPresetMarksRefresher([this] { mGeneral->updatePresetMarks(); });
        mTabs->addTab(page, page->caption());
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("buttons");
    QPushButton* about = buttons->addButton(QStringLiteral("&About this program..."), QDialogButtonBox::HelpRole);
    about->setObjectName("aboutButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QMConfigPS::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QMConfigPS::reject);
    connect(about, &QPushButton::clicked, this, [this] {
        AboutDialog dialog(this);
        dialog.exec();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mTabs);
    layout->addWidget(buttons);

    // Pages are initialised as they were added, before any tab is shown.
    for (CConfiguratorPage* page : tabOrder)
        page->initialise();
}

QMConfigPS::~QMConfigPS() = default;

void QMConfigPS::accept()
{
    // Must come before QDialog::accept, which ends exec and returns control to the caller, so that
    // the caller sees the tree with the pages' values.
    mGeneral->onOk();
    QDialog::accept();
}

std::string QMConfigPS::manualPath() const
{
    const std::string pdf = mBaseFolder + "/../Config.pdf";
    // Opening the file tests that it is readable, not just present. The RTF path is returned
    // without a test, so it may name a file that does not exist.
    return std::ifstream(pdf).is_open() ? pdf : mBaseFolder + "/../Config.rtf";
}

void QMConfigPS::openManual()
{
    if (mServices.documents)
        mServices.documents->openDocument(manualPath());
}

void QMConfigPS::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1)
    {
        openManual();
        return;
    }
    // Other keys need the base class, which handles Escape and Enter.
    QDialog::keyPressEvent(event);
}
