#include "MvApplication.h"

#include <utility>

#include <wx/cmdline.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "app/MvCommandLine.h"
#include "desktop/MvPathText.h"
#include "ui/MvProgressStatistics.h"
#include "engine/MvCharacterType.h"
#include "ui/create/MvCreateArchiveFrame.h"
#include "ui/extract/MvExtractFrame.h"

MvApplication::MvApplication(std::vector<std::string> launchFiles, bool compress)
    : m_launchFiles(std::move(launchFiles)), m_compress(compress)
{
    wxInitAllImageHandlers();
}

MvApplication::~MvApplication() = default;

bool MvApplication::OnInit()
{
    SetUpLocale();
    return wxApp::OnInit();
}

void MvApplication::SetUpLocale()
{
    // A missing locale or catalogue must not greet the user with a warning;
    // Morvel's own texts are fixed Chinese strings either way.
    wxLogNull quiet;
    wxLocale::AddCatalogLookupPathPrefix(wxStandardPaths::Get().GetDataDir() + "/locales");
    m_locale.Init(wxLANGUAGE_CHINESE_SIMPLIFIED, wxLOCALE_LOAD_DEFAULT);
    ForceUtf8CharacterType();
}

void MvApplication::ForceUtf8CharacterType()
{
    // The archive library turns item names into text with the C library's
    // multibyte functions, which must see UTF-8 even where the Chinese locale
    // is missing or is not UTF-8.
    mvlocale::UseUtf8CharacterType({"zh_CN.UTF-8"});
}

void MvApplication::OnInitCmdLine(wxCmdLineParser& parser)
{
    wxApp::OnInitCmdLine(parser);
    parser.AddParam("FILE", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE);
}

bool MvApplication::OnCmdLineParsed(wxCmdLineParser& parser)
{
    // The program's own entry takes the files out before the toolkit sees
    // them; files that reach the toolkit's parser another way are its text.
    const std::string folder = MvCommandLine::CurrentFolder();
    for (size_t i = 0; i < parser.GetParamCount(); ++i) {
        m_launchFiles.push_back(
            MvCommandLine::Absolute(MvPathText::FileSystemBytes(parser.GetParam(i)), folder));
    }
    return wxApp::OnCmdLineParsed(parser);
}

bool MvApplication::CallOnInit()
{
    if (!OnInit()) {
        return false;
    }
    if (m_compress) {
        m_compressPaths = std::move(m_launchFiles);
    } else {
        for (const std::string& path : m_launchFiles) {
            OpenFile(path);
        }
    }
    m_launchFiles.clear();
    return true;
}

int MvApplication::OnRun()
{
    if (m_pendingArchives.empty()) {
        auto* frame = new MvCreateArchiveFrame;
        if (!m_compressPaths.empty()) {
            frame->ListForCompression(m_compressPaths);
        }
        frame->Show(true);
    }
    // Every archive handed over at start gets a window of its own.
    for (const std::string& path : m_pendingArchives) {
        OpenExtractWindow(path);
    }
    m_pendingArchives.clear();
    return wxApp::OnRun();
}

int MvApplication::OnExit()
{
    MvProgressStatistics::Instance().Print();
    return wxApp::OnExit();
}

void MvApplication::CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const
{
    MvProgressStatistics::Instance().Measure(event,
                                             [&] { wxApp::CallEventHandler(handler, functor, event); });
}

void MvApplication::MacOpenFile(const wxString& path)
{
    OpenFile(MvPathText::FileSystemBytes(path));
}

void MvApplication::OpenFile(const std::string& path)
{
    if (path.empty()) {
        return;
    }
    if (IsMainLoopRunning()) {
        OpenExtractWindow(path);
    } else {
        m_pendingArchives.push_back(path);
    }
}

void MvApplication::OpenExtractWindow(const std::string& path)
{
    auto* frame = new MvExtractFrame(path);
    frame->ShowAndStart();
}
