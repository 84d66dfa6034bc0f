// How an extraction session ended, and why: decided once from the facts of
// the step that ended the run (the opening, the destination, or the last
// extraction attempt), in a fixed order of causes, so that a cancel is never
// taken for damage and a missing volume never for a damaged item.
//
// Owned by the thread that runs the session; read by others only after the
// run has returned.
#pragma once

#include <string>

#include "engine/MvComTypes.h"
#include "MvReaderCoordination.h"
#include "MvVolumeDiagnosis.h"

class MvExtractVerdict {
public:
    enum class Kind {
        NotRun,
        Succeeded,
        // Cancel, or a refused password question.
        Cancelled,
        // A format took the file for its own and could not open it: its
        // headers are damaged, or it is a kind of that format the library
        // does not read.
        NotOpened,
        // The file is not there (any more).
        FileNotFound,
        // No format recognises the file at all.
        NotAnArchive,
        DestinationNotCreated,
        // Items came out damaged (what `7z t` calls data or CRC errors); with
        // a password given, a wrong password looks like this too.
        DamagedItems,
        // The library rejected the password, and no other one came.
        WrongPassword,
        // The extraction itself failed: a file could not be written, say.
        ExtractionFailed,
        // A volume of the set is missing (MissingVolume names it), and the
        // open failed or items came out cut short.
        VolumeMissing,
        // Encrypted RAR, and no RAR codec module to decrypt it.
        NeedsRarCodecModule,
        // The set failed, and one of its volumes is shorter than the others
        // before the last (CutVolume names it): an incomplete download or copy.
        VolumeCutShort,
    };

    // How one extraction attempt ended.
    struct Attempt {
        HRESULT extracted = S_OK;
        MvReaderCoordination::Facts facts;
        bool cancelled = false;
        // Every password question is refused from now on.
        bool passwordRefused = false;
    };

    Kind Get() const { return m_kind; }
    HRESULT Result() const { return m_result; }
    int Error() const { return m_error; }
    // File names, no folder; empty for none.
    const std::string& MissingVolume() const { return m_missingVolume; }
    const std::string& CutVolume() const { return m_cutVolume; }

    // The run ends here with kind and result.
    void Finish(Kind kind, HRESULT result);
    // The opening's verdict; false when it opened and the run goes on.
    // volumes explains a failure of the opening or of a later attempt;
    // recognised tells that some format took the file for its own.
    bool DecideOpening(HRESULT opened, bool cancelled, bool passwordRefused, const MvVolumeDiagnosis& volumes,
                       bool recognised);
    // The folder could not be made, for error (an errno).
    void FinishWithDestinationError(int error);
    // The attempt's verdict; false, and nothing decided, after a wrong
    // password: another attempt may follow, or FinishWithoutPassword.
    bool DecideAttempt(const Attempt& attempt);
    // No other password came after a wrong one.
    void FinishWithoutPassword(HRESULT extracted, bool cancelled);

private:
    // VolumeCutShort, and no volume named missing.
    void FinishWithCutVolume(HRESULT result);
    // Damaged items, or a missing volume when that explains them.
    void FinishWithDamagedItems(HRESULT result, bool itemCutShort);

    Kind m_kind = Kind::NotRun;
    HRESULT m_result = S_OK;
    int m_error = 0;
    MvVolumeDiagnosis m_volumes;
    std::string m_missingVolume;
    std::string m_cutVolume;
};
