// Windows' screen readers read the system's own controls (the list view, the
// status bar, message boxes) as they are, and name a field by the label created
// just before it. What is left is a name other than the visible caption, which
// the system's accessibility layer takes as an annotation on the window.
#include "screen_reader.h"
#include "window_show.h"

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

namespace {
// The system's help viewer shows the help there; the page's text is its value.
class PageValue : public DocumentForScreenReaders {
public:
    explicit PageValue(wxWindow* page) : m_page(page) {}
    void MoveReadingPlace(int) override {}  // readers there read the page's value whole
    void LinkFocused(int) override {}
    void HeadingReached(int) override {}
    long ReadingPlace() const override { return 0; }
    void PageShown(const PageForScreenReaders& page) override;

private:
    wxWindow* m_page;
};
}  // namespace

std::unique_ptr<DocumentForScreenReaders> ShowDocumentToScreenReaders(wxWindow* page, ReadablePage&) {
    return std::make_unique<PageValue>(page);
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

void PageValue::PageShown(const PageForScreenReaders& page) {
    NameForScreenReaders(m_page, page.title);
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void**>(&services))))
        return;
    services->SetHwndPropStr(static_cast<HWND>(m_page->GetHWND()), static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                             PROPID_ACC_VALUE, page.text.wc_str());
    services->Release();
}

void StatusTextForScreenReaders(wxWindow*, const wxString&) {}

// The system's link control is read as a link already.
void ReadAsLink(wxWindow*) {}

// A dialog window is read as a dialog already.
void ReadAsDialog(wxWindow*) {}

namespace {
// UI Automation's LiveSetting property, which the toolkit's headers lack.
constexpr GUID kLiveSettingProperty = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr int kPolite = 1;
}  // namespace

// The status bar becomes a polite live region named by the outcome; readers
// speak a live region's name when it says it changed.
void AnnounceToScreenReaders(wxWindow* statusBar, const wxString& text) {
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void**>(&services))))
        return;
    const HWND window = static_cast<HWND>(statusBar->GetHWND());
    VARIANT live;
    VariantInit(&live);
    live.vt = VT_I4;
    live.lVal = kPolite;
    services->SetHwndProp(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kLiveSettingProperty, live);
    services->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, text.wc_str());
    services->Release();
    ::NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, window, OBJID_CLIENT, CHILDID_SELF);
}

void KeepCaptionToItsGroup(wxStaticBox*) {}

void ReadMessageBoxesByTitle() {}

// Windows shows a window at the size it was given.
void ShowWithoutWaitingForTheFrame(wxTopLevelWindow*) {}

}  // namespace corv
