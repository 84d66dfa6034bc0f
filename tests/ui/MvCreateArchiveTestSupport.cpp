/*
 * Implements the create-archive test helpers: two modal-dialog expectations that check a
 * wxMessageDialog's text and return a fixed button id, builders that compose the exact same-name
 * and close questions, a scope that saves and restores the shared preferences singleton, and small
 * row-name and UTF-8 helpers.
 */
#include "MvCreateArchiveTestSupport.h"

#include "desktop/MvPreferences.h"

namespace mvgui {

QuestionAnswer::QuestionAnswer(const wxString& message, const wxString& caption, int answer)
    : m_message(message), m_caption(caption), m_answer(answer)
{
}

int QuestionAnswer::OnInvoked(wxMessageDialog* dialog) const
{
    // A wrong message or title is recorded as a non-fatal failure, and the stored answer is still
    // returned so the window under test keeps running.
    EXPECT_EQ(ToUtf8(dialog->GetMessage()), ToUtf8(m_message));
    EXPECT_EQ(ToUtf8(dialog->GetTitle()), ToUtf8(m_caption));
    return m_answer;
}

RefusalAnswer::RefusalAnswer(std::vector<wxString> mentions) : m_mentions(std::move(mentions)) {}

int RefusalAnswer::OnInvoked(wxMessageDialog* dialog) const
{
    EXPECT_EQ(dialog->GetTitle(), "Morvel");
    EXPECT_EQ(ToUtf8(dialog->GetOKLabel()), "确定");
    // A mention only has to appear somewhere in the message, so order and surrounding text are
    // free; the dialog is always dismissed with wxID_OK.
    for (const wxString& mention : m_mentions) {
        EXPECT_TRUE(dialog->GetMessage().Contains(mention))
            << ToUtf8(mention) << " not in: " << ToUtf8(dialog->GetMessage());
    }
    return wxID_OK;
}

QuestionAnswer SameNameQuestion(const std::string& existingPath, const std::string& newPath,
                                const std::string& name, int answer, bool existingIsFolder)
{
    // The parts are joined as UTF-8 and converted once; for a file "a.txt" listed at /x/a.txt and
    // added from /y/a.txt the text is
    // "文件“a.txt”已在列表中。\n\n列表中的：/x/a.txt\n新添加的：/y/a.txt\n\n是否用新添加的替换列表中的？".
    return QuestionAnswer(FromUtf8(std::string(existingIsFolder ? "文件夹" : "文件") + "“" + name + "”已在列表中。\n\n" +
                                   "列表中的：" + existingPath + "\n新添加的：" + newPath +
                                   "\n\n是否用新添加的替换列表中的？"),
                          "Morvel", answer);
}

QuestionAnswer CloseQuestion(int answer)
{
    return QuestionAnswer(Utf8("还有文件没有被压缩，是否继续退出？"), Utf8("确认关闭"), answer);
}

// The compress level is saved but not set, so a test that changes it still gets the earlier level
// back.
PreferencesScope::PreferencesScope(const std::string& extractRoot, int defaultFormat)
{
    MvPreferences& preferences = MvPreferences::Instance();
    m_extractRoot = preferences.GetDefaultArchiveFolder();
    m_defaultFormat = preferences.GetDefaultFormat();
    m_compressLevel = preferences.GetCompressLevel();
    preferences.SetDefaultArchiveFolder(extractRoot);
    preferences.SetDefaultFormat(static_cast<MvCompressFormat>(defaultFormat));
}

PreferencesScope::~PreferencesScope()
{
    MvPreferences& preferences = MvPreferences::Instance();
    preferences.SetDefaultArchiveFolder(m_extractRoot);
    preferences.SetDefaultFormat(m_defaultFormat);
    preferences.SetCompressLevel(m_compressLevel);
}

void DestroyFrame(wxFrame* frame)
{
    if (!IsAlive(frame)) {
        return;
    }
    // Close(true) allows no veto, so no close question comes up; the toolkit destroys the frame
    // later, which is why events are pumped for up to ten seconds until it is gone.
    frame->Close(true);
    EXPECT_TRUE(RunEventsUntil([frame] { return !IsAlive(frame); }, std::chrono::seconds(10)));
}

std::vector<std::string> RowNames(const MvCreateArchiveFileListModel& model)
{
    std::vector<std::string> names;
    for (const MvFileListItem& item : model.GetItems()) {
        names.push_back(ToUtf8(item.m_name));
    }
    return names;
}

std::string ToUtf8(const wxString& text)
{
    // Built from the buffer's char pointer, so the copy ends at the first NUL character.
    return std::string(text.utf8_str().data());
}

wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

}  // namespace mvgui
