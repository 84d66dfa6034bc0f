// How much a name, as one legacy character set decodes it, looks like real
// text of that character set's language: the evidence, in rough natural-log
// odds, that this reading is the one meant. Positive for text that random
// bytes would seldom give (common Chinese characters, kana, Cyrillic letters
// falling into words of one case with vowels), negative for what real names
// seldom hold (rare ideographs, box-drawing signs, words of mixed case).
// Readings of the same bytes in different character sets compare by it.
#pragma once

#include <string>

class MvNamePlausibility {
public:
    // The script a character set writes, which decides how its text is weighed.
    enum class Script { SimplifiedChinese, TraditionalChinese, Japanese, Korean, Cyrillic, Latin };

    static Script ScriptOf(const std::string& charset);
    // text: the decoded name (UTF-8). ASCII says nothing either way.
    static double Weigh(Script script, const std::string& text);

private:
    static double WeighCjk(Script script, const std::wstring& text);
    static double WeighCyrillic(const std::wstring& text);
    static double WeighLatin(const std::wstring& text);
};
