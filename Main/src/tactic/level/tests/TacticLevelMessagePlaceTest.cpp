// Where the battle screen's message lines stand beside the group buttons in
// the staged sample battle: what the group keys report must be readable,
// not drawn over by the buttons the same keys make.

#include "StagedKeyFixture.h"

#include "TLModuleServices.h"
#include "TLSceneChecks.h"
#include "TextConvert.h"

#include "OgreExt/WideText.h"

#include <OgreOverlayContainer.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TacticLevelMessagePlaceTest : public StagedKeyFixture
{
public:
    struct ScreenBox
    {
        std::string name;
        StringW text;
        float left, top, right, bottom;
        bool meets(const ScreenBox& other) const
        {
            return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
        }
    };
    static ScreenBox boxOf(Ogre::OverlayElement& e)
    {
        return {e.getName(), OgreExt::WideText::fromDisplay(e.getCaption()), e._getDerivedLeft(), e._getDerivedTop(),
                e._getDerivedLeft() + e._getWidth(), e._getDerivedTop() + e._getHeight()};
    }
    // The message lines that show a text.
    static std::vector<ScreenBox> shownLines()
    {
        std::vector<ScreenBox> lines;
        Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
        for (int index = 0; index < 5; ++index)
        {
            const std::string name = "TL/Main/Message" + std::to_string(index);
            Ogre::OverlayElement* line = overlays.getOverlayElement(name);
            if (line->isVisible() && !boxOf(*line).text.empty())
                lines.push_back(boxOf(*line));
        }
        return lines;
    }
    static std::vector<ScreenBox> shownGroupButtons()
    {
        std::vector<ScreenBox> buttons;
        auto& panel = static_cast<Ogre::OverlayContainer&>(element("TL/Main/GroupsPanel"));
        if (!panel.isVisible())
            return buttons;
        for (const auto& [name, child] : panel.getChildren())
            if (child->isVisible())
                buttons.push_back(boxOf(*child));
        return buttons;
    }
    // The red pixels where a line's text begins: as wide as a group button.
    int redWhereTheTextBegins(const Frame& frame, const ScreenBox& line) const
    {
        const float width = float(game.window().getWidth());
        const float height = float(game.window().getHeight());
        const float right = line.left + GROUP_BUTTON_PIXELS / width;
        int count = 0;
        for (float y = line.top; y < line.bottom; y += 1.0f / height)
            for (float x = line.left; x < right; x += 1.0f / width)
                count += shows(frame.atScreen(x, y), Ogre::ColourValue::Red) ? 1 : 0;
        return count;
    }

    static constexpr float GROUP_BUTTON_PIXELS = 64.0f;
};

namespace
{
TEST_F(TacticLevelMessagePlaceTest, theGroupKeysLinesStayReadableBesideTheGroupButtons)
{
    script->run("tl_activate_cc (\"CCGodView\")");
    // The player stores what he selected as group 1 and calls it back:
    // lines 26 and 25, and the group's button.
    pressInOrder({SDL_SCANCODE_A}, 1);
    pressInOrder({SDL_SCANCODE_LCTRL, SDL_SCANCODE_1}, 1);
    pressInOrder({SDL_SCANCODE_1}, 2);
    const StringW stored = getTacticLevelText("IDS_GROUP_SELECTION") + u" 1";
    const StringW called = getTacticLevelText("IDS_SELECT_GROUP") + u" 1";
    ASSERT_EQ(utf16ToUtf8(stored), messageOnLine(26));
    ASSERT_EQ(utf16ToUtf8(called), messageOnLine(25));
    const std::vector<ScreenBox> buttons = shownGroupButtons();
    ASSERT_FALSE(buttons.empty()) << "the group has no button";
    const std::vector<ScreenBox> lines = shownLines();
    ASSERT_GE(lines.size(), 2u);

    const Frame frame(game.window());
    keepPicture("QM_HOT_KEY_PICTURES", "message_lines_beside_groups");
    int groupLines = 0;
    for (const ScreenBox& line : lines)
    {
        for (const ScreenBox& button : buttons)
            EXPECT_FALSE(line.meets(button)) << button.name << " lies over " << line.name;
        // The group keys' lines are red.
        if (line.text.find(stored) == 0 || line.text.find(called) == 0)
        {
            ++groupLines;
            EXPECT_GT(redWhereTheTextBegins(frame, line), 20) << "the beginning of " << line.name << " is not seen";
        }
    }
    EXPECT_EQ(2, groupLines);
}
} // namespace
