// No text the operator must read is cut at the desktop's font. ctest runs this
// suite again with the font at 1.5 times its size and the display at 2 times.
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/option_dialog.h"
#include "gui_harness.h"
#include "register/ui/design_size.h"
#include "app/frame_list.h"
#include "app/frame_view.h"
#include "register/ui/register_list_view.h"

namespace corv::test {
namespace {

using TextFits = MainWindowTest;

int TextWidth(wxWindow* window, const wxString& text, const wxFont& font) {
    wxClientDC dc(window);
    dc.SetFont(font);
    return dc.GetTextExtent(text).x;
}

// Every static text and button shows its whole caption.
void ExpectCaptionsFit(wxWindow* root) {
    for (wxWindow* child : root->GetChildren()) {
        if (wxDynamicCast(child, wxStaticText) || wxDynamicCast(child, wxButton)) {
            EXPECT_GE(child->GetSize().x, child->GetBestSize().x) << child->GetLabel() << " in " << root->GetName();
        }
        ExpectCaptionsFit(child);
    }
}

TEST_F(TextFits, ColumnsStatusPanelsAndTheSearchBox) {
    WriteRegister(
        "\"ABCDEFGHIJKLMNOPQRSTU\",\"28/12/2026\",\"ABCDE-FGHIJ-KLMNO\",\"Site License\","
        "\"someone@example.com\",\"n\"\r\n");
    Start();
    auto* list = frame->FrameList()->ListViewList;
    const wxFont header = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const char* captions[] = {"Registration ID", "Reg-Date", "License Key", "Implementation", "E-mail Address"};
    for (int c = 0; c < 5; ++c)
        EXPECT_GE(list->GetColumnWidth(c), TextWidth(list, captions[c], header) + 8) << captions[c];
    // A date and a choice's text in the rows' font.
    EXPECT_GE(list->GetColumnWidth(1), TextWidth(list, "28/12/2026", list->GetFont()) + 8);
    EXPECT_GE(list->GetColumnWidth(3), TextWidth(list, "Site License", list->GetFont()) + 8);
    // The proportions stay those designed.
    EXPECT_NEAR(double(list->GetColumnWidth(0)) / list->GetColumnWidth(4), 125.0 / 150.0, 0.02);

    ClickRow(0);
    wxStatusBar* bar = frame->GetStatusBar();
    for (int panel = 0; panel < 2; ++panel) {
        wxRect rect;
        ASSERT_TRUE(bar->GetFieldRect(panel, rect));
        EXPECT_GE(rect.width, TextWidth(bar, bar->GetStatusText(panel), bar->GetFont()) + 4) << panel;
    }
    EXPECT_GE(frame->FrameList()->EditSearch->GetClientSize().x,
              TextWidth(list, "ABCDEFGHIJ", frame->FrameList()->EditSearch->GetFont()));
    ExpectCaptionsFit(frame);
}

TEST_F(TextFits, OptionsDialog) {
    Start();
    TFormOption* options = frame->FormOption();
    options->Show();
    Pump(200);
    ExpectCaptionsFit(options);
    for (wxButton* browse : {options->ButtonListBrowse, options->ButtonExternAppBrowse})
        EXPECT_EQ(browse->GetLabel(), "...");
    options->Hide();
}

}  // namespace
}  // namespace corv::test
