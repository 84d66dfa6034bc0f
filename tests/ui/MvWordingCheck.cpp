/*
 * Implements the checks that MvWordingCheck declares. Problems leaves any text without an
 * ideograph unjudged. Otherwise it strips mnemonics, empties quoted names while reporting
 * unbalanced quotes, and runs the punctuation and spacing checks on what remains, gathering every
 * fault into one list. MessageBoxProblems turns GTK's underscore labels back into ampersand form
 * first, then applies Problems to the title and each button and checks the mnemonics of the
 * non-plain buttons. ChineseLiterals scans a source line by line, skipping comment and
 * preprocessor lines, and keeps each double-quoted literal whose unescaped bytes include a Chinese
 * lead byte.
 */
#include "MvWordingCheck.h"

#include <regex>

#include <wx/msgdlg.h>

#include "ui/dialogs/MvMnemonicKeys.h"

namespace {

bool IsIdeograph(wchar_t c)
{
    // Full-width punctuation such as ， (0xFF0C) falls outside every range, so punctuation alone
    // never makes a text count as Chinese.
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool IsAsciiAlnum(wchar_t c)
{
    // Only ASCII letters and digits count, so full-width digits or letters never trigger the
    // spacing rule.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string Utf8(const std::wstring& text)
{
    return wxString(text).utf8_string();
}

// text with its mnemonics "(&X)" taken out.
std::wstring WithoutMnemonics(const std::wstring& text)
{
    // The bracketed letter may be either case, so "(&f)" is stripped here and judged by
    // MnemonicProblem instead.
    static const std::wregex mnemonic(L"\\(&[A-Za-z0-9]\\)");
    return std::regex_replace(text, mnemonic, L"");
}

// text with what stands between “ and ” emptied: a name is the user's own
// and follows no style. Unbalanced quotes are a fault of their own.
std::wstring WithoutQuotedNames(const std::wstring& text, std::vector<std::string>& problems)
{
    std::wstring result;
    bool inside = false;
    for (const wchar_t c : text) {
        // Both quote marks are kept and only the text between them is dropped. For example, “a,b
        // (1).zip”已存在 becomes “”已存在, so its ASCII comma and brackets are not reported.
        if (c == L'\u201C') {
            if (inside) {
                problems.push_back("“ opened twice");
            }
            inside = true;
            result += c;
        } else if (c == L'\u201D') {
            if (!inside) {
                problems.push_back("” without “");
            }
            // A stray ” still resets the state, so the text after it is checked as being outside
            // quotes.
            inside = false;
            result += c;
        } else if (!inside) {
            result += c;
        }
    }
    // Everything after an unclosed “ has already been dropped unchecked, so the open quote is
    // reported as a fault of its own.
    if (inside) {
        problems.push_back("“ never closed");
    }
    return result;
}

void CheckPunctuation(const std::wstring& text, std::vector<std::string>& problems)
{
    // Each listed ASCII character is reported once, however often it appears.
    for (const wchar_t c : std::wstring(L",:;!?()[]\"")) {
        if (text.find(c) != std::wstring::npos) {
            problems.push_back(std::string("ASCII '") + static_cast<char>(c) + "' in Chinese text");
        }
    }
    // A single '.' is allowed, as in a.txt; only a run of three is reported.
    if (text.find(L"...") != std::wstring::npos) {
        problems.push_back("ASCII \"...\" in Chinese text (… or ……)");
    }
}

void CheckSpacing(const std::wstring& text, std::vector<std::string>& problems)
{
    // Pairs of neighbouring characters are examined, so text shorter than two characters yields
    // nothing.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const wchar_t a = text[i];
        const wchar_t b = text[i + 1];
        // A name filled into a sentence: "%s" touching a Chinese character.
        const bool nameAfter = IsIdeograph(a) && text.compare(i + 1, 2, L"%s") == 0;
        // Looks back one place. In %s已, at the 's' with b being 已, the text from i-1 reads %s, so
        // the pair is reported as a bare name and not as a missing space.
        const bool nameBefore = i >= 1 && text.compare(i - 1, 2, L"%s") == 0 && IsIdeograph(b);
        // In 无法读取%s, the pair 取% sets nameAfter, so one fault is recorded and continue skips the
        // plain spacing rule for that pair.
        if (nameAfter || nameBefore) {
            problems.push_back("%s beside " + Utf8(std::wstring(1, nameAfter ? a : b)) + " without “”");
            continue;
        }
        // A '%' after an ideograph counts like a letter, so 共%zu项 fails at 共%. A letter or digit
        // before an ideograph fails too, as P压 does in ZIP压缩文件.
        if ((IsIdeograph(a) && (IsAsciiAlnum(b) || b == '%')) || ((IsAsciiAlnum(a) && IsIdeograph(b)))) {
            if (!(a == 's' && i >= 1 && text[i - 1] == '%')) {
                problems.push_back("no space in \"" + Utf8(text.substr(i, 2)) + "\"");
            }
        }
    }
}

// GTK's message box keeps its buttons' labels in its own form: "_" marks
// the letter, "__" is a plain "_".
wxString FromGtkMnemonics(const wxString& label)
{
    wxString result;
    for (size_t i = 0; i < label.length(); ++i) {
        // Read left to right, a "__" pair is consumed first, so "a__b" gives "a_b". "是(_Y)" gives
        // "是(&Y)", and a lone '&' is doubled so it stays literal.
        if (label[i] == '_' && i + 1 < label.length() && label[i + 1] == '_') {
            result += '_';
            ++i;
        } else if (label[i] == '_') {
            result += '&';
        } else if (label[i] == '&') {
            result += "&&";
        } else {
            result += label[i];
        }
    }
    return result;
}

}  // namespace

wxString MvWordingCheck::ButtonLabel(const wxString& messageBoxLabel)
{
    return FromGtkMnemonics(messageBoxLabel);
}

std::vector<std::string> MvWordingCheck::Problems(const wxString& text)
{
    // Converted to wide characters so the checks walk characters instead of UTF-8 bytes.
    const std::wstring wide = text.ToStdWstring();
    std::vector<std::string> problems;
    bool chinese = false;
    for (const wchar_t c : wide) {
        chinese = chinese || IsIdeograph(c);
    }
    // Text with no ideograph, such as "AES-256" or "Morvel: 1, 2 (3)", returns no problems at all.
    if (!chinese) {
        return problems;
    }
    // Mnemonics go first so the brackets in (&F) are not taken for ASCII punctuation; quoted names
    // go next so a user's name is never judged.
    const std::wstring plain = WithoutQuotedNames(WithoutMnemonics(wide), problems);
    CheckPunctuation(plain, problems);
    CheckSpacing(plain, problems);
    return problems;
}

std::string MvWordingCheck::MnemonicProblem(const wxString& label)
{
    // "&&" is a plain "&" and no mnemonic.
    wxString rest = label;
    // "A && B" becomes "A  B", which has no mnemonic, while "&&&F" leaves "&F" to be judged.
    rest.Replace("&&", "");
    if (!rest.Contains("&")) {
        return std::string();
    }
    // One letter in brackets at the end, before what a menu item adds: an
    // ellipsis, a colon, the accelerator.
    static const std::wregex form(L"[^&]*\\(&[A-Z0-9]\\)(\u2026|\uFF1A)?(\t.*)?");
    // The whole label must fit: text without '&', then one (&X) with an upper-case letter or
    // digit, then an optional … or ： and an optional tab with anything after it. So 文件(&F)路径 and
    // 添加文件(F)(&F)(&G) both fail.
    if (!std::regex_match(rest.ToStdWstring(), form)) {
        return "mnemonic not in the form \"(&X)\" with an upper-case Latin letter: " + label.utf8_string();
    }
    return std::string();
}

std::vector<std::string> MvWordingCheck::MessageBoxProblems(const wxMessageDialog& dialog)
{
    std::vector<std::string> problems;
    for (const std::string& problem : Problems(dialog.GetTitle())) {
        problems.push_back("title: " + problem);
    }
    const long style = dialog.GetMessageDialogStyle();
    std::vector<wxString> buttons;
    // Yes and no are both collected. An OK-only box must read exactly 确定, and its button is not
    // checked any further.
    if ((style & wxYES_NO) != 0) {
        buttons = {ButtonLabel(dialog.GetYesLabel()), ButtonLabel(dialog.GetNoLabel())};
    } else if ((style & wxOK) != 0) {
        if (ButtonLabel(dialog.GetOKLabel()) != wxString::FromUTF8("确定")) {
            problems.push_back("OK reads " + ButtonLabel(dialog.GetOKLabel()).utf8_string() + ", not 确定");
        }
    }
    // Cancel is collected either way and is then skipped below if it reads 取消.
    if ((style & wxCANCEL) != 0) {
        buttons.push_back(ButtonLabel(dialog.GetCancelLabel()));
    }
    std::vector<int> keys;
    for (const wxString& label : buttons) {
        // The plain words are exempt from every check below, the wording rules included.
        if (label == wxString::FromUTF8("取消") || label == wxString::FromUTF8("确定")) {
            continue;
        }
        const int key = MvMnemonicKeys::KeyOf(label);
        // The first button to use a letter claims it, and each later button on the same letter is
        // reported.
        if (key == 0) {
            problems.push_back("button without a mnemonic: " + label.utf8_string());
        } else if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
            problems.push_back("two buttons on one key: " + label.utf8_string());
        }
        keys.push_back(key);
        const std::string form = MnemonicProblem(label);
        if (!form.empty()) {
            problems.push_back(form);
        }
        for (const std::string& problem : Problems(label)) {
            problems.push_back(label.utf8_string() + ": " + problem);
        }
    }
    return problems;
}

