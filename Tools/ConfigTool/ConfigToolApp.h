#pragma once

#include "ConfigServices.h"

#include <functional>
#include <string>

class QMConfigPS;

// One run of the configuration tool: reads the configuration (the player's
// "currentcfg.xgz", else the defaults "gamecfg.xml"), shows the options
// dialog, and on OK writes the whole tree back to "currentcfg.xgz",
// compressed.  The defaults are never written.  GUI thread only.
class ConfigToolApp
{
public:
    static constexpr const char* READ_FAILED_TEXT = "Failed to read the config!";
    static constexpr const char* WRITE_FAILED_TEXT = "Failed to write to the config!";
    static constexpr const char* ERROR_CAPTION = "Error!";

    // `baseFolder` is the program's folder; the configuration lies in
    // "../config" from it.  `services` must outlive the app.
    ConfigToolApp(std::string baseFolder, const ConfigServices& services);

    // Shows the dialog and returns its result (QDialog::Accepted for OK).
    using SheetRunner = std::function<int(QMConfigPS&)>;

    // Read, show, write on OK.  Unreadable configuration: the error box and no
    // dialog.  A failed write: the error box; the old file is left as it was.
    void run(const SheetRunner& runSheet);

    // False, with the error box, when neither file gives a tree.
    bool readConfig();
    // Writes through a temporary file renamed over the old one, so a failed
    // write leaves the old file whole.  False, with the error box, on failure.
    bool writeConfig();

    const ObjectAttributeRef& tree() const { return mTree; }
    std::string currentConfigPath() const { return mBaseFolder + "/../config/currentcfg.xgz"; }
    std::string defaultConfigPath() const { return mBaseFolder + "/../config/gamecfg.xml"; }

private:
    void showError(const char* text);

    std::string mBaseFolder;
    ConfigServices mServices;
    ObjectAttributeRef mTree;
};
