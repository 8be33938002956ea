/*
 * Reads the configuration tree from disk, hands it to the options dialog and stores it again if
 * the dialog was accepted. `run` ties the steps together: a failed read ends it before any dialog
 * is built, and a rejected dialog ends it without a write. Both failures are reported through the
 * same error box.
 */
#include "ConfigToolApp.h"

#include "Log.h"
#include "QMConfigPS.h"

#include <QDialog>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

ConfigToolApp::ConfigToolApp(std::string baseFolder, const ConfigServices& services)
    : mBaseFolder(std::move(baseFolder)), mServices(services)
{
}

void ConfigToolApp::run(const SheetRunner& runSheet)
{
    if (!readConfig())
        return;
    int result = QDialog::Rejected;
    {
        // The inner block destroys the sheet before the tree is written.
        QMConfigPS sheet(mTree, mServices, mBaseFolder);
        result = runSheet(sheet);
    }
    if (result == QDialog::Accepted)
        writeConfig();
}

bool ConfigToolApp::readConfig()
{
    // Dropping the old tree first means a failed read leaves none behind, and `writeConfig` fails
    // on a null tree.
    mTree.setNull();
    AttributeRef tree;
    if (mServices.files)
    {
        tree = mServices.files->restore(currentConfigPath());
        if (!tree)
            tree = mServices.files->restore(defaultConfigPath());
    }
    if (tree && tree->typeCode() != ATTR_OBJECT)
    {
        logError("ConfigToolApp::readConfig", "the configuration's top attribute '" + tree->getName()
                                                  + "' is not an object");
        tree.setNull();
    }
    if (!tree)
    {
        showError(READ_FAILED_TEXT);
        return false;
    }
    mTree = ObjectAttributeRef(tree);
    return true;
}

bool ConfigToolApp::writeConfig()
{
    const std::string path = currentConfigPath();
    const std::string temporary = path + ".tmp";
    bool written = mServices.files && mTree && mServices.files->save(temporary, mTree);
    if (!written)
        logError("ConfigToolApp::writeConfig", "cannot write '" + temporary + "'");
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        logError("ConfigToolApp::writeConfig", "cannot replace '" + path + "': " + std::strerror(errno));
        written = false;
    }
    if (!written)
    {
        // Removes a half-written temporary file. The `error_code` overloads keep a file system
        // failure from throwing here.
        std::error_code error;
        if (std::filesystem::is_regular_file(temporary, error))
            std::filesystem::remove(temporary, error);
        showError(WRITE_FAILED_TEXT);
    }
    return written;
}

void ConfigToolApp::showError(const char* text)
{
    if (mServices.messages)
        mServices.messages->showError(text, ERROR_CAPTION);
}
