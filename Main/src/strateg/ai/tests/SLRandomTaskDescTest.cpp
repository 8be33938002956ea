/*
 * Checks what happens when a script gives a task its description through sl_rt_add_task_desc. The
 * arguments are resolved to texts and put into the template, the result is stored in the task, and
 * the player is told by a message box, a log line, a lit button and a pause. DescHost supplies the
 * templates and records the boxes and lighting, while DescWorld joins it to the scripts, calendar,
 * messages and manager. The expectations are read from these recorders and from the task itself.
 */
#include "SLAITestSupport.h"
#include "SLMessageTestSupport.h"

#include "SLDateTime.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "SLRandomTaskManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Templates "%par1% / %par2% / %par3%" under every "IDS_T" key, one
// technology "Radar" whose description key has a text, and a record of the
// boxes and lit elements.
class DescHost : public SLAITestHost
{
public:
    DescHost()
    {
        const ObjectAttributeRef radar = getChildObject(getChildObject(params, "Technology", true), "Radar", true);
        radar->addChild(AttributeRef(new StringAttribute("Descript", "IDS_RadarDescript")));
        // Sonar exists as a technology but has no Descript key, which separates "no description"
        // from "no such technology".
        getChildObject(getChildObject(params, "Technology", true), "Sonar", true);
    }
    // Knows the long template and its short form under the key with "Mini" added; other keys give
    // an empty text.
    StringW getSpecText(const char* key) const override
    {
        const std::string name = key;
        if (name == "IDS_T")
            return u"%par1% / %par2% / %par3%";
        if (name == "IDS_TMini")
            return u"short %par1%";
        return StringW();
    }
    // Wraps the key visibly, so an expected text shows whether an argument went through
    // localisation or came from a technology's description.
    StringW getString(const std::string& key) const override { return u"L(" + utf8ToUtf16(key) + u")"; }
    StringW getTextString(const std::string& key) const override
    {
        return key == "IDS_RadarDescript" ? u"radar text" : StringW();
    }
    bool isMissionMode() const override { return mission; }
    void showPictureMessageBox(const StringW& text, const std::string& picture, const Ogre::ColourValue& colour,
                               bool centred) override
    {
        boxes.push_back({text, picture, colour, centred});
    }
    void setElementLighting(const std::string& element, bool on, std::int32_t milliseconds) override
    {
        lit.push_back(element + (on ? " on " : " off ") + std::to_string(milliseconds));
    }

    std::vector<RecordedMessageBox> boxes;
    std::vector<std::string> lit;
    bool mission = false;
};

struct DescWorld
{
    explicit DescWorld(bool started = true)
    {
        // Without init the AI object exists but has not started, the state behind the "before the
        // start" case.
        if (started)
            ai.init();
        // Stands in for the script's pause button and counts its calls, so a test can tell a
        // requested pause from none.
        context().doString("pauses = 0 function sl_main_pausebtn () pauses = pauses + 1 end");
    }
    ScriptContext& context() { return *scripts.getCurrentContext(); }
    std::string run(const std::string& code)
    {
        EXPECT_EQ(0, context().doString("result_ = tostring (" + code + ")")) << code;
        return context().getGlobal("result_").getString();
    }
    void exec(const std::string& code) { EXPECT_EQ(0, context().doString(code)) << code; }
    RecordingMessageList& log() { return *logList; }
    double pauses() { return context().getGlobal("pauses").getNumber(); }

    ScriptTestEnvironment env;
    DescHost host;
    ScriptManager scripts;
    SLDateTime calendar{1, 12, 1941, 0, 0, 0};
    // `messages` takes ownership of this list through its unique_ptr, and the raw pointer remains
    // for reading. It must be declared before `messages`, as members are initialised in order of
    // declaration, and it must not be deleted here.
    RecordingMessageList* logList = new RecordingMessageList();
    SLMessageManager messages{std::unique_ptr<SLMessageList>(logList), std::make_unique<RecordingMessageList>()};
    SLMainAI ai;
    SLRandomTaskManager tasks;
};

TEST(SLRandomTaskDesc, argumentsAreTechnologyDescriptionsOrLocalisedTexts)
{
    struct Case
    {
        const char* call;
        const char16_t* desc;
    };
    // Radar gives its description, an unknown key its localised text, and an empty argument stays
    // empty instead of becoming L(). Arguments left out behave like empty ones, so the template's
    // separators remain. Sonar falls back to its localised name.
    const std::vector<Case> cases = {
        {"'Radar', 'IDS_Base', ''", u"radar text / L(IDS_Base) / "},
        {"'Sonar'", u"L(Sonar) /  / "},   // a technology without a description text
        {"'', 'IDS_X', 'Radar'", u" / L(IDS_X) / radar text"},
    };
    for (const Case& c : cases)
    {
        DescWorld w;
        w.run("sl_rt_registry_task ('f', '', '')");
        const std::string name = w.tasks.getTaskNames().front();
        EXPECT_EQ("true", w.run("sl_rt_add_task_desc ('" + name + "', 12, 'IDS_T', " + c.call + ")")) << c.call;
        const SLRandomTask* task = w.tasks.findTask(name);
        EXPECT_EQ(c.desc, task->TaskDesc) << c.call;
        // The short text is stored with its placeholder unfilled, unlike the long one.
        EXPECT_EQ(u"short %par1%", task->TaskDescMini) << c.call;
        EXPECT_EQ(12, task->TaskLen) << c.call;
    }
}

