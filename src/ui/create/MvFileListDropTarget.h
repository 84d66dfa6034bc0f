// Files and folders dropped on the create-archive window from a file manager
// join its list, in the order of the drop.
#pragma once

#include <wx/dnd.h>

class MvCreateArchiveFrame;

class MvFileListDropTarget : public wxFileDropTarget {
public:
    // frame owns this target and outlives it.
    explicit MvFileListDropTarget(MvCreateArchiveFrame* frame);

    // Accepts every drop, also one whose paths were all refused or kept out.
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& fileNames) override;

private:
    MvCreateArchiveFrame* m_frame;
};
