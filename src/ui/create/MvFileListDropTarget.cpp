/*
 * Hands each drop's paths, unchanged and in their order, to the owning create-archive window's
 * AddPaths.
 */
#include "MvFileListDropTarget.h"

#include "MvCreateArchiveFrame.h"

MvFileListDropTarget::MvFileListDropTarget(MvCreateArchiveFrame* frame) : m_frame(frame) {}

bool MvFileListDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& fileNames)
{
    m_frame->AddPaths(fileNames);
    return true;
}
