#pragma once

#include "TextConvert.h"

#include <string>

namespace Ogre
{
class OverlayElement;
}

namespace QM
{
class CListBoxGuiElementNew;
}

// The small tests and closers of the strategic main screen's panels that the
// module's key handling and frame use.  Main thread only.

constexpr const char* TASK_INFO_TASKS = "TaskInfo_Tasks";
constexpr const char* TASK_INFO_TIMES = "TaskInfo_Times";

bool isPeopleTransferShown();
bool isTaskInfoShown();
bool isHistoricMessageShown();
void hideHistoricMessage();
// Hides the popup menu when it is up; whether it was.
bool closePopupMenu();
// Takes the top message box down without running an action.
void closeMessageBox();
// A modal overlay has the input.
bool isModalOverlayCurrent();
// Shows the overlay above the others with the input; false when it does not
// exist.
bool showOverlayModal(const std::string& name);

// The caption of an overlay element, wide text whatever kind of element it
// is; false when the element does not exist.
bool setElementCaption(const std::string& name, const StringW& caption);
// The list of the task panel; null when it does not exist or is no list box.
QM::CListBoxGuiElementNew* findTaskList(const std::string& name);
