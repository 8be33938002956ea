// qmconfig: edits the game's options in "../config/currentcfg.xgz" before the game starts.

#include "ConfigToolApp.h"
#include "Log.h"
#include "QMConfigPS.h"
#include "QmccTreeFile.h"
#include "SystemConfigServices.h"

#include <QApplication>
#include <QDir>

#include <iostream>

namespace
{
class StderrLogSink : public LogSink
{
public:
    void write(const std::string& line, int) override { std::cerr << line << '\n'; }
};
}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qmconfig"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
    // "../config" must name the same folder for the tool and the game, however it was started.
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    StderrLogSink logSink;
    setLogSink(&logSink);
    QtConfigMessageBox messages;
    SysinfoMemoryStatus memory;
    GlMultisampleProbe multisample;
    DesktopDocumentOpener documents;
    QmccTreeFile files;
    ConfigServices services;
    services.messages = &messages;
    services.memory = &memory;
    services.multisample = &multisample;
    services.documents = &documents;
    services.files = &files;

    ConfigToolApp app(".", services);
    app.run([](QMConfigPS& sheet) { return sheet.exec(); });
    setLogSink(nullptr);
    return 0;
}
