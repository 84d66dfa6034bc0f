#include "MvNameCharsetGuess.h"

#include <algorithm>
#include <limits>
#include <set>

#include "MvCharsetDetector.h"
#include "MvIconv.h"
#include "MvLegacyNameConverter.h"
#include "MvNamePlausibility.h"

namespace {

// The detector has seen enough after this much; an archive of a million names
// costs no more than one of thousands.
constexpr std::size_t kSampleLimit = 256 * 1024;
// Readings are weighed on the first names up to this much.
constexpr std::size_t kWeighLimit = 64 * 1024;
// What most archives without a stated encoding hold here: ahead by this much
// when the other readings are no better.
const char* const kFallbackCharset = "GB18030";
constexpr double kFallbackPrior = 0.5;
// The detector's answer, when it can be trusted, counts as this much evidence.
constexpr double kDetectorEvidence = 3.0;
// Each name read that a reading cannot decode counts against it this much; a
// reading that leaves more names than this undecoded is out.
constexpr double kUndecodedName = -5.0;
constexpr std::size_t kMostUndecoded = 16;
// The guess is sure when its evidence is positive and at least this far
// (natural-log odds, about 12 to 1) above the next reading.
constexpr double kSureMargin = 2.5;

// The detection library answers short samples with a guess (a single-byte
// character set for two Chinese words, say); measured on file names, it names
// a Cyrillic code page for Chinese text up to about 15 bytes above 0x7F and
// some other single-byte code page up to about 30. Multi-byte answers were
// never wrong that way.
constexpr std::size_t kCyrillicEvidence = 16;
constexpr std::size_t kSingleByteEvidence = 32;

bool IsMultiByteCharset(const std::string& charset)
{
    static const std::set<std::string> kMultiByte = {"GB18030",   "GB2312",      "GBK",         "BIG5",
                                                     "EUC-TW",    "SHIFT_JIS",   "EUC-JP",      "EUC-KR",
                                                     "UHC",       "ISO-2022-JP", "ISO-2022-KR", "ISO-2022-CN",
                                                     "HZ-GB-2312"};
    return kMultiByte.count(charset) != 0;
}

bool IsDetectorConfident(const std::string& charset, std::size_t highBytes)
{
    if (IsMultiByteCharset(charset)) {
        return true;
    }
    const bool cyrillic = MvNamePlausibility::ScriptOf(charset) == MvNamePlausibility::Script::Cyrillic;
    return highBytes >= (cyrillic ? kCyrillicEvidence : kSingleByteEvidence);
}

std::string Sample(const std::vector<const std::string*>& names, std::size_t& highBytes)
{
    std::string sample;
    for (const std::string* name : names) {
        if (sample.size() + name->size() + 1 > kSampleLimit) {
            break;
        }
        // Only the detector sees this: it judges character pairs, and a pair
        // that the library split at 0x5C looks like no character at all.
        sample += MvLegacyNameConverter::RestoreChineseTrailBackslashes(*name);
        sample += '\n';
    }
    highBytes = static_cast<std::size_t>(
        std::count_if(sample.begin(), sample.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    return sample;
}

// The detector's answer, when it names a character set iconv knows and not
// UTF-8 or ASCII, which the names are not whatever it says.
std::string DetectorAnswer(const std::vector<const std::string*>& names, bool& confident)
{
    std::size_t highBytes = 0;
    const std::string sample = Sample(names, highBytes);
    std::string answer = MvCharsetDetector().Detect(sample);
    if (answer == "UTF-8" || answer == "ASCII" || !MvIconv::IsKnownCharset(answer)) {
        answer.clear();
    }
    confident = !answer.empty() && IsDetectorConfident(answer, highBytes);
    return answer;
}

struct Reading {
    std::string charset;
    double evidence = 0;
    std::size_t undecoded = 0;
};

// How many of the first names make kWeighLimit bytes: the weights of a long
// list are far apart long before its end, and a million names cost no more
// to weigh than a few thousand.
std::size_t NamesToWeigh(const std::vector<const std::string*>& names)
{
    std::size_t bytes = 0;
    std::size_t count = 0;
    while (count < names.size() && bytes < kWeighLimit) {
        bytes += names[count++]->size();
    }
    return count;
}

// Reads and weighs the first count names.
Reading Read(const std::string& charset, const std::vector<const std::string*>& names, std::size_t count)
{
    Reading reading{charset};
    MvLegacyNameConverter converter(charset);
    if (!converter.IsValid()) {
        reading.undecoded = count;
        return reading;
    }
    const MvNamePlausibility::Script script = MvNamePlausibility::ScriptOf(charset);
    std::string decoded;
    for (std::size_t i = 0; i < count; ++i) {
        if (converter.Decode(*names[i], decoded)) {
            reading.evidence += MvNamePlausibility::Weigh(script, decoded);
        } else {
            ++reading.undecoded;
        }
    }
    reading.evidence += kUndecodedName * static_cast<double>(reading.undecoded);
    return reading;
}

// Whether charset decodes names from first on.
bool DecodesAllFrom(const std::string& charset, const std::vector<const std::string*>& names, std::size_t first)
{
    MvLegacyNameConverter converter(charset);
    std::string decoded;
    for (std::size_t i = first; i < names.size(); ++i) {
        if (!converter.Decode(*names[i], decoded)) {
            return false;
        }
    }
    return true;
}

}  // namespace

const std::vector<std::string>& MvNameCharsetGuess::OfferedCharsets()
{
    static const std::vector<std::string> kOffered = {"GB18030", "BIG5",   "SHIFT_JIS",    "EUC-KR",
                                                      "IBM866",  "KOI8-R", "WINDOWS-1251", "IBM437"};
    return kOffered;
}

MvNameCharsetGuess MvNameCharsetGuess::Make(const std::vector<const std::string*>& names)
{
    MvNameCharsetGuess guess;
    if (names.empty()) {
        return guess;
    }
    bool detectorConfident = false;
    const std::string answer = DetectorAnswer(names, detectorConfident);
    std::vector<std::string> charsets = OfferedCharsets();
    if (!answer.empty() && std::find(charsets.begin(), charsets.end(), answer) == charsets.end()) {
        charsets.push_back(answer);
    }
    std::vector<Reading> readings;
    const std::size_t read = NamesToWeigh(names);
    for (const std::string& charset : charsets) {
        Reading reading = Read(charset, names, read);
        if (reading.undecoded > kMostUndecoded || reading.undecoded == read) {
            continue;
        }
        if (charset == kFallbackCharset) {
            reading.evidence += kFallbackPrior;
        }
        if (charset == answer && detectorConfident) {
            reading.evidence += kDetectorEvidence;
        }
        readings.push_back(std::move(reading));
    }
    if (readings.empty()) {
        return guess;
    }
    std::stable_sort(readings.begin(), readings.end(),
                     [](const Reading& a, const Reading& b) { return a.evidence > b.evidence; });
    guess.m_charset = readings.front().charset;
    const double next = readings.size() > 1 ? readings[1].evidence : -std::numeric_limits<double>::infinity();
    guess.m_sure = readings.front().evidence > 0 && readings.front().evidence - next >= kSureMargin;
    for (const Reading& reading : readings) {
        // Only a question needs the names beyond those read.
        const bool decodesAll =
            reading.undecoded == 0 && (guess.m_sure || DecodesAllFrom(reading.charset, names, read));
        if (decodesAll || &reading == &readings.front()) {
            guess.m_candidates.push_back(reading.charset);
        }
    }
    return guess;
}
