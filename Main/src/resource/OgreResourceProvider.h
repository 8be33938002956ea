#pragma once

#include "ResourceProvider.h"

// "res://" reads for the core library over the engine's resource locations:
// the last location holding a resource wins; merging takes every copy in
// location order.  Install it with setResourceProvider once the root exists.
class OgreResourceProvider : public ResourceProvider
{
public:
    bool readResource(const std::string& name, std::string& bytes) override;
    std::vector<std::string> readAllCopies(const std::string& name) override;
};
