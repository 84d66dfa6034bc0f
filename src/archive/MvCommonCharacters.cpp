/*
 * Builds, the first time each standard is asked for, a bitset of the ideographs that its
 * double-byte code range decodes to. Every lead and trail pair in the range goes through iconv to
 * UTF-8, then to a wide string, and a lone ideograph in U+4E00-U+9FFF sets its bit. Contains then
 * tests only that bit.
 */
#include "MvCommonCharacters.h"

#include <bitset>
#include <string>

#include "engine/MvUtf8.h"
#include "MvIconv.h"

namespace {

// Every character of the three blocks lies in the CJK Unified Ideographs
// (U+4E00-U+9FFF), so a bit per code point there holds a block.
constexpr char32_t kFirstIdeograph = 0x4E00;
constexpr char32_t kLastIdeograph = 0x9FFF;
using IdeographSet = std::bitset<kLastIdeograph - kFirstIdeograph + 1>;

// One standard's range: the charset iconv opens, the first and last code, and the trail bytes
// tried under each lead byte.
struct BlockLayout {
    const char* charset;
    unsigned first;  // first and last double-byte code, lead byte high
    unsigned last;
    unsigned char trailLow;
    unsigned char trailHigh;
};

IdeographSet ReadBlock(const BlockLayout& layout)
{
    IdeographSet set;
    MvIconv converter(layout.charset);
    std::string decoded;
    for (unsigned lead = layout.first >> 8; lead <= (layout.last >> 8); ++lead) {
        for (unsigned trail = layout.trailLow; trail <= layout.trailHigh; ++trail) {
            const unsigned code = (lead << 8) | trail;
            // Lead bytes at the range's ends also reach codes outside it. For Shift_JIS, lead 0x88
            // skips trails 0x40-0x9E, and lead 0x98 stops after trail 0x72.
            if (code < layout.first || code > layout.last) {
                continue;
            }
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            // Codes the charset leaves unassigned fail to convert and set no bit.
            if (!converter.ToUtf8(bytes, decoded)) {
                continue;
            }
            const std::wstring text = mvutf8::ToWide(decoded);
            // Anything but a single character in the ideograph range leaves no bit.
            if (text.size() == 1 && static_cast<char32_t>(text[0]) >= kFirstIdeograph &&
                static_cast<char32_t>(text[0]) <= kLastIdeograph) {
                set.set(static_cast<char32_t>(text[0]) - kFirstIdeograph);
            }
        }
    }
    return set;
}

const IdeographSet& BlockSet(MvCommonCharacters::Block block)
{
    // Function-local statics: the language makes their one construction safe
    // from any thread.
    static const IdeographSet kGb2312Level1 = ReadBlock({"GB2312", 0xB0A1, 0xD7F9, 0xA1, 0xFE});
    static const IdeographSet kBig5Frequent = ReadBlock({"BIG5", 0xA440, 0xC67E, 0x40, 0xFE});
    static const IdeographSet kJisLevel1 = ReadBlock({"SHIFT_JIS", 0x889F, 0x9872, 0x40, 0xFC});
    switch (block) {
    case MvCommonCharacters::Block::Gb2312Level1:
        return kGb2312Level1;
    case MvCommonCharacters::Block::Big5Frequent:
        return kBig5Frequent;
    case MvCommonCharacters::Block::JisLevel1:
        // Falling out of the switch makes the JIS block the answer for any other value as well.
        break;
    }
    return kJisLevel1;
}

}  // namespace

bool MvCommonCharacters::Contains(Block block, char32_t character)
{
    if (character < kFirstIdeograph || character > kLastIdeograph) {
        return false;
    }
    return BlockSet(block).test(character - kFirstIdeograph);
}
