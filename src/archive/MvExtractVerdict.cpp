#include "MvExtractVerdict.h"

#include <cerrno>

#include "engine/MvResultCode.h"
#include "MvLibarchiveInArchive.h"

namespace {

// The failing step's own code, or fallback when the library let it pass.
HRESULT FailureOr(HRESULT result, HRESULT fallback)
{
    return result != S_OK ? result : fallback;
}

}  // namespace

void MvExtractVerdict::Finish(Kind kind, HRESULT result)
{
    m_kind = kind;
    m_result = result;
}

bool MvExtractVerdict::DecideOpening(HRESULT opened, bool cancelled, bool passwordRefused,
                                     const MvVolumeDiagnosis& volumes, bool recognised)
{
    m_volumes = volumes;
    m_missingVolume = m_volumes.Missing();
    m_cutVolume = m_volumes.Cut();
    if (cancelled || (opened != S_OK && passwordRefused)) {
        Finish(Kind::Cancelled, FailureOr(opened, E_ABORT));
        return true;
    }
    if (opened == S_OK) {
        return false;
    }
    const int error = MvResultCode::ErrnoOf(opened);
    if (!m_cutVolume.empty()) {
        FinishWithCutVolume(opened);
    } else if (!m_missingVolume.empty()) {
        Finish(Kind::VolumeMissing, opened);
    } else if (error == ENOENT || error == ENOTDIR) {
        Finish(Kind::FileNotFound, opened);
    } else if (!recognised && error == 0) {
        Finish(Kind::NotAnArchive, opened);
    } else {
        Finish(Kind::NotOpened, opened);
    }
    return true;
}

void MvExtractVerdict::FinishWithDestinationError(int error)
{
    m_error = error;
    Finish(Kind::DestinationNotCreated, MvResultCode::FromErrno(error));
}

bool MvExtractVerdict::DecideAttempt(const Attempt& attempt)
{
    const MvReaderCoordination::Facts& facts = attempt.facts;
    if (attempt.extracted == S_OK && !facts.itemFailed) {
        // A cancel that came too late to stop anything leaves a complete folder.
        Finish(Kind::Succeeded, S_OK);
        return true;
    }
    if (attempt.cancelled || (attempt.passwordRefused && !facts.wrongPassword)) {
        Finish(Kind::Cancelled, FailureOr(attempt.extracted, E_ABORT));
        return true;
    }
    if (attempt.extracted == MvLibarchiveInArchive::kNeedsRarCodecModule) {
        Finish(Kind::NeedsRarCodecModule, attempt.extracted);
        return true;
    }
    if (facts.wrongPassword) {
        return false;
    }
    if (facts.itemFailed && !m_cutVolume.empty()) {
        FinishWithCutVolume(FailureOr(attempt.extracted, E_FAIL));
    } else if (facts.itemFailed) {
        FinishWithDamagedItems(FailureOr(attempt.extracted, E_FAIL), facts.itemCutShort);
    } else {
        Finish(Kind::ExtractionFailed, attempt.extracted);
    }
    return true;
}

void MvExtractVerdict::FinishWithoutPassword(HRESULT extracted, bool cancelled)
{
    Finish(cancelled ? Kind::Cancelled : Kind::WrongPassword, cancelled ? E_ABORT : extracted);
}

void MvExtractVerdict::FinishWithCutVolume(HRESULT result)
{
    // The library asked for the volume after the last, as always; with a
    // short volume in the set, that one is not missing.
    m_missingVolume.clear();
    Finish(Kind::VolumeCutShort, result);
}

void MvExtractVerdict::FinishWithDamagedItems(HRESULT result, bool itemCutShort)
{
    // Items cut short in a set that lacks a volume: the volume is the cause.
    if (m_missingVolume.empty() && itemCutShort) {
        m_missingVolume = m_volumes.Missing(true);
    }
    Finish(m_missingVolume.empty() ? Kind::DamagedItems : Kind::VolumeMissing, result);
}
