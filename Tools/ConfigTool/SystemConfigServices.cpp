/*
 * Answers the tool's requests for error display, memory size, multisampling support and document
 * opening through Qt and the Linux sysinfo call.
 */
#include "SystemConfigServices.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QUrl>

#include <cstdlib>
#include <iostream>

#include <sys/sysinfo.h>

void QtConfigMessageBox::showError(const std::string& text, const std::string& caption)
{
    // Unattended runs (tests, CI) must not wait for a click that never comes.
    if (std::getenv("QM_NONINTERACTIVE"))
    {
        std::cerr << caption << ": " << text << std::endl;
        return;
    }
    QMessageBox::critical(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
}

std::uint64_t SysinfoMemoryStatus::totalPhysicalBytes()
{
    struct sysinfo info = {};
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts blocks of mem_unit bytes. Widening before the multiplication keeps large
    // results intact: 1048576 blocks of 4096 bytes give 4294967296, which overflows 32 bits.
    return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

bool GlMultisampleProbe::acceptsSamples(int samples)
{
    QSurfaceFormat format;
    format.setSamples(samples);
    QOpenGLContext context;
    context.setFormat(format);
    // create must succeed first, because only then does format report what was actually obtained
    // rather than what was requested.
    return context.create() && context.format().samples() == samples;
}

void DesktopDocumentOpener::openDocument(const std::string& path)
{
    // The path is made absolute against the current folder, as a file URL needs.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absoluteFilePath()));
}
