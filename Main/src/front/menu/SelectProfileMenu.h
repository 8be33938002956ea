#pragma once

#include "DlgListener.h"
#include "ModalOverlay.h"
#include "TextConvert.h"

#include <cstdint>
#include <string>

class Profile;

namespace QM
{
class CListBoxGuiElementNew;
}

// The profile dialog: lists the player profiles, creates and deletes them
// and makes the chosen one the application's current profile with its
// options.  The main-menu module makes it on first need and keeps it; it
// binds "delete_profile", which the Delete question's Yes runs.  Without a
// current profile it cannot be cancelled.  Main thread only.
class SelectProfileMenu : public ModalOverlay, public DlgListener
{
public:
    static constexpr const char* OVERLAY = "SelectProfile";
    static constexpr const char* LIST = "SelectProfile/ProfilesList";
    static constexpr const char* START = "SelectProfile/Start";
    static constexpr const char* DELETE = "SelectProfile/Delete";
    static constexpr const char* CREATE = "SelectProfile/Create";
    static constexpr const char* CANCEL = "SelectProfile/Cancel";
    static constexpr const char* PROFILE_NAME = "SelectProfile/ProfileName";
    static constexpr const char* NEW_PROFILE = "SelectProfile/NewProfile";
    static constexpr const char* STATISTICS = "SelectProfile/Statistics";
    static constexpr const char* DELETE_FUNCTION = "delete_profile";
    // Two left clicks on a row closer than this start with its profile.
    static constexpr std::uint32_t DOUBLE_CLICK_MS = 300;

    SelectProfileMenu();
    ~SelectProfileMenu() override;
    SelectProfileMenu(const SelectProfileMenu&) = delete;
    SelectProfileMenu& operator=(const SelectProfileMenu&) = delete;

    // ModalOverlay
    void actionPerformed(OgreExt::ActionEvent* event) override;
    Ogre::Overlay* getOverlay() override;
    // DlgListener: a start command of a later menu closes this dialog too.
    void dialogClosed(const std::string& command) override;

    // Refills the list and shows the dialog modally.
    virtual void showProfiles(DlgListener* listener);
    void fillProfileList();
    void startWithSelectedProfile();
    // delete_profile (): the profile named in the entry, or the selected row's.
    void deleteSelectedProfile();
    bool hasProfiles() const { return mHasProfiles; }
    const StringW& getCurrentName() const { return mCurrentName; }

    // A typed name without the characters no profile name holds; empty when
    // nothing but dots and blanks is left, which could name no folder of its own.
    static StringW cleanProfileName(const StringW& typed);

private:
    void createProfile();
    void rowClicked(int modifiers);
    void select(int row);
    void askDelete();
    void makeCurrent(Profile* profile);
    StringW selectedName() const;
    static QM::CListBoxGuiElementNew* list();

    StringW mCurrentName;
    bool mHasProfiles = false;
    bool mSelecting = false;
    bool mClickSeen = false;
    std::uint32_t mLastClick = 0;
};
