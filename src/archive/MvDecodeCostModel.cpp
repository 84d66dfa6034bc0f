#include "MvDecodeCostModel.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace {

// The figures below were taken with 7z t and 7z x on the 2-core development
// machine, writing to /dev/shm, and only their ratios matter. Making an
// item's file, with its times and mode, costs about as much as writing 25 KB.
constexpr double kItemCost = 25000;
// Every unpacked byte is written out, and a stored one copied through.
constexpr double kWrittenByteCost = 1.0;
constexpr double kStoredByteCost = 0.5;
// Compressible data (text, code, logs) packs to about this part of its size;
// what packs worse is taken to be partly stored.
constexpr double kCodedRatio = 0.3;
// An LZMA coder whose dictionary the method text does not tell.
constexpr std::uint64_t kUnknownDictionary = 64u << 20;
// The LZMA2 encoder, when it runs on several threads, cuts its stream into
// independent pieces of four dictionaries, at least 1 MiB and at most
// 256 MiB; the library decodes those pieces on several threads (7z t on a
// 7z made at -mx=1, dictionary 256 KiB, in blocks of 16 MiB: two threads of
// equal CPU time; at -mx=3, dictionary 4 MiB, or at -mx=5: one).
constexpr std::uint64_t kSmallestPiece = 1u << 20;
constexpr std::uint64_t kLargestPiece = 256u << 20;

struct CoderCost {
    const char* name;
    double perCodedByte;
};

// Decoding time per unpacked byte of compressible data: LZMA2 text at 16 ns,
// Deflate at 5; BZip2 and PPMd, which model every symbol, far slower. Filters
// and ciphers run over every byte, coded or not.
constexpr CoderCost kCoders[] = {
    {"COPY", 0}, {"STORE", 0}, {"DEFLATE", 5}, {"DEFLATE64", 5}, {"LZMA", 16},
    {"LZMA2", 16}, {"BZIP2", 40}, {"PPMD", 60}, {"ZSTD", 3}, {"XZ", 16},
};
constexpr double kUnknownCoderCost = 16;
constexpr double kFilterCost = 0.5;
constexpr double kCipherCost = 2;

// "24" is 2^24 bytes; "1536k", "64m", "1g" and "300b" are amounts.
std::uint64_t ParseSize(const std::string& text)
{
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
        ++digits;
    }
    if (digits == 0 || digits > 12) {
        return 0;
    }
    const std::uint64_t value = std::stoull(text.substr(0, digits));
    const std::string suffix = text.substr(digits);
    if (suffix.empty()) {
        return value < 64 ? std::uint64_t(1) << value : value;
    }
    switch (suffix.size() == 1 ? std::tolower(static_cast<unsigned char>(suffix[0])) : 0) {
    case 'b':
        return value;
    case 'k':
        return value << 10;
    case 'm':
        return value << 20;
    case 'g':
        return value << 30;
    default:
        return 0;
    }
}

std::string CoderName(const std::string& coder)
{
    std::string name = coder.substr(0, coder.find(':'));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name;
}

std::vector<std::string> CoderNames(const std::string& method)
{
    std::vector<std::string> names;
    std::istringstream coders(method);
    for (std::string coder; coders >> coder;) {
        names.push_back(CoderName(coder));
    }
    return names;
}

bool IsCipher(const std::string& name)
{
    return name.compare(0, 3, "AES") == 0 || name == "ZIPCRYPTO" || name == "7ZAES";
}

bool IsFilter(const std::string& name)
{
    return name.compare(0, 3, "BCJ") == 0 || name == "DELTA" || name == "ARM" || name == "ARM64" ||
           name == "ARMT" || name == "PPC" || name == "SPARC" || name == "IA64" || name == "RISCV" ||
           name == "SWAP2" || name == "SWAP4";
}

// Ciphers and filters run over every byte, so they are not part of the cost
// per coded byte.
double CipherAndFilterCost(const std::string& method)
{
    double cost = 0;
    for (const std::string& name : CoderNames(method)) {
        cost += IsCipher(name) ? kCipherCost : (IsFilter(name) ? kFilterCost : 0);
    }
    return cost;
}

}  // namespace

