// The house style of Morvel's Chinese texts, as a test sees it: full-width
// punctuation in Chinese text, a space between Chinese and Latin letters or
// digits, names filled into a sentence stand in “”, and a mnemonic is a
// Latin letter (or the digit of a numbered choice) in parentheses, "(&F)",
// after the label. Texts without any Chinese character are not judged.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

class wxMessageDialog;

class MvWordingCheck {
public:
    // What is wrong with text, one line per fault; empty when it is right.
    // text may be a format ("%s" for a name, "%zu" for a count) or shown text.
    static std::vector<std::string> Problems(const wxString& text);

    // What is wrong with a control's or menu item's label; empty when right.
    // A label need not have a mnemonic; one it has must be in the form above.
    static std::string MnemonicProblem(const wxString& label);

    // The labels a message box shows: 确定 and 取消 as plain words (Enter and
    // Escape are their keys), any other button with its own letter.
    static std::vector<std::string> MessageBoxProblems(const wxMessageDialog& dialog);
    // A message box's button label as it was given, "(&Y)": GTK's keeps "(_Y)".
    static wxString ButtonLabel(const wxString& messageBoxLabel);

    // Every string literal with a Chinese character in a C++ source's text,
    // with its escapes (\n, \t, \", \\) resolved, as UTF-8.
    static std::vector<std::string> ChineseLiterals(const std::string& source);
};
