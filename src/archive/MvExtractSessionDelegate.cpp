/*
 * Default answers, given at once: every password question is refused and every unsure name
 * encoding takes the question's guess.
 */
#include "MvExtractSessionDelegate.h"

#include "MvExtractSession.h"
#include "MvNameEncodingQuestion.h"

void MvExtractSessionDelegate::PasswordNeeded(MvExtractSession& session, bool /*afterWrongPassword*/)
{
    session.RefusePassword();
}

void MvExtractSessionDelegate::NameEncodingNeeded(MvExtractSession& session, const MvNameEncodingQuestion& question)
{
    session.ChooseNameEncoding(question.Guess());
}
