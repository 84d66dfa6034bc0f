// Which volume of a set explains a failed opening or items cut short: one that
// is missing, or one cut short. Judged only from what the library asked for
// while opening the set, recorded as it asked: the names it asked for that
// were not there, and the sizes of the volumes it was handed. Volume names
// are file names without a folder; an empty name blames no volume.
//
// One opening's own, on the thread that opens; a copy may be read elsewhere.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class MvVolumeDiagnosis {
public:
    // Starts over for an opening of the volume named openName (the set's
    // first one when that is there).
    void Begin(const std::string& openName);
    // The library asked for name, and it is not there; nextExists: the
    // volume after it is.
    void NoteMissing(const std::string& name, bool nextExists);
    // The volume name, size bytes long, was handed to the library.
    void NoteHandedOut(const std::string& name, std::uint64_t size);
    // A reader found the archive ending before its headers say it does.
    void NoteCutShort() { m_cutShort = true; }
    // The opening is over; opened: the set opened.
    void NoteOpened(bool opened);

    // The volume the set lacks: one missing before a volume that exists;
    // else the last one asked for, but only when the set is known to go on
    // after the volumes present (setCutShort: items ended early; or a reader
    // found the archive's end missing; or the set would not open and its last
    // volume present is as long as its first), for the library also asks for
    // the volume after the last one just to learn that the set has ended. Not
    // that one either when the last volume present is shorter than the first
    // of a set whose volumes share one size: the set ends there.
    std::string Missing(bool setCutShort = false) const;
    // A volume shorter than the others before the last one: cut short by a
    // download or a copy that stopped. Only for sets whose volumes share one
    // size ("x.7z.001", "x.part1.rar"), at least three of them present, and
    // none missing before one that exists. Asked only once the set failed: it
    // explains the failure, never makes one.
    std::string Cut() const;

private:
    struct Volume {
        std::string name;
        std::uint64_t size;
    };
    struct Asked {
        std::string name;
        bool nextExists;
    };
    // The volumes handed out from the set's first on, in order, up to the
    // first one not handed out; empty for files whose volumes do not share
    // one size.
    std::vector<Volume> PresentVolumes() const;
    // A volume missing before one that exists, or empty.
    std::string MissingBeforePresent() const;
    // The set stops short of what its volumes promise.
    bool GoesOnAfter(const std::vector<Volume>& volumes, bool setCutShort) const;

    std::string m_openName;
    std::vector<Asked> m_missing;
    std::map<std::string, std::uint64_t> m_handedOut;
    bool m_cutShort = false;
    // The last volume asked for and missing when the opening failed; empty
    // when it opened or nothing was missing by then.
    std::string m_missingAtFailure;
};