std::uint64_t MvDecodeCostModel::DictionaryOfMethod(const std::string& method, const char* onlyCoder)
{
    std::uint64_t largest = 0;
    std::istringstream coders(method);
    std::string coder;
    while (coders >> coder) {
        std::vector<std::string> parts;
        std::istringstream fields(coder);
        for (std::string field; std::getline(fields, field, ':');) {
            parts.push_back(field);
        }
        const std::string name = CoderName(coder);
        if (onlyCoder != nullptr && name != onlyCoder) {
            continue;
        }
        if (name == "LZMA" || name == "LZMA2") {
            const std::uint64_t size = parts.size() > 1 ? ParseSize(parts[1]) : 0;
            largest = std::max(largest, size != 0 ? size : kUnknownDictionary);
        } else if (name == "PPMD") {
            for (const std::string& part : parts) {
                if (part.compare(0, 3, "mem") == 0) {
                    largest = std::max(largest, ParseSize(part.substr(3)));
                }
            }
        }
    }
    return largest;
}

MvDecodeCostModel::MvDecodeCostModel(unsigned cores) : m_cores(std::max(1u, cores)) {}

std::uint64_t MvDecodeCostModel::ThreadedPiece(const std::string& method)
{
    const std::uint64_t dictionary = DictionaryOfMethod(method, "LZMA2");
    if (dictionary == 0) {
        return 0;
    }
    const std::uint64_t piece = std::min(kLargestPiece, std::max(kSmallestPiece, dictionary * 4));
    return (piece + kSmallestPiece - 1) / kSmallestPiece * kSmallestPiece;
}

double MvDecodeCostModel::CostPerCodedByte(const std::string& method)
{
    // The costliest coder of a chain decides; a chain of nothing but filters,
    // a cipher or an empty method text is taken as the usual coder.
    double cost = -1;
    for (const std::string& name : CoderNames(method)) {
        if (IsCipher(name) || IsFilter(name)) {
            continue;
        }
        const auto known = std::find_if(std::begin(kCoders), std::end(kCoders),
                                        [&](const CoderCost& coder) { return name == coder.name; });
        cost = std::max(cost, known != std::end(kCoders) ? known->perCodedByte : kUnknownCoderCost);
    }
    return cost < 0 ? kUnknownCoderCost : cost;
}

std::uint64_t MvDecodeCostModel::CodedBytes(std::uint64_t packed, std::uint64_t unpacked)
{
    if (packed >= unpacked) {
        return 0;
    }
    // stored + coded = unpacked and stored + ratio * coded = packed.
    const double coded = static_cast<double>(unpacked - packed) / (1 - kCodedRatio);
    return std::min(unpacked, static_cast<std::uint64_t>(coded));
}

double MvDecodeCostModel::Cost(const Unit& unit)
{
    return Cost(unit, CostPerCodedByte(unit.method), CipherAndFilterCost(unit.method));
}

double MvDecodeCostModel::Cost(const Unit& unit, double perCodedByte, double perByte)
{
    const std::uint64_t coded = CodedBytes(unit.packed, unit.unpacked);
    const double stored = static_cast<double>(unit.unpacked - coded);
    return kItemCost * static_cast<double>(unit.items) +
           (kWrittenByteCost + perByte) * static_cast<double>(unit.unpacked) +
           perCodedByte * static_cast<double>(coded) + kStoredByteCost * stored;
}

double MvDecodeCostModel::ReopenCost(std::uint64_t items)
{
    // Reading the archive's headers again: a few milliseconds, and a few
    // microseconds per item for the library's own item list.
    return 5e6 + 3000 * static_cast<double>(items);
}

std::uint64_t MvDecodeCostModel::Pieces(const Unit& unit, std::uint64_t piece)
{
    return piece == 0 ? 1 : std::max<std::uint64_t>(1, (unit.unpacked + piece - 1) / piece);
}

