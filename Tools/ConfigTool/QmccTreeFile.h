#pragma once

#include "ConfigServices.h"

// Configuration files through the data tree's own reader and writer: plain or
// gzip XML in, gzip XML (level 9) out.  The tool has no resource archives.
class QmccTreeFile : public ConfigTreeFile
{
public:
    AttributeRef restore(const std::string& path) override;
    bool save(const std::string& path, const AttributeRef& tree) override;
};