TEST(SLRandomTaskDesc, aTechnologysDescriptionIsTheTextOfItsDescriptKey)
{
    DescWorld w;
    // This lookup has no fallback: Sonar gives an empty text here, although the description above
    // shows L(Sonar) for it. Unknown and empty names are empty too.
    const std::vector<std::pair<const char*, StringW>> cases = {
        {"Radar", u"radar text"}, {"Sonar", u""}, {"Nothing", u""}, {"", u""}};
    for (const auto& [name, text] : cases)
        EXPECT_EQ(text, SLRandomTaskManager::getTechnologyDescription(name)) << name;
}

TEST(SLRandomTaskDesc, theAnnouncementShowsTheBoxPausesARunningCalendarAndLightsTheButton)
{
    struct Case
    {
        const char* name;
        bool started;
        bool mission;
        std::int32_t speed;
        std::size_t boxes;
        double pauses;
    };
    // Box and pause depend on different things. The box needs a started AI outside mission mode,
    // whatever the speed; the pause needs a nonzero speed, even where no box appears. Pressing the
    // button on a stopped calendar is avoided, so the second row expects no call.
    const std::vector<Case> cases = {
        {"running campaign", true, false, 2, 1, 1},
        {"paused campaign", true, false, 0, 1, 0},
        {"mission", true, true, 2, 0, 1},
        {"before the start", false, false, 2, 0, 1},
    };
    for (const Case& c : cases)
    {
        DescWorld w(c.started);
        w.host.mission = c.mission;
        // The speed has to be set before the description is added, because the announcement is
        // made during that call.
        w.calendar.setTimeScale(c.speed);
        const std::string name = w.run("sl_rt_registry_task ('f', '', '')");
        w.run("sl_rt_add_task_desc ('" + name + "', 5, 'IDS_T', 'A')");
        ASSERT_EQ(c.boxes, w.host.boxes.size()) << c.name;
        if (c.boxes == 1)
        {
            EXPECT_EQ(u"L(A) /  / ", w.host.boxes[0].text) << c.name;
            // The task's generated name serves as the picture name of the box.
            EXPECT_EQ(name, w.host.boxes[0].picture) << c.name;
            EXPECT_EQ(Ogre::ColourValue(1, 1, 1, 1), w.host.boxes[0].colour) << c.name;
            EXPECT_TRUE(w.host.boxes[0].centred) << c.name;
        }
        EXPECT_EQ(c.pauses, w.pauses()) << c.name;
        // The button is lit and the log written in all four cases, including those without a box.
        EXPECT_EQ(std::vector<std::string>{"sl_main_task_btn on 500"}, w.host.lit) << c.name;
        // One announcement adds two items to the log, and the description is the second of them,
        // at index 1.
        ASSERT_EQ(2, w.log().getItemCount()) << c.name;
        EXPECT_EQ(u"L(A) /  / ", w.log().lines[1].text) << c.name;
    }
}

TEST(SLRandomTaskDesc, indicatorParametersGiveTheLineAPointHandler)
{
    DescWorld w;
    const std::string both = w.run("sl_rt_registry_task ('f', '', '')");
    const std::string one = w.run("sl_rt_registry_task ('f', '', '')");
    // The second task gets an X without a Y. That is not a point, so its line must stay without a
    // handler.
    w.exec("sl_rt_add_task_param_int ('" + both + "', 'IndicatorX', 120) sl_rt_add_task_param_int ('" + both
           + "', 'IndicatorY', -40) sl_rt_add_task_param_int ('" + one + "', 'IndicatorX', 7)");
    w.run("sl_rt_add_task_desc ('" + one + "', 5, 'IDS_T')");
    w.run("sl_rt_add_task_desc ('" + both + "', 5, 'IDS_T')");
    ASSERT_EQ(1u, w.messages.getHandlers().size());
    const auto& [line, handler] = *w.messages.getHandlers().begin();
    EXPECT_EQ(3, line);
    EXPECT_EQ(SLMessageHandler(SLMessageHandler::KIND_POINT, 120.0f, -40.0f, -1, -1), handler);
}
}