std::vector<std::string> MvWordingCheck::ChineseLiterals(const std::string& source)
{
    std::vector<std::string> literals;
    // Character literals first: '"' would open a string.
    static const std::regex character(R"('(\\.|[^'\\])')");
    static const std::regex literal(R"re("((\\.|[^"\\])*)")re");
    std::size_t start = 0;
    // A last line with no newline is still read, because end falls back to source.size().
    while (start < source.size()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string::npos) {
            end = source.size();
        }
        std::string line = source.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find_first_not_of(" \t");
        // A line is skipped whole only when its first non-blank characters are // or #.
        if (first != std::string::npos && (line.compare(first, 2, "//") == 0 || line.compare(first, 1, "#") == 0)) {
            continue;
        }
        // Every character literal becomes ' ', so a literal such as '"' no longer looks like a
        // quote to the string pattern that runs next.
        line = std::regex_replace(line, character, "' '");
        for (std::sregex_iterator it(line.begin(), line.end(), literal), last; it != last; ++it) {
            std::string text;
            const std::string raw = (*it)[1].str();
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '\\' && i + 1 < raw.size()) {
                    const char escaped = raw[++i];
                    text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
                } else {
                    text += raw[i];
                }
            }
            // A Chinese character in UTF-8 starts with a byte of 0xE3 to 0xE9.
            bool chinese = false;
            for (const char c : text) {
                const auto byte = static_cast<unsigned char>(c);
                chinese = chinese || (byte >= 0xE3 && byte <= 0xE9);
            }
            if (chinese) {
                literals.push_back(text);
            }
        }
    }
    return literals;
}
