/*
 * Allocates, measures and frees length-prefixed wide strings. Each block holds a 4-byte byte
 * count, then the text, then zero padding, and callers get a pointer just past the count.
 * TextOfBlock and BlockOfText convert between the two addresses, so every free and length read
 * steps back four bytes.
 */
#include "MvBstr.h"

#include <cstdlib>
#include <cstring>

namespace mvcom {

namespace {
constexpr std::size_t kPrefixBytes = sizeof(UInt32);

BSTR TextOfBlock(void* block)
{
    return reinterpret_cast<BSTR>(static_cast<char*>(block) + kPrefixBytes);
}

void* BlockOfText(BSTR text)
{
    return reinterpret_cast<char*>(text) - kPrefixBytes;
}
}  // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const std::size_t length = std::wcslen(text);
    const std::size_t textBytes = length * sizeof(OLECHAR);
    // For "ab", textBytes is 8 and the block is 4 + 8 + 4 = 16 bytes, the terminator included.
    void* block = std::malloc(kPrefixBytes + textBytes + sizeof(OLECHAR));
    if (block == nullptr) {
        return nullptr;
    }
    const UInt32 prefix = static_cast<UInt32>(textBytes);
    std::memcpy(block, &prefix, kPrefixBytes);
    std::memcpy(TextOfBlock(block), text, textBytes + sizeof(OLECHAR));
    return TextOfBlock(block);
}

BSTR SysAllocStringByteLen(const void* bytes, UInt32 length)
{
    // Seven trailing zero bytes make sure a whole zero wide character follows the
    // text whatever the length's remainder modulo four.
    constexpr std::size_t kTrailingZeros = 7;
    // A length of 5 puts zeros at bytes 5 to 11, so the wide character at bytes 8 to 11 is wholly
    // zero.
    void* block = std::malloc(kPrefixBytes + std::size_t{length} + kTrailingZeros);
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, &length, kPrefixBytes);
    char* text = static_cast<char*>(block) + kPrefixBytes;
    if (bytes != nullptr) {
        std::memcpy(text, bytes, length);
    }
    std::memset(text + length, 0, kTrailingZeros);
    return TextOfBlock(block);
}

void SysFreeString(BSTR text)
{
    if (text != nullptr) {
        std::free(BlockOfText(text));
    }
}

UInt32 SysStringByteLen(BSTR text)
{
    if (text == nullptr) {
        return 0;
    }
    UInt32 prefix = 0;
    std::memcpy(&prefix, BlockOfText(text), kPrefixBytes);
    return prefix;
}

UInt32 SysStringLen(BSTR text)
{
    // The byte count over 4, so 8 bytes give 2 characters.
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

std::wstring BstrToWString(BSTR text)
{
    if (text == nullptr) {
        return std::wstring();
    }
    // The length comes from the prefix, not a terminator, so embedded zero characters are kept.
    return std::wstring(text, SysStringLen(text));
}

}  // namespace mvcom
