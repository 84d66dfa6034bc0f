/*
 * Keeps one extraction attempt's shared verdict behind a mutex: the first recorded failure, the
 * item facts, whether a password was given, and which reader stopped the others. Each Note method
 * first checks StoppedByAnother so results arriving after another reader's failure are dropped,
 * and the first StopOthersLocked call claims m_stoppedBy. BeginAttempt resets everything, while
 * EndAttempt clears only the stopper, leaving facts and failure readable.
 */
#include "MvReaderCoordination.h"

void MvReaderCoordination::BeginAttempt()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_firstFailure = S_OK;
    m_failureRecorded = false;
    m_facts = Facts();
    m_passwordGiven = false;
    m_stoppedBy = kNoReader;
}

void MvReaderCoordination::EndAttempt()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stoppedBy = kNoReader;
}

bool MvReaderCoordination::StoppedByAnother(int reader) const
{
    // One atomic load, so the library's calls can ask without m_lock; the stopping reader itself
    // never counts as stopped.
    const int stoppedBy = m_stoppedBy;
    return stoppedBy != kNoReader && stoppedBy != reader;
}

MvReaderCoordination::Noted MvReaderCoordination::NoteDamagedItem(int reader, bool wrongPassword, bool cutShort)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Results that come after another reader's failure do not count: the
    // verdict is the first failure's.
    if (StoppedByAnother(reader)) {
        return Noted::StoppedByAnother;
    }
    const bool stopped = StopOthersLocked(reader);
    if (wrongPassword) {
        m_facts.wrongPassword = true;
    } else {
        m_facts.itemFailed = true;
        // cutShort accumulates: once any counted item ended short, it stays set for the attempt.
        m_facts.itemCutShort = m_facts.itemCutShort || cutShort;
    }
    return stopped ? Noted::StoppedOthers : Noted::Recorded;
}

bool MvReaderCoordination::NoteDamageAndGoOn(int reader, bool cutShort)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (StoppedByAnother(reader)) {
        return false;
    }
    m_facts.itemFailed = true;
    m_facts.itemCutShort = m_facts.itemCutShort || cutShort;
    return true;
}

void MvReaderCoordination::NoteReaderDamaged(int reader, HRESULT failure)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_failureRecorded && !StoppedByAnother(reader)) {
        m_failureRecorded = true;
        m_firstFailure = failure;
    }
}

bool MvReaderCoordination::NoteReaderFailed(int reader, HRESULT failure)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A reader that another's failure stopped answers E_ABORT, which is no
    // failure of its own.
    if (!m_failureRecorded && !StoppedByAnother(reader)) {
        m_failureRecorded = true;
        m_firstFailure = failure;
    }
    // Also claims the stop, which succeeds whenever no reader holds it yet, even if an earlier
    // NoteReaderDamaged already recorded the first failure.
    return StopOthersLocked(reader);
}

void MvReaderCoordination::NotePasswordGiven()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_passwordGiven = true;
}

MvReaderCoordination::Facts MvReaderCoordination::AttemptFacts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_facts;
}

bool MvReaderCoordination::PasswordWasGiven() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_passwordGiven;
}

HRESULT MvReaderCoordination::SharedResult() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_failureRecorded) {
        return m_firstFailure;
    }
    // A stop with no failure recorded, as after NoteDamagedItem alone, still fails the shared
    // result.
    return m_stoppedBy != kNoReader ? E_FAIL : S_OK;
}

bool MvReaderCoordination::StopOthersLocked(int reader)
{
    if (m_stoppedBy != kNoReader) {
        return false;
    }
    m_stoppedBy = reader;
    return true;
}
