#pragma once

#include "ConfigServices.h"

// The tool's services on the desktop it runs on.

// QMessageBox::critical without an owner window; with QM_NONINTERACTIVE set
// the box is a line on standard error instead.
class QtConfigMessageBox : public ConfigMessageBox
{
public:
    void showError(const std::string& text, const std::string& caption) override;
};

// sysinfo(2)'s total RAM.
class SysinfoMemoryStatus : public MemoryStatus
{
public:
    std::uint64_t totalPhysicalBytes() override;
};

// Asks for an OpenGL context with the sample count; accepted only when the
// context made reports exactly that count (a driver may round 3 up to 4).
// Without OpenGL every count is refused.
class GlMultisampleProbe : public MultisampleProbe
{
public:
    bool acceptsSamples(int samples) override;
};

// QDesktopServices::openUrl of the file.
class DesktopDocumentOpener : public DocumentOpener
{
public:
    void openDocument(const std::string& path) override;
};
