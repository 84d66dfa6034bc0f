/*
 * Keeps a table from mnemonic key to control. Add fills it from label text, and Handle reads it
 * from a window's char hook. Keys are upper-case ASCII letters or digits, and each key maps to at
 * most one control, the one added last. Replace lets an entry follow a control that was rebuilt.
 */
#include "MvMnemonicKeys.h"

#include <algorithm>
#include <cctype>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/window.h>

int MvMnemonicKeys::KeyOf(const wxString& label)
{
    // The loop stops one short of the end, since a trailing "&" has no character after it.
    // Example: "A&&B(&E)" skips the "&&" pair and returns 'E'.
    for (size_t i = 0; i + 1 < label.length(); ++i) {
        const wxUniChar next = label[i + 1];
        if (label[i] != '&') {
            continue;
        }
        if (next == '&') {
            ++i;  // "&&" is a plain "&"
            continue;
        }
        // A non-ASCII or punctuation character after "&" is passed over and the search goes on.
        if (next.IsAscii() && std::isalnum(static_cast<unsigned char>(next.GetValue()))) {
            return std::toupper(static_cast<unsigned char>(next.GetValue()));
        }
    }
    return 0;
}

void MvMnemonicKeys::Add(const wxString& label, wxWindow* target)
{
    const int key = KeyOf(label);
    if (key == 0 || target == nullptr) {
        return;
    }
    // Drops any earlier entry for the same key, so Target can only find the latest one.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [key](const Entry& entry) { return entry.key == key; }),
                    m_entries.end());
    m_entries.push_back({key, target});
}

void MvMnemonicKeys::Replace(wxWindow* old, wxWindow* replacement)
{
    for (Entry& entry : m_entries) {
        if (entry.target == old) {
            entry.target = replacement;
        }
    }
}

wxWindow* MvMnemonicKeys::Target(int key) const
{
    for (const Entry& entry : m_entries) {
        if (entry.key == key) {
            return entry.target;
        }
    }
    return nullptr;
}

void MvMnemonicKeys::HandleKeysOf(wxWindow& window) const
{
    window.Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (!Handle(event)) {
            event.Skip();
        }
    });
}

bool MvMnemonicKeys::Handle(const wxKeyEvent& event) const
{
    if (!event.AltDown() || event.ControlDown()) {
        return false;
    }
    const int code = event.GetKeyCode();
    // Lower-case letter codes are folded to upper case to match the keys KeyOf stores.
    wxWindow* target = Target(code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code);
    // A disabled or hidden control leaves the key to the window's normal handling.
    if (target == nullptr || !target->IsEnabled() || !target->IsShown()) {
        return false;
    }
    target->SetFocus();
    // SetValue sends no event, so one is built and processed here as a click would, with the new
    // state in its int.
    if (auto* box = dynamic_cast<wxCheckBox*>(target)) {
        box->SetValue(!box->GetValue());
        wxCommandEvent toggled(wxEVT_CHECKBOX, box->GetId());
        toggled.SetEventObject(box);
        toggled.SetInt(box->GetValue() ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(toggled);
    } else if (auto* button = dynamic_cast<wxButton*>(target)) {
        wxCommandEvent pressed(wxEVT_BUTTON, button->GetId());
        pressed.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(pressed);
    }
    // True also for a control that is neither a check box nor a button; such a control only takes
    // the focus.
    return true;
}
