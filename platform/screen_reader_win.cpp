// Windows' screen readers read the system's own controls (the list view, the
// status bar, message boxes) as they are, and name a field by the label created
// just before it. What is left is a name other than the visible caption, which
// the system's accessibility layer takes as an annotation on the window.
#include "screen_reader.h"

#include <initguid.h>
#include <windows.h>
#include <oleacc.h>
#include <wx/window.h>

namespace corv {

namespace {

class NativeList : public TableForScreenReaders {
public:
    void Update() override {}
    void RowsReplaced() override {}
};

}  // namespace

std::unique_ptr<TableForScreenReaders> ShowToScreenReaders(wxWindow* focusWindow, const wxString& name,
                                                           ReadableTable&) {
    NameForScreenReaders(focusWindow, name);
    return std::make_unique<NativeList>();
}

void NameForScreenReaders(wxWindow* control, const wxString& name) {
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void**>(&services))))
        return;
    services->SetHwndPropStr(static_cast<HWND>(control->GetHWND()), static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                             PROPID_ACC_NAME, name.wc_str());
    services->Release();
}

void StatusTextForScreenReaders(wxWindow*, const wxString&) {}

void KeepCaptionToItsGroup(wxStaticBox*) {}

void ReadMessageBoxesByTitle() {}

}  // namespace corv
