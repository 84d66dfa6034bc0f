// What an extraction session asks of its owner: a password, the character set
// of names it could not be sure of, and attention when the progress moved.
// All are called on the thread that runs the session or on one of its
// readers' threads, so an owner with windows only posts events from here;
// progress calls never overlap, and a password is asked once while the
// question is open, whichever readers need it.
// The defaults refuse every password, take the guessed character set and
// ignore progress, so an owner overrides only what it offers.
#pragma once

class MvExtractSession;
class MvNameEncodingQuestion;

class MvExtractSessionDelegate {
public:
    virtual ~MvExtractSessionDelegate() = default;

    // The session needs a password. Answer with session.GivePassword or
    // session.RefusePassword, from any thread, right here or later: the
    // running thread waits for the answer (or for Cancel). afterWrongPassword
    // tells that the library has just rejected the previous one.
    virtual void PasswordNeeded(MvExtractSession& session, bool afterWrongPassword);

    // The names are not UTF-8 and the guess at their character set is
    // unsure; nothing has been written yet. Answer with
    // session.ChooseNameEncoding or session.RefuseNameEncoding, from any
    // thread, here or later (question is gone after this call: copy it).
    // The default takes the guess.
    virtual void NameEncodingNeeded(MvExtractSession& session, const MvNameEncodingQuestion& question);

    // The extraction's completed amount moved; read it with session.Completed()
    // and session.Total().
    virtual void ProgressChanged(MvExtractSession& /*session*/) {}
};
