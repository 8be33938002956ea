#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <string>

// What the configuration tool asks of the machine, each behind a narrow
// interface so that tests can answer instead of the desktop, the memory
// status, the graphics driver and the file system.

// Error boxes with an error icon and no owner window.
class ConfigMessageBox
{
public:
    virtual ~ConfigMessageBox() = default;
    virtual void showError(const std::string& text, const std::string& caption) = 0;
};

class MemoryStatus
{
public:
    virtual ~MemoryStatus() = default;
    // Bytes of physical memory installed; 0 when it cannot be learnt.
    virtual std::uint64_t totalPhysicalBytes() = 0;
};

class MultisampleProbe
{
public:
    virtual ~MultisampleProbe() = default;
    // Whether a full-screen surface with exactly `samples` samples per pixel can be made.
    virtual bool acceptsSamples(int samples) = 0;
};

class DocumentOpener
{
public:
    virtual ~DocumentOpener() = default;
    // Opens the file with the desktop's viewer; failures are the viewer's business.
    virtual void openDocument(const std::string& path) = 0;
};

// Reading and writing whole configuration trees.
class ConfigTreeFile
{
public:
    virtual ~ConfigTreeFile() = default;
    // The tree of a plain or gzip XML file (or of the name with ".gz"
    // appended); null when neither can be read or parsed.
    virtual AttributeRef restore(const std::string& path) = 0;
    // Writes the tree compressed; false when the file could not be written.
    virtual bool save(const std::string& path, const AttributeRef& tree) = 0;
};

// The services one run of the tool uses; none owned.
struct ConfigServices
{
    ConfigMessageBox* messages = nullptr;
    MemoryStatus* memory = nullptr;
    MultisampleProbe* multisample = nullptr;
    DocumentOpener* documents = nullptr;
    ConfigTreeFile* files = nullptr;
};
