// Which ideographs each East Asian standard counts among its most used ones,
// read off the standards' own layout through iconv rather than kept as a
// table: GB2312 level 1 (rows 16-55) holds exactly the 3,755 most common
// simplified characters, Big5's first block (A440-C67E) the 5,401 frequent
// traditional ones, and JIS X 0208 level 1 (Shift_JIS 889F-9872) the 2,965
// common kanji.
#pragma once

class MvCommonCharacters {
public:
    enum class Block { Gb2312Level1, Big5Frequent, JisLevel1 };

    // Any thread; the blocks are read once, on first use.
    static bool Contains(Block block, char32_t character);
};
