/*
 * Hands an action event to listeners, calling actionPerformed through deliver.
 */
#include "OgreExt/ActionTarget.h"

#include "OgreExt/ActionEvent.h"

namespace OgreExt
{
void ActionTarget::processActionEvent(ActionEvent* event)
{
    deliver([event](ActionListener* listener) { listener->actionPerformed(event); });
}
}
