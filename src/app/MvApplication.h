// The application object: locale, the choice of the first window, and the
// desktop's requests to open files. On Linux the desktop hands files over on
// the command line; each path is delivered to MacOpenFile after OnInit, as the
// toolkit's open-file hook does elsewhere.
#pragma once

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/string.h>

class wxCmdLineParser;

class MvApplication : public wxApp {
public:
    MvApplication();
    ~MvApplication() override;

    bool OnInit() override;
    int OnRun() override;
    // The desktop's request to open one file. GTK has no such hook of its
    // own; the files of the command line come through here.
    void MacOpenFile(const wxString& path);

    // The toolkit's parser accepts file paths; Morvel adds no option.
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    // OnInit, then the files of the command line, in order, before OnRun.
    bool CallOnInit() override;

private:
    void SetUpLocale();
    static void ForceUtf8CharacterType();
    void OpenExtractWindow(const wxString& path);

    wxString m_archivePath;
    wxLocale m_locale;
    wxArrayString m_launchFiles;
};
