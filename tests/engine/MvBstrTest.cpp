// Length-prefixed wide strings: block layout, lengths and release with the C
// library's free. Run under AddressSanitizer, a block that is not exactly the
// malloc block starting four bytes before the text is reported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>

#include "engine/MvBstr.h"

namespace {

UInt32 PrefixOf(BSTR text)
{
    UInt32 prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<const char*>(text) - 4, 4);
    return prefix;
}

void FreeBlock(BSTR text)
{
    // The library frees what it receives exactly like this.
    std::free(reinterpret_cast<char*>(text) - 4);
}

TEST(BstrTest, SysAllocStringCopiesTextWithPrefixAndTerminator)
{
    const std::wstring texts[] = {L"", L"a", L"abc", L"数据.zip", std::wstring(300, L'x')};
    for (const std::wstring& text : texts) {
        SCOPED_TRACE(text.size());
        BSTR copy = mvcom::SysAllocString(text.c_str());
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, text.c_str());
        EXPECT_EQ(PrefixOf(copy), 4 * text.size());
        EXPECT_EQ(std::wmemcmp(copy, text.c_str(), text.size()), 0);
        EXPECT_EQ(copy[text.size()], L'\0');
        EXPECT_GE(malloc_usable_size(reinterpret_cast<char*>(copy) - 4), 4 + 4 * (text.size() + 1));
        EXPECT_EQ(mvcom::SysStringLen(copy), text.size());
        EXPECT_EQ(mvcom::SysStringByteLen(copy), 4 * text.size());
        EXPECT_EQ(mvcom::BstrToWString(copy), text);
        FreeBlock(copy);
    }
}

TEST(BstrTest, SysAllocStringOfNullIsNull)
{
    EXPECT_EQ(mvcom::SysAllocString(nullptr), nullptr);
}

TEST(BstrTest, ByteLenOfEveryRemainderEndsInAWholeZeroWideCharacter)
{
    const char source[] = "ABCDEFGHIJ";
    for (UInt32 length = 0; length <= 9; ++length) {
        SCOPED_TRACE(length);
        BSTR text = mvcom::SysAllocStringByteLen(source, length);
        ASSERT_NE(text, nullptr);
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        EXPECT_EQ(PrefixOf(text), length);
        EXPECT_EQ(std::memcmp(bytes, source, length), 0);
        EXPECT_GE(malloc_usable_size(reinterpret_cast<char*>(text) - 4), std::size_t{length} + 11);
        for (UInt32 i = length; i < length + 7; ++i) {
            EXPECT_EQ(bytes[i], 0) << "byte " << i;
        }
        // The first wide character that starts at or after the text's end is a
        // whole zero character, whatever the length's remainder modulo 4.
        const UInt32 terminator = (length + 3) / 4;
        EXPECT_EQ(text[terminator], L'\0');
        EXPECT_EQ(mvcom::SysStringByteLen(text), length);
        EXPECT_EQ(mvcom::SysStringLen(text), length / 4);
        FreeBlock(text);
    }
}

TEST(BstrTest, ByteLenWithoutSourceStillHasPrefixAndZeros)
{
    for (UInt32 length : {0u, 5u, 16u}) {
        BSTR text = mvcom::SysAllocStringByteLen(nullptr, length);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(PrefixOf(text), length);
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        for (UInt32 i = length; i < length + 7; ++i) {
            EXPECT_EQ(bytes[i], 0);
        }
        mvcom::SysFreeString(text);
    }
}

TEST(BstrTest, LengthsOfNullAndOfEmbeddedZeros)
{
    EXPECT_EQ(mvcom::SysStringLen(nullptr), 0u);
    EXPECT_EQ(mvcom::SysStringByteLen(nullptr), 0u);
    EXPECT_EQ(mvcom::BstrToWString(nullptr), std::wstring());
    mvcom::SysFreeString(nullptr);

    const wchar_t withZero[] = {L'a', L'\0', L'b'};
    BSTR text = mvcom::SysAllocStringByteLen(withZero, sizeof withZero);
    EXPECT_EQ(mvcom::SysStringLen(text), 3u);
    EXPECT_EQ(mvcom::BstrToWString(text), std::wstring(withZero, 3));
    mvcom::SysFreeString(text);
}

TEST(BstrTest, BlocksFromEitherSideAreInterchangeable)
{
    // A block made by hand the way the library makes one is freed by ours.
    auto* block = static_cast<char*>(std::malloc(4 + 8 + 4));
    const UInt32 prefix = 8;
    std::memcpy(block, &prefix, 4);
    std::memcpy(block + 4, L"hi\0", 12);
    BSTR foreign = reinterpret_cast<BSTR>(block + 4);
    EXPECT_EQ(mvcom::BstrToWString(foreign), L"hi");
    mvcom::SysFreeString(foreign);
}

} // namespace
