// The yardstick for start-up: a wxWidgets frame with nothing in it, shown as
// soon as the toolkit is up.
#include <wx/wx.h>

class BareApp : public wxApp {
public:
    bool OnInit() override {
        (new wxFrame(nullptr, wxID_ANY, "Bare Frame", wxDefaultPosition, wxSize(640, 452)))->Show();
        return true;
    }
};

wxIMPLEMENT_APP(BareApp);
