#include "MvMiddleElision.h"

#include "engine/MvUtf8.h"

namespace {

// The ellipsis is counted wide: CJK fonts draw it at full width.
const char32_t kEllipsis = U'\u2026';
constexpr std::size_t kEllipsisColumns = 2;

bool IsWide(char32_t c)
{
    struct Range {
        char32_t first;
        char32_t last;
    };
    // East Asian Wide and Fullwidth blocks.
    static const Range kWide[] = {
        {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
        {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
    };
    for (const Range& range : kWide) {
        if (c >= range.first && c <= range.last) {
            return true;
        }
    }
    return false;
}

std::size_t Columns(char32_t c)
{
    return IsWide(c) ? 2 : 1;
}

std::size_t Columns(const std::u32string& text)
{
    std::size_t columns = 0;
    for (char32_t c : text) {
        columns += Columns(c);
    }
    return columns;
}

std::u32string FromUtf8(const std::string& text)
{
    const std::wstring wide = mvutf8::ToWide(text);
    return std::u32string(wide.begin(), wide.end());
}

std::string ToUtf8(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        mvutf8::Append(out, c);
    }
    return out;
}

// Where the extension begins in text (at its dot), or text.size(): a dot in
// the last component that is not its first character, and a short tail.
std::size_t ExtensionStart(const std::u32string& text)
{
    const std::size_t slash = text.rfind(U'/');
    const std::size_t nameStart = slash == std::u32string::npos ? 0 : slash + 1;
    const std::size_t dot = text.rfind(U'.');
    if (dot == std::u32string::npos || dot <= nameStart ||
        Columns(text.substr(dot)) > MvMiddleElision::kLongestExtension) {
        return text.size();
    }
    return dot;
}

}  // namespace

std::size_t MvMiddleElision::Width(const std::string& text)
{
    return Columns(FromUtf8(text));
}

std::string MvMiddleElision::Elide(const std::string& text, std::size_t columns)
{
    const std::u32string whole = FromUtf8(text);
    if (Columns(whole) <= columns) {
        return text;
    }
    std::size_t extensionStart = ExtensionStart(whole);
    std::u32string extension = whole.substr(extensionStart);
    if (Columns(extension) + kEllipsisColumns + 2 > columns) {
        // No room for the extension and anything of the name: the end goes too.
        extensionStart = whole.size();
        extension.clear();
    }
    const std::u32string stem = whole.substr(0, extensionStart);
    const std::size_t used = Columns(extension) + kEllipsisColumns;
    const std::size_t budget = columns > used ? columns - used : 0;
    // The start keeps the larger half: it is what the user reads first.
    const std::size_t headBudget = budget - budget / 2;
    std::size_t tailBudget = budget / 2;

    std::u32string head;
    std::size_t headColumns = 0;
    std::size_t next = 0;
    while (next < stem.size() && headColumns + Columns(stem[next]) <= headBudget) {
        headColumns += Columns(stem[next]);
        head.push_back(stem[next++]);
    }
    // Room a wide character left unused at the start goes to the end.
    tailBudget += headBudget - headColumns;
    std::size_t tailStart = stem.size();
    std::size_t tailColumns = 0;
    while (tailStart > next && tailColumns + Columns(stem[tailStart - 1]) <= tailBudget) {
        tailColumns += Columns(stem[--tailStart]);
    }
    return ToUtf8(head + kEllipsis + stem.substr(tailStart) + extension);
}
