// Desktop services the windows need. None reports a failure and none shows a
// dialog: on a machine without a file manager they simply do nothing.
#pragma once

#include <string>

#include <wx/string.h>

// Opens path (the file system's bytes) with the desktop's default handler; a
// folder opens in the file manager.
void OpenWithDesktop(const std::string& path);
// Shows the path's folder in the file manager with the path selected.
void RevealInFileManager(const std::string& path);
// Tells the user through the desktop's notification service that a long task
// has ended: summary is the line every desktop shows, body says where. Nothing
// is shown, and nothing waits long, when no notification service answers.
void NotifyDesktop(const wxString& summary, const wxString& body);
// Moves path (the file system's bytes) to the desktop's trash, where the
// file manager can put it back. Unlike the calls above it reports: false, with
// the reason in the desktop's words, when the file stays where it was.
bool MoveToTrash(const std::string& path, wxString& reason);
// The user's documents folder, as the file system's bytes.
std::string GetDocumentsDir();
// The application's short version string.
wxString GetAppVersion();
// A byte count in the desktop's file-size wording.
wxString FormatByteCount(long long bytes);
