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
    // compare clamps to the name's length, so a shorter name just differs; resourceName then stays
    // untouched.
    if (name.compare(0, RES_PREFIX.size(), RES_PREFIX) != 0)
        return false;
    resourceName = name.substr(RES_PREFIX.size());
    return true;
}

bool isResourceNameInsideArchives(const std::string& resourceName)
{
    if (resourceName.empty() || resourceName[0] == '/' || resourceName[0] == '\\')
        return false;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = resourceName.find_first_of("/\\", start);
        // Whole segments are compared: "a/../b" is refused at its second segment, while "a..b/c"
        // passes.
        if (resourceName.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}
