// Alt plus the letter a label names in the Chinese way, "压缩级别(&E)", takes
// the keyboard to the control the label stands for: a field or choice gets the
// focus, a check box is also toggled, a button pressed. GTK shows the letter
// underlined but knows no target for a label of its own, so the window asks
// this table from its key hook.
#pragma once

#include <vector>

#include <wx/event.h>
#include <wx/string.h>

class wxWindow;

class MvMnemonicKeys {
public:
    // The upper-case letter or digit after "&" in label; 0 when it has none.
    static int KeyOf(const wxString& label);

    // label's key now leads to target; a later Add with the same key wins.
    void Add(const wxString& label, wxWindow* target);
    // A control that was swapped for another (a field rebuilt) keeps its keys.
    void Replace(wxWindow* old, wxWindow* replacement);
    // The control the key leads to; null when none.
    wxWindow* Target(int key) const;
    // Alt plus a known key, without Ctrl: the key's action on an enabled
    // control. True when the key was used.
    bool Handle(const wxKeyEvent& event) const;
    // window's key hook asks this table first; the table must live as long
    // as the window (a member of it).
    void HandleKeysOf(wxWindow& window) const;

private:
    struct Entry {
        int key;
        wxWindow* target;
    };
    std::vector<Entry> m_entries;
};
