// Files that were in the destination before the run and that an item
// replaces: each is kept under a hidden name in its own folder until the run
// is over, so that a failed or cancelled run puts every one back byte for
// byte, and a successful one removes the kept copies.
//
// Not thread-safe: its owner (MvExtractedTree) guards it.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/MvComTypes.h"

class MvKeptFiles {
public:
    // Keeps whatever non-folder is at path under a hidden name beside it,
    // leaving path itself in place for the caller to rename over. Nothing
    // there is fine. The kept copy is a second name of the same file where the
    // file system allows it, so that path never goes missing meanwhile.
    [[nodiscard]] HRESULT Keep(const std::string& path);

    // Puts every kept file back at its path, newest first, so that a path
    // replaced twice ends up with what was there before the first time.
    void RestoreAll();
    // Removes the kept copies after a successful run.
    void DropAll();
    bool Empty() const { return m_kept.empty(); }

private:
    struct Kept {
        std::string hidden;
        std::string original;
    };
    std::vector<Kept> m_kept;
    // Numbers the hidden names of every run in the process, so that runs
    // into one folder at once pick different names; atomic, as those runs
    // are on threads of their own.
    static std::atomic<unsigned> s_counter;
};
