#pragma once

#include "ModalOverlay.h"
#include "TextConvert.h"

#include <OgreColourValue.h>

#include <string>

// The program's message box: a dialog over the overlay "MsgBox", or
// "MsgBoxBig" for texts of 750 UTF-16 units and more, with a picture, the
// text and OK or Yes/No buttons.  Made by showMessageBox (or by a dialog
// that owns one); the buttons it shows are its close buttons.  Main thread.
class MsgBox : public ModalOverlay
{
public:
    enum Type
    {
        TYPE_OK = 0,
        TYPE_YES_NO = 1
    };

    // yesKey and noKey are GUI text keys for the button captions, empty for
    // "OK", "S_Yes" and "S_No"; an empty picture shows "Universal".  A type
    // other than 0 and 1 shows no button: only hideMessageBox or the owner
    // closes such a box.
    MsgBox(const StringW& text, int type, const std::string& yesKey, const std::string& noKey, bool centred,
           const std::string& pictureName, const Ogre::ColourValue& colour);

    Ogre::Overlay* getOverlay() override;
    const std::string& getBoxName() const { return mBoxName; }
    int getType() const { return mType; }

    // Appends line breaks and the text to the text of both box overlays.
    static void addTextToTextArea(const StringW& text, int lineBreaks);

    static constexpr std::size_t BIG_TEXT_LENGTH = 750;

private:
    std::string mBoxName;
    int mType;
};

// The name of the box overlay last made ("MsgBox" or "MsgBoxBig").
const std::string& currentMsgBoxName();
