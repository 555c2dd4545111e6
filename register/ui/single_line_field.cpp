#include "single_line_field.h"

#include <wx/clipbrd.h>
#include <wx/textctrl.h>

#include "register/text_encoding.h"

namespace corv {

namespace {

wxString Normalised(const wxString& text, bool capitals) {
    wxString out;
    out.reserve(text.length());
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.length() && text[i + 1] == '\n') ++i;
            out += ' ';
        } else {
            out += capitals ? wxUniChar(static_cast<wxUint32>(UpperLetter(c.GetValue()))) : c;
        }
    }
    return out;
}

}  // namespace

void MakeSingleLine(wxTextCtrl* field, bool capitals) {
    if (capitals) {
        field->Bind(wxEVT_CHAR, [field](wxKeyEvent& event) {
            const wxChar32 typed = event.GetUnicodeKey();
            const wxChar32 upper = UpperLetter(typed);
            if (typed == WXK_NONE || upper == typed || event.HasAnyModifiers()) {
                event.Skip();
                return;
            }
            // Typed over the selection and the cursor after it, as the toolkit would.
            field->WriteText(wxString(wxUniChar(static_cast<wxUint32>(upper))));
        });
    }
    // A paste of several lines is made here, the breaks as blanks: a native
    // single-line field (Windows') would keep only the first line.
    field->Bind(wxEVT_TEXT_PASTE, [field, capitals](wxClipboardTextEvent& event) {
        wxString text;
        {
            wxClipboardLocker lock;
            wxTextDataObject data;
            if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data)) {
                event.Skip();
                return;
            }
            text = data.GetText();
        }
        if (text.find_first_of("\r\n") == wxString::npos) {
            event.Skip();
            return;
        }
        field->WriteText(Normalised(text, capitals));
    });
    // Pasted text (and text dropped in) arrives whole; mend it once it stands.
    field->Bind(wxEVT_TEXT, [field, capitals](wxCommandEvent& event) {
        event.Skip();
        const wxString value = field->GetValue();
        if (Normalised(value, capitals) == value) return;
        field->CallAfter([field, capitals] {
            const wxString now = field->GetValue();
            const wxString mended = Normalised(now, capitals);
            if (mended == now) return;
            long from = 0, to = 0;
            field->GetSelection(&from, &to);
            const long point = field->GetInsertionPoint();
            // CR LF becomes one character: positions after it move back by one each.
            const auto shift = [&](long pos) {
                long removed = 0;
                for (long i = 0; i + 1 < pos && i + 1 < static_cast<long>(now.length()); ++i)
                    if (now[i] == '\r' && now[i + 1] == '\n') ++removed;
                return pos - removed;
            };
            field->ChangeValue(mended);
            if (from != to)
                field->SetSelection(shift(from), shift(to));
            else
                field->SetInsertionPoint(shift(point));
            // The change is the operator's: tell whoever follows the field.
            wxCommandEvent changed(wxEVT_TEXT, field->GetId());
            changed.SetEventObject(field);
            changed.SetString(mended);
            field->ProcessWindowEvent(changed);
        });
    });
}

}  // namespace corv
