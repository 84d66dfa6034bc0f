// Which items each reader of an extraction takes. Only archives whose items
// decode independently of each other are shared out between several readers,
// each on a thread of its own: ZIP, and 7z whose items lie in several blocks
// (the items of one block stay together, in one reader). The decision rests on
// what the opened archive reports, its format found by content and its items'
// blocks, sizes and methods, never on its file name. Everything else, and an
// archive too small to pay for opening it again, keeps the single reader.
//
// Whether several readers pay is MvDecodeCostModel's to say: it weighs each
// unit by its expected decoding time (unpacked size, stored data counted
// cheap, the method's cost) rather than its packed size, balances the shares
// by that time and keeps one reader, with the library's own decoder threads,
// unless several are clearly faster.
//
// Items that end up at the same path (the same name twice) stay in one share,
// in archive order, so the last one wins as with one reader; an archive where
// a file stands where other items need a folder keeps the single reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/MvComTypes.h"
#include "MvDecodeCostModel.h"

class MvArchive;
class MvArchiveItem;

class MvExtractPlan {
public:
    struct Limits {
        // 0: from the machine's cores; 1: the single reader; otherwise at
        // most that many readers, whatever the archive's size.
        unsigned readers = 0;
        // When readers is 0: below this many packed bytes, one reader.
        std::uint64_t minimumPackedSize = kMinimumPackedSize;
        // The cores to plan for; 0: the machine's.
        unsigned cores = 0;
    };

    // A second opening costs reading the archive's headers again: worth it
    // only for archives whose decoding takes noticeably longer.
    static constexpr std::uint64_t kMinimumPackedSize = 4u << 20;
    // The decoders of all readers together may hold this much in their
    // dictionaries (each reader needs about the largest dictionary of the
    // archive's blocks, or the block itself when that is smaller), so that a
    // 7z with a huge dictionary keeps one reader: with 7z's usual dictionaries
    // (up to 64 MiB) two readers fit. ZIP's deflate needs next to nothing.
    static constexpr std::uint64_t kDecoderMemoryBudget = 128u << 20;
    // No more readers than this, whatever the machine.
    static constexpr unsigned kMostReaders = 8;

    static MvExtractPlan Make(const MvArchive& archive, const Limits& limits);

    // One share per reader, each in ascending index order; a single share
    // (or none) means the single reader extracting every item.
    const std::vector<std::vector<UInt32>>& Shares() const { return m_shares; }
    // The unpacked bytes of each share, as its reader's total will be.
    const std::vector<std::uint64_t>& ShareSizes() const { return m_shareSizes; }
    // The decoder threads each reader may use (the library's "mt"); 0 leaves
    // the single reader the library's own number.
    unsigned DecoderThreads() const { return m_decoderThreads; }

    // The dictionary size written in a 7z method text ("LZMA2:24",
    // "LZMA2:1536k", "BCJ LZMA:20 PPMD:o6:mem24"); 0 when it names none.
    static std::uint64_t DictionaryOfMethod(const std::string& method);

private:
    struct ItemSurvey;
    struct ItemGroups;

    // How many readers the archive's kind and the limits allow; below 2 for
    // the single reader.
    static unsigned ReadersWanted(const MvArchive& archive, const Limits& limits);
    // Every item's unit and sizes; false when the reader cannot read what it
    // says of one.
    static bool SurveyItems(const MvArchive& archive, bool sevenZip, ItemSurvey& survey);
    // Every item's path, joining the units of items at the same path; false
    // when an item is missing.
    static bool SurveyPaths(const MvArchive& archive, ItemSurvey& survey);
    // The item's unit (its 7z block's, or its own) with its sizes and
    // method; false when the reader cannot read them.
    static bool SurveyItem(const MvArchive& archive, UInt32 index, bool sevenZip, ItemSurvey& survey);
    // The folders above the item and its own path, joining its unit with
    // the one of an earlier item at the same path.
    static void NoteItemPath(const MvArchiveItem& item, UInt32 unit, ItemSurvey& survey);
    // Some file stands where other items need a folder.
    static bool FileStandsWhereFolderIs(const ItemSurvey& survey);
    // As many readers as the decoders' memory budget allows, at most readers.
    static unsigned FitDecoderMemory(const ItemSurvey& survey, unsigned readers);
    static ItemGroups GroupItems(ItemSurvey& survey);
    // The items of the choice's shares of groups.
    void ShareOut(const ItemSurvey& survey, const ItemGroups& groups, const MvDecodeCostModel::Choice& choice);

    std::vector<std::vector<UInt32>> m_shares;
    std::vector<std::uint64_t> m_shareSizes;
    unsigned m_decoderThreads = 0;
};
