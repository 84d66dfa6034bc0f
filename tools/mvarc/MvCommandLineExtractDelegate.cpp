/*
 * Accepts the guessed character set for item names and prints one stderr line naming it and any
 * other candidates, so extraction goes on with nobody to ask.
 */
#include "MvCommandLineExtractDelegate.h"

#include <cstdio>
#include <string>

#include "archive/MvExtractSession.h"
#include "archive/MvNameEncodingQuestion.h"

void MvCommandLineExtractDelegate::NameEncodingNeeded(MvExtractSession& session,
                                                      const MvNameEncodingQuestion& question)
{
    std::string others;
    for (const std::string& candidate : question.Candidates()) {
        if (candidate != question.Guess()) {
            // Joins every candidate except the guess with ", ": candidates A, B, C with guess B
            // give "A, C".
            others += (others.empty() ? "" : ", ") + candidate;
        }
    }
    // With no other candidate, the parenthesis and the --name-encoding hint are both left out.
    std::fprintf(stderr, "mvarc: item names are not UTF-8 and their encoding is uncertain; read as %s%s%s%s\n",
                 question.Guess().c_str(), others.empty() ? "" : " (also possible: ", others.c_str(),
                 others.empty() ? "" : "; choose with --name-encoding)");
    session.ChooseNameEncoding(question.Guess());
}
