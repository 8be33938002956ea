#include "ResourceProvider.h"

namespace
{
ResourceProvider* gProvider = nullptr;
const std::string RES_PREFIX = "res://";
}

void setResourceProvider(ResourceProvider* provider)
{
    gProvider = provider;
}

ResourceProvider* getResourceProvider()
{
    return gProvider;
}

bool stripResourcePrefix(const std::string& name, std::string& resourceName)
{
    if (name.compare(0, RES_PREFIX.size(), RES_PREFIX) != 0)
        return false;
    resourceName = name.substr(RES_PREFIX.size());
    return true;
}
