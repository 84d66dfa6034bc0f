// What an extraction session asks of its owner: a password, and attention when
// the progress moved. Both are called on the thread that runs the session or
// on one of its readers' threads, so an owner with windows only posts events
// from here; progress calls never overlap, and a password is asked once while
// the question is open, whichever readers need it.
// The defaults refuse every password and ignore progress, so an owner
// overrides only what it offers.
#pragma once

class MvExtractSession;

class MvExtractSessionDelegate {
public:
    virtual ~MvExtractSessionDelegate() = default;

    // The session needs a password. Answer with session.GivePassword or
    // session.RefusePassword, from any thread, right here or later: the
    // running thread waits for the answer (or for Cancel). afterWrongPassword
    // tells that the library has just rejected the previous one.
    virtual void PasswordNeeded(MvExtractSession& session, bool afterWrongPassword);

    // The run ended with damaged items (session.DamagedItems() names them),
    // and what it made is still there. Answer with session.KeepIntactItems,
    // from any thread, here or later: the running thread waits for the
    // answer (or for Cancel). The default removes everything.
    virtual void DamagedItemsFound(MvExtractSession& session);

    // The extraction's completed amount moved; read it with session.Completed()
    // and session.Total().
    virtual void ProgressChanged(MvExtractSession& /*session*/) {}
};
