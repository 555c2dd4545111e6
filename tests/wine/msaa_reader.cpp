// A plain reader of the system's accessibility layer (MSAA, no toolkit and
// none of corvman's code), asking what a screen reader asks: for each control
// of the window with the given title, its role and name; for a list, its
// items' names. It prints one line per control:
//   <class>|<role>|<name>
// and for a list view, after it, one line per item (at most 5):
//   item|<index>|<name>
// usage: msaa_reader WINDOW_TITLE
// Exit 0 when the window was found and read.
#include <initguid.h>
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    if (!text) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::string NameOf(IAccessible* accessible, long child) {
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = child;
    BSTR name = nullptr;
    std::string result = "(none)";
    if (accessible->get_accName(id, &name) == S_OK) result = Utf8(name);
    SysFreeString(name);
    return result;
}

std::string RoleOf(IAccessible* accessible) {
    VARIANT id, role;
    VariantInit(&id);
    VariantInit(&role);
    id.vt = VT_I4;
    id.lVal = CHILDID_SELF;
    if (accessible->get_accRole(id, &role) != S_OK || role.vt != VT_I4) return "?";
    wchar_t text[128] = L"";
    GetRoleTextW(static_cast<DWORD>(role.lVal), text, 128);
    return Utf8(text);
}

BOOL CALLBACK PrintControl(HWND window, LPARAM) {
    if (!IsWindowVisible(window)) return TRUE;
    char className[128] = "";
    GetClassNameA(window, className, sizeof className);
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible))) ||
        !accessible) {
        std::printf("%s|?|(no object)\n", className);
        return TRUE;
    }
    std::printf("%s|%s|%s\n", className, RoleOf(accessible).c_str(), NameOf(accessible, CHILDID_SELF).c_str());
    if (std::string(className) == "SysListView32") {
        long count = 0;
        accessible->get_accChildCount(&count);
        for (long item = 1; item <= count && item <= 5; ++item)
            std::printf("item|%ld|%s\n", item, NameOf(accessible, item).c_str());
    }
    accessible->Release();
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: msaa_reader WINDOW_TITLE\n");
        return 2;
    }
    CoInitialize(nullptr);
    const HWND top = FindWindowA(nullptr, argv[1]);
    if (!top) {
        std::fprintf(stderr, "no window titled %s\n", argv[1]);
        return 1;
    }
    EnumChildWindows(top, PrintControl, 0);
    CoUninitialize();
    return 0;
}
