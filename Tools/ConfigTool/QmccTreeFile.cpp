/*
 * Passes loading and saving straight to QMCC and returns its results unchanged.
 */
#include "QmccTreeFile.h"

#include "QMCC.h"

AttributeRef QmccTreeFile::restore(const std::string& path)
{
    return QMCC::restoreObject(path, std::string(), false);
}

bool QmccTreeFile::save(const std::string& path, const AttributeRef& tree)
{
    return QMCC::saveTree(path, tree, true);
}
