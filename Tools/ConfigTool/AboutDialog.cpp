/*
 * Builds the About box in its constructor, two lines of text above an OK button, with the dialog
 * as parent and so as owner of its widgets.
 */
#include "AboutDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("aboutDialog");
    setWindowTitle(QStringLiteral("About qmconfig"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Corvane configuration, version 1.0.0.1"), this));
    layout->addWidget(new QLabel(QStringLiteral("Edits the game's options before it starts."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // Accepting closes the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
