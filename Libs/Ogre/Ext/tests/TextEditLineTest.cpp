/*
 * Checks the editing core of a text box without any GUI: text, caret and length limit on one side,
 * the classification of keys on the other. Characters go in through insert and editing keys
 * through keyPressed, and the play helper turns a short script into such calls. The limit, if a
 * case has one, is set before the text so that the start text is cut as well.
 */
#include "OgreExt/TextEditLine.h"

#include "OgreExt/KeyCode.h"

#include <gtest/gtest.h>

using namespace OgreExt;
using Result = TextEditLine::KeyResult;

namespace
{
// Script: letters are typed; '<' Left, '>' Right, 'B' Backspace, 'D' Delete,
// 'H' Home, 'E' End.
void play(TextEditLine& line, const std::u16string& script)
{
    for (char16_t c : script)
    {
        switch (c)
        {
        case u'<': line.keyPressed(KC_LEFT); break;
        case u'>': line.keyPressed(KC_RIGHT); break;
        case u'B': line.keyPressed(KC_BACK); break;
        case u'D': line.keyPressed(KC_DELETE); break;
        case u'H': line.keyPressed(KC_HOME); break;
        case u'E': line.keyPressed(KC_END); break;
        // The capitals used as commands can never be typed by a script, so the cases use lower
        // case letters for text.
        default: line.insert(c); break;
        }
    }
}
}

TEST(TextEditLine, editsAtTheCaretWithinTheLimit)
{
    struct Case
    {
        const char* what;
        std::u16string start;
        std::size_t limit;
        std::u16string script;
        std::u16string text;
        std::size_t caret;
    };
    // A limit of 0 means no limit. Setting a text leaves the caret at its end, which is why "<b"
    // on "ac" steps left once and inserts at index 1. In "HxEy", "x" goes to the front, End moves
    // the caret to 4 and "y" brings it to 5.
    const Case cases[] = {
        {"typing appends", u"", 0, u"abc", u"abc", 3},
        {"insert in the middle", u"ac", 0, u"<b", u"abc", 2},
        {"backspace before the caret", u"abc", 0, u"<B", u"ac", 1},
        {"delete after the caret", u"abc", 0, u"HD", u"bc", 0},
        {"backspace at the start does nothing", u"abc", 0, u"HB", u"abc", 0},
        {"delete at the end does nothing", u"abc", 0, u"D", u"abc", 3},
        {"caret stays inside the text", u"ab", 0, u">>>H<<", u"ab", 0},
        {"limit refuses more characters", u"ab", 3, u"cde", u"abc", 3},
        {"limit counts UTF-16 units", u"", 2, u"äöü", u"äö", 2},
        {"freed room can be used again", u"abc", 3, u"Bx", u"abx", 3},
        {"start text is cut to the limit", u"abcdef", 4, u"", u"abcd", 4},
        {"home and end", u"abc", 0, u"HxEy", u"xabcy", 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TextEditLine line;
        line.setMaxSymbols(c.limit);
        line.setText(c.start);
        play(line, c.script);
        EXPECT_EQ(c.text, line.getText());
        EXPECT_EQ(c.caret, line.getCaret());
    }
}

TEST(TextEditLine, controlCharactersAreRefused)
{
    TextEditLine line;
    // These are the codes of Backspace, Return, Escape and Delete. Such keys can arrive with a
    // character of their own, and inserting it would put an invisible symbol into the text.
    for (char16_t c : {char16_t(0x08), char16_t(0x0D), char16_t(0x1B), char16_t(0x7F)})
        EXPECT_FALSE(line.insert(c));
    EXPECT_TRUE(line.getText().empty());
}

TEST(TextEditLine, keysAreClassified)
{
    struct Case
    {
        int key;
        Result result;
    };
    // Edited means that the line handles the key, not that something changed: the line is empty
    // here, and Backspace still counts. KC_A is ignored because letters enter through insert and
    // not by their key code.
    const Case cases[] = {{KC_BACK, Result::Edited},      {KC_DELETE, Result::Edited},
                          {KC_HOME, Result::Edited},      {KC_END, Result::Edited},
                          {KC_RETURN, Result::Confirmed}, {KC_NUMPADENTER, Result::Confirmed},
                          {KC_ESCAPE, Result::Ignored},   {KC_TAB, Result::Ignored},
                          {KC_A, Result::Ignored},        {KC_UP, Result::Ignored}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        TextEditLine line;
        EXPECT_EQ(c.result, line.keyPressed(c.key));
    }
}

TEST(TextEditLine, shrinkingTheLimitCutsTextAndCaret)
{
    TextEditLine line;
    line.setText(u"abcdef");
    // The new limit applies at once to the text already there, and the caret has to follow from 6
    // to 2 or it would point past the end.
    line.setMaxSymbols(2);
    EXPECT_EQ(u"ab", line.getText());
    EXPECT_EQ(2u, line.getCaret());
}
