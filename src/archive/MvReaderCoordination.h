// What the readers of one extraction attempt tell each other: the first
// failure, which reader stopped the others with it, and the facts about the
// attempt's items that the verdict is decided from. The first reader to fail
// stops every other one; what the stopped readers report afterwards does not
// count, so the attempt ends with the first failure's facts, as with one
// reader.
//
// BeginAttempt and the reading of Facts come from the running thread while no
// reader runs; every other operation may come from any reader's thread at
// once.
#pragma once

#include <atomic>
#include <mutex>

#include "engine/MvComTypes.h"

class MvReaderCoordination {
public:
    // Not a reader: the running thread, opening or between attempts.
    static constexpr int kNoReader = -1;

    // What the attempt found out about its items.
    struct Facts {
        // The library rejected the password.
        bool wrongPassword = false;
        // An item came out damaged.
        bool itemFailed = false;
        // An item ended before its data did (the set may lack its last volume).
        bool itemCutShort = false;
    };

    // How an item's damaged result was taken.
    enum class Noted {
        // Another reader failed first: the result does not count.
        StoppedByAnother,
        // The result counts, and this reader stopped the others with it.
        StoppedOthers,
        // The result counts; the others were stopped already (by this reader).
        Recorded,
    };

    MvReaderCoordination() = default;
    MvReaderCoordination(const MvReaderCoordination&) = delete;
    MvReaderCoordination& operator=(const MvReaderCoordination&) = delete;

    // Forgets the previous attempt's facts; nobody is stopped.
    void BeginAttempt();
    // The attempt is over: nobody is stopped any more, so that questions
    // between attempts are answered.
    void EndAttempt();

    // Lock-free, for the library's every call.
    bool StoppedByAnother(int reader) const;
    bool AnyStopped() const { return m_stoppedBy.load() != kNoReader; }

    // A damaged item result (wrongPassword: the library's verdict on the
    // password rather than on the data).
    Noted NoteDamagedItem(int reader, bool wrongPassword, bool cutShort);
    // A damaged item that costs only itself: counted, and every reader goes
    // on, so that the intact items all arrive; false when another reader's
    // failure came first and the result does not count.
    bool NoteDamageAndGoOn(int reader, bool cutShort);
    // A reader's extraction ended with failure; true when that stopped the
    // others.
    bool NoteReaderFailed(int reader, HRESULT failure);
    // A reader whose only failure was its damaged items ended: the attempt
    // fails with failure, and the others go on.
    void NoteReaderDamaged(int reader, HRESULT failure);
    // A password was handed to the library during this attempt.
    void NotePasswordGiven();

    Facts AttemptFacts() const;
    bool PasswordWasGiven() const;
    // The shared extraction's result: the first failure, E_FAIL when a reader
    // was stopped without a failure of its own recorded, S_OK otherwise.
    HRESULT SharedResult() const;

private:
    // With m_lock held: stops the others unless one stopped them already;
    // true when this call did.
    bool StopOthersLocked(int reader);

    // Guards the failure and the facts below, between the readers' threads
    // and the running thread.
    mutable std::mutex m_lock;
    // The result of the reader whose failure ended the attempt.
    HRESULT m_firstFailure = S_OK;
    bool m_failureRecorded = false;
    Facts m_facts;
    bool m_passwordGiven = false;
    // The reader whose failure stopped the attempt's other readers (kNoReader
    // while none did); written under m_lock so that one reader alone wins,
    // read by the readers at each of the library's calls without it.
    std::atomic<int> m_stoppedBy{kNoReader};
};
