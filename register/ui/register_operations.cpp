// The register operations of the main window: they keep the file, the register
// text and the list in step, and tell the status bar.
#include <wx/statusbr.h>

#include "app/main_window.h"
#include <algorithm>

#include "design_size.h"
#include "frame_list.h"
#include "frame_view.h"
#include "register_list_view.h"
#include "status_texts.h"
#include "text_codec.h"

namespace corv {

void TFormMain::LoadRegistrationFile(const std::string& path) { m_text = RegisterText::Load(path); }

void TFormMain::FillRegistrationList() {
    auto* list = m_frameList->ListViewList;
    list->DeselectAll();
    m_model.Fill(m_text);
    m_unwritten = false;  // the list is the file's again
    m_text = RegisterText();  // the rows hold the bytes now; the lines are not needed again
    list->ModelChanged();
}

void TFormMain::AddRegistrationItem(const std::string& line) {
    m_model.Append(ParseRegistrationLine(line));
    m_frameList->ListViewList->ModelChanged();
}

void TFormMain::UpdateRegistrationItem(size_t row, const std::string& line) {
    m_model.Update(row, ParseRegistrationLine(line));
    m_frameList->ListViewList->RefreshItem(static_cast<long>(row));
}

void TFormMain::SaveRegistrationList(const std::string& path) {
    // A failed write keeps the change in the list; closing then asks about it.
    m_unwritten = true;
    m_model.Save(path);
    m_unwritten = false;
}

std::optional<size_t> TFormMain::FindRegistrationItem(const std::string& text, bool whole) const {
    return m_model.Find(text, whole);
}

void TFormMain::RefreshStatusBar() {
    wxStatusBar* bar = GetStatusBar();
    const RegisterListView* list = m_frameList->ListViewList;
    const StatusTexts texts = MakeStatusTexts(m_model.Size(), list->SelectedCount(), list->FirstSelectedRow());
    // The designed widths, grown with the desktop's font, and wider still where a
    // count of millions needs it.
    const auto fit = [bar](int designed, const wxString& text) {
        return std::max(DesignWidth(bar, designed), bar->GetTextExtent(text).x + bar->FromDIP(16));
    };
    const int widths[3] = {fit(200, texts.registrationList), fit(140, texts.activeItem), -1};
    static const int styles[3] = {wxSB_SUNKEN, wxSB_SUNKEN, wxSB_SUNKEN};
    if (bar->GetFieldsCount() != 3) bar->SetFieldsCount(3);
    bar->SetStatusWidths(3, widths);
    bar->SetStatusStyles(3, styles);
    bar->SetStatusText(texts.registrationList, 0);
    bar->SetStatusText(texts.activeItem, 1);
    bar->SetStatusText("", 2);
}

void TFormMain::ShowStatusHint(const wxString& hint) {
    if (!m_hintHandlerInstalled) return;
    const auto text = LongHintToShow(hint.utf8_string());
    if (!text) {
        RefreshStatusBar();
        return;
    }
    // The hint state: one flat panel over the whole bar.
    wxStatusBar* bar = GetStatusBar();
    static const int widths[1] = {-1};
    static const int styles[1] = {wxSB_FLAT};
    if (bar->GetFieldsCount() != 1) bar->SetFieldsCount(1, widths);
    bar->SetStatusStyles(1, styles);
    bar->SetStatusText(wxString::FromUTF8(*text), 0);
}

bool TFormMain::InHintState() const { return GetStatusBar()->GetFieldsCount() == 1; }

void TFormMain::ShowRegistration(size_t row) {
    m_frameView->Show(m_model.Item(row), m_model.TextEncoding());
    UpdateCommandStates();
}

void TFormMain::ListViewListClick() {
    if (const auto row = m_frameList->ListViewList->FirstSelectedRow()) ShowRegistration(*row);
    RefreshStatusBar();
}

}  // namespace corv
