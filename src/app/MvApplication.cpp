#include "MvApplication.h"

#include <wx/cmdline.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "ui/create/MvCreateArchiveFrame.h"
#include "engine/MvCharacterType.h"
#include "ui/extract/MvExtractFrame.h"

MvApplication::MvApplication()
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
    for (size_t i = 0; i < parser.GetParamCount(); ++i) {
        // The desktop hands over full paths; a path typed in a terminal is
        // made full so that the new folder lands beside the archive.
        const wxString path = parser.GetParam(i);
        m_launchFiles.push_back(path.StartsWith("/") ? path : wxGetCwd() + "/" + path);
    }
    return wxApp::OnCmdLineParsed(parser);
}

bool MvApplication::CallOnInit()
{
    if (!OnInit()) {
        return false;
    }
    for (const wxString& path : m_launchFiles) {
        MacOpenFile(path);
    }
    m_launchFiles.clear();
    return true;
}

int MvApplication::OnRun()
{
    if (m_archivePath.empty()) {
        auto* frame = new MvCreateArchiveFrame;
        frame->Show(true);
    } else {
        OpenExtractWindow(m_archivePath);
    }
    return wxApp::OnRun();
}

void MvApplication::MacOpenFile(const wxString& path)
{
    m_archivePath = path;
    if (IsMainLoopRunning()) {
        OpenExtractWindow(path);
    }
}

void MvApplication::OpenExtractWindow(const wxString& path)
{
    auto* frame = new MvExtractFrame(path);
    frame->ShowAndStart();
}
