#pragma once

#include <QDialog>

// The About box: the program's name, version and notice.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};
