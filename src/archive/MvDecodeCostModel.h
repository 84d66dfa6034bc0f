// How long the decoding of an archive's units is expected to take, and from
// that the faster of two ways to extract it: one reader, which leaves the
// library its own decoder threads, or several readers, each with its share of
// the units and its share of the cores. It knows nothing of the library or of
// files, only sizes, item counts and method texts ("LZMA2:24", "BCJ LZMA2:24",
// "Deflate", "Store", "PPMD:o6:mem24"), so that its rules can be checked against
// a table.
//
// Times are in nanoseconds of one core of the machine the figures were taken
// on; only their ratios decide anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MvDecodeCostModel {
public:
    // What one reader decodes in one go: a 7z block with its items, or a
    // ZIP item.
    struct Unit {
        std::uint64_t packed = 0;
        std::uint64_t unpacked = 0;
        std::uint64_t items = 0;
        std::string method;
    };
    // Units that must stay with one reader (a 7z block's items, items that
    // end up at the same path).
    using Group = std::vector<Unit>;

    struct Choice {
        // 1: one reader with the library's own decoder threads.
        unsigned readers = 1;
        // The decoder threads of each reader; 0 with one reader, which keeps
        // the library's own number.
        unsigned decoderThreads = 0;
        // The expected time of the whole extraction.
        double time = 0;
        // Per reader, the indices of its groups; empty with one reader.
        std::vector<std::vector<std::size_t>> shares;
    };

    explicit MvDecodeCostModel(unsigned cores);

    // The dictionary size written in a method text ("LZMA2:24", "LZMA2:1536k",
    // "LZMA:64m", "BCJ LZMA:20 PPMD:o6:mem24"): the largest of its LZMA, LZMA2
    // and PPMd coders, or of those named onlyCoder (upper case); 0 when it
    // names none.
    static std::uint64_t DictionaryOfMethod(const std::string& method, const char* onlyCoder = nullptr);
    // The size of the pieces that the library decodes on threads of their
    // own within one unit of method; 0 when it decodes a unit on one thread.
    // Only LZMA2 streams come in such pieces, when their encoder ran on
    // several threads, which this takes for granted: a wrong guess keeps one
    // reader, which is never slower than today's.
    static std::uint64_t ThreadedPiece(const std::string& method);

    // Decoding time per byte of data that the method really compresses.
    static double CostPerCodedByte(const std::string& method);
    // How many of the unpacked bytes went through the method's coder rather
    // than being stored as they are (random data, which LZMA2 and Deflate
    // store in raw chunks): estimated from how far the packed size falls
    // below the unpacked one.
    static std::uint64_t CodedBytes(std::uint64_t packed, std::uint64_t unpacked);
    // The unit's time on one thread: its items, its written bytes, and its
    // coded bytes at its method's cost.
    static double Cost(const Unit& unit);
    // The extra time of opening one more reader on an archive of that many items.
    static double ReopenCost(std::uint64_t items);

    // The decoder threads the library can put to work on unit when allowed threads.
    unsigned UsableThreads(const Unit& unit, unsigned threads) const;
    // The group's time with threads decoder threads.
    double Time(const Group& group, unsigned threads) const;

    // The faster of one reader and 2 .. mostReaders readers; several readers
    // win only by more than the model's uncertainty.
    Choice Choose(const std::vector<Group>& groups, unsigned mostReaders) const;
    // Exactly readers readers (at most one per group), each with its share
    // of the cores, the groups balanced by their time.
    Choice Share(const std::vector<Group>& groups, unsigned readers) const;

    // Several readers must be expected to take less than this part of one
    // reader's time: the estimates are rough, and a wrong "several" costs
    // more than a wrong "one".
    static constexpr double kRequiredGain = 0.9;

private:
    // A unit's cost on one thread, the threads its decoding can use at most
    // and its items.
    struct Weight {
        double cost;
        std::uint64_t pieces;
        std::uint64_t items;
    };
    using Weights = std::vector<std::vector<Weight>>;

    // Each group's units weighed once: method texts are read only here.
    // The unit's pieces of piece bytes; 1 when piece is 0.
    static std::uint64_t Pieces(const Unit& unit, std::uint64_t piece);
    Weights Weigh(const std::vector<Group>& groups) const;
    static double Cost(const Unit& unit, double perCodedByte, double perByte);
    static double Time(const std::vector<Weight>& group, unsigned threads);
    double OneReaderTime(const Weights& weights) const;
    Choice Share(const Weights& weights, unsigned readers) const;

    unsigned m_cores;
};
