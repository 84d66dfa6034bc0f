// Helpers for the create-archive window's tests: a window on a folder of the
// test's own, and answers to its questions.
#pragma once

#include <string>

#include <wx/msgdlg.h>

#include "MvGuiTestSupport.h"
#include "ui/create/MvCreateArchiveFrame.h"

namespace mvgui {

// Answers a message dialog whose message and caption are as given.
class QuestionAnswer : public wxExpectModalBase<wxMessageDialog, QuestionAnswer> {
public:
    QuestionAnswer(const wxString& message, const wxString& caption, int answer);

protected:
    int OnInvoked(wxMessageDialog* dialog) const override;

private:
    wxString m_message;
    wxString m_caption;
    int m_answer;
};

// Expects the message naming paths that could not be added; every text of
// mentions must appear in it.
class RefusalAnswer : public wxExpectModalBase<wxMessageDialog, RefusalAnswer> {
public:
    explicit RefusalAnswer(std::vector<wxString> mentions);

protected:
    int OnInvoked(wxMessageDialog* dialog) const override;

private:
    std::vector<wxString> m_mentions;
};

// The same-name question for a new path over a listed one (a folder when
// existingIsFolder), answered.
QuestionAnswer SameNameQuestion(const std::string& existingPath, const std::string& newPath,
                                const std::string& name, int answer, bool existingIsFolder = false);
// The question before closing with rows, answered.
QuestionAnswer CloseQuestion(int answer);

// Preferences pointed at a folder of the test's own for new archives, with
// the format given; the previous values (and the level) come back afterwards.
class PreferencesScope {
public:
    PreferencesScope(const std::string& extractRoot, int defaultFormat);
    ~PreferencesScope();

private:
    std::string m_extractRoot;
    MvCompressFormat m_defaultFormat;
    int m_compressLevel;
};

// Closes the window for good (no question) and lets the toolkit destroy it.
void DestroyFrame(wxFrame* frame);

// The names of the model's rows in list order.
std::vector<std::string> RowNames(const MvCreateArchiveFileListModel& model);

std::string ToUtf8(const wxString& text);
wxString FromUtf8(const std::string& text);

}  // namespace mvgui
