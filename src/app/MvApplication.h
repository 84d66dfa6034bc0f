// The application object: locale, the choice of the first window, and the
// desktop's requests to open files. On Linux the desktop hands files over on
// the command line; each path is opened after OnInit, as the toolkit's
// open-file hook does elsewhere. Paths stay the file system's bytes from the
// command line (or the toolkit's file-name text) down to the window.
#pragma once

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/string.h>

class wxCmdLineParser;

class MvApplication : public wxApp {
public:
    // launchFiles: the command line's files, as bytes (see MvCommandLine).
    // compress: they are to be listed in the create-archive window rather
    // than extracted.
    explicit MvApplication(std::vector<std::string> launchFiles = {}, bool compress = false);
    ~MvApplication() override;

    bool OnInit() override;
    int OnRun() override;
    // The desktop's request to open one file, as the toolkit's file-name text.
    // GTK has no such hook of its own.
    void MacOpenFile(const wxString& path);
    // The same request with the path as the file system's bytes; the files of
    // the command line come through here.
    void OpenFile(const std::string& path);

    // The toolkit's parser accepts file paths; Morvel adds no option.
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    // OnInit, then the files of the command line, in order, before OnRun.
    bool CallOnInit() override;
    int OnExit() override;

    // Every handler runs through here, so that the benchmark's progress
    // figures (MvProgressStatistics) are taken outside the windows.
    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const override;

private:
    void SetUpLocale();
    static void ForceUtf8CharacterType();
    void OpenExtractWindow(const std::string& path);

    // Archives handed over before the main loop runs, opened when it starts.
    std::vector<std::string> m_pendingArchives;
    wxLocale m_locale;
    std::vector<std::string> m_launchFiles;
    bool m_compress = false;
    // The files for the create-archive window (--compress).
    std::vector<std::string> m_compressPaths;
};