unsigned MvDecodeCostModel::UsableThreads(const Unit& unit, unsigned threads) const
{
    const std::uint64_t pieces = Pieces(unit, ThreadedPiece(unit.method));
    return static_cast<unsigned>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(threads, pieces)));
}

double MvDecodeCostModel::Time(const Group& group, unsigned threads) const
{
    return Time(Weigh({group}).front(), threads);
}

MvDecodeCostModel::Weights MvDecodeCostModel::Weigh(const std::vector<Group>& groups) const
{
    // A ZIP of many thousand items has a handful of method texts: each is read once.
    struct MethodCost {
        double perCodedByte;
        double perByte;
        std::uint64_t piece;
    };
    std::unordered_map<std::string, MethodCost> methods;
    Weights weights(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        for (const Unit& unit : groups[i]) {
            auto found = methods.find(unit.method);
            if (found == methods.end()) {
                const MethodCost cost{CostPerCodedByte(unit.method), CipherAndFilterCost(unit.method),
                                      ThreadedPiece(unit.method)};
                found = methods.emplace(unit.method, cost).first;
            }
            const MethodCost& method = found->second;
            weights[i].push_back(
                {Cost(unit, method.perCodedByte, method.perByte), Pieces(unit, method.piece), unit.items});
        }
    }
    return weights;
}

double MvDecodeCostModel::Time(const std::vector<Weight>& group, unsigned threads)
{
    double time = 0;
    for (const Weight& weight : group) {
        time += weight.cost / static_cast<double>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(threads, weight.pieces)));
    }
    return time;
}

double MvDecodeCostModel::OneReaderTime(const Weights& weights) const
{
    double time = 0;
    for (const auto& group : weights) {
        time += Time(group, m_cores);
    }
    return time;
}

MvDecodeCostModel::Choice MvDecodeCostModel::Choose(const std::vector<Group>& groups, unsigned mostReaders) const
{
    const Weights weights = Weigh(groups);
    Choice best;
    best.time = OneReaderTime(weights);
    const double bar = best.time * kRequiredGain;
    const auto most = static_cast<unsigned>(std::min<std::size_t>(mostReaders, groups.size()));
    for (unsigned readers = 2; readers <= most; ++readers) {
        Choice shared = Share(weights, readers);
        if (shared.time < bar && shared.time < best.time) {
            best = std::move(shared);
        }
    }
    return best;
}

MvDecodeCostModel::Choice MvDecodeCostModel::Share(const std::vector<Group>& groups, unsigned readers) const
{
    return Share(Weigh(groups), readers);
}

MvDecodeCostModel::Choice MvDecodeCostModel::Share(const Weights& weights, unsigned readers) const
{
    Choice choice;
    choice.readers = static_cast<unsigned>(std::min<std::size_t>(readers, weights.size()));
    if (choice.readers < 2) {
        choice.readers = 1;
        choice.time = OneReaderTime(weights);
        return choice;
    }
    // Never more threads than cores in all: a reader left alone at the end
    // does not get the others' cores, which the time below counts as idle.
    choice.decoderThreads = std::max(1u, m_cores / choice.readers);
    std::vector<double> times(weights.size());
    double work = 0;
    std::uint64_t items = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        times[i] = Time(weights[i], choice.decoderThreads);
        work += Time(weights[i], 1);
        for (const Weight& weight : weights[i]) {
            items += weight.items;
        }
    }
    // The longest first, each onto the share with the least so far.
    std::vector<std::size_t> order(weights.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return times[a] > times[b]; });
    choice.shares.assign(choice.readers, {});
    std::vector<double> shareTime(choice.readers, 0);
    for (const std::size_t group : order) {
        const auto share =
            static_cast<std::size_t>(std::min_element(shareTime.begin(), shareTime.end()) - shareTime.begin());
        shareTime[share] += times[group];
        choice.shares[share].push_back(group);
    }
    for (auto& share : choice.shares) {
        std::sort(share.begin(), share.end());
    }
    // More readers than cores take turns on them.
    const double longest = *std::max_element(shareTime.begin(), shareTime.end());
    choice.time = std::max(longest, work / m_cores) + ReopenCost(items) * (choice.readers - 1);
    return choice;
}
