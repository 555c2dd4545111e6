/*
 * Keeps a process-wide map from window to help number, dropping entries as windows are destroyed;
 * HelpNumberOf climbs parents to the first nonzero number, and OnF1 consumes an unmodified F1.
 */
#include "help_number.h"

#include <wx/window.h>

#include <unordered_map>

namespace corv {
namespace {

std::unordered_map<const wxWindow*, int>& Numbers() {
    static std::unordered_map<const wxWindow*, int> numbers;
    return numbers;
}

}  // namespace

void SetHelpNumber(wxWindow* window, int number) {
    Numbers()[window] = number;
    // A later window may be given the same address.
    window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
        // Destroy events of child windows reach this handler too; only the window's own removes
        // the entry, before its address can be reused.
        if (event.GetEventObject() == window) Numbers().erase(window);
        event.Skip();
    });
}

void OnF1(wxWindow* window, std::function<void()> onF1) {
    window->Bind(wxEVT_CHAR_HOOK, [onF1 = std::move(onF1)](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_F1 || event.HasAnyModifiers()) {
            event.Skip();
            return;
        }
        onF1();
    });
}

int HelpNumberOf(const wxWindow* window) {
    for (; window; window = window->GetParent()) {
        const auto it = Numbers().find(window);
        // A stored 0 means none, so the parent is asked.
        if (it != Numbers().end() && it->second != 0) return it->second;
    }
    return 0;
}

}  // namespace corv
