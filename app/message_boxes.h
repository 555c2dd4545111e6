#pragma once

#include <wx/string.h>

#include <string>

class wxWindow;

namespace corv {

// The application's title: the caption of error boxes and of the main window.
inline constexpr const char* kAppTitle = "Corvane Manager";

// The text of an unexpected error as the error box shows it: a full stop is
// appended when the last character sorts after "." ("!" and "." stay as they are).
std::string WithFullStop(std::string message);

// The application's error box for an unexpected error in a command or handler.
void ShowApplicationError(const std::string& message);

// "Confirm" with Yes and No; true on Yes. With noByDefault, Enter answers No.
bool AskConfirmation(wxWindow* parent, const wxString& question, bool noByDefault = false);

// "Error" whose only button is "Cancel"; Esc closes it too.
void ShowErrorBox(wxWindow* parent, const wxString& message);

// Runs a handler's body; an exception ends it and goes to the error box.
template <typename F>
void Guarded(F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        ShowApplicationError(e.what());
    }
}

}  // namespace corv
