/*
 * Windows side of the folder watch. The constructor splits the path, makes a stop event and starts
 * a thread that opens the folder and runs Watch. Watch keeps one overlapped ReadDirectoryChangesW
 * pending and waits on its completion or on the stop event. When a completed batch names the
 * entry, or comes back empty, it calls Tell. Ended is called whether the folder opened or not, so
 * Stop can join.
 */
#include "folder_watch.h"
#include "path_text.h"

#include <memory>
#include <utility>

#include "folder_watch_state.h"
#include "win_text.h"

namespace corv {

// Windows tells a folder's changes through an overlapped read of the folder.
struct FolderWatch::Impl : FolderWatchState {
    // Manual-reset: once set it stays signalled for every later wait.
    HANDLE stop = nullptr;  // set: the thread ends

    ~Impl() {
        if (stop) ::CloseHandle(stop);
    }
};

namespace {

// Ordinal and case-blind, so "REG.CSV" matches "reg.csv".
bool SameName(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

void Watch(HANDLE folder, FolderWatch::Impl& impl, const std::wstring& name) {
    const HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!done) return;
    // Entries must be DWORD-aligned; thread_local gives each watch thread its own buffer.
    alignas(DWORD) static thread_local char buffer[32 * 1024];
    constexpr DWORD kWhat = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                            FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_CREATION;
    for (;;) {
        OVERLAPPED read{};
        read.hEvent = done;
        ::ResetEvent(done);
        // FALSE: changes in subfolders are not reported.
        if (!::ReadDirectoryChangesW(folder, buffer, sizeof buffer, FALSE, kWhat, nullptr, &read, nullptr)) break;
        const HANDLE waits[2] = {done, impl.stop};
        // Stop set or wait failed: the read is cancelled and waited out, so the system writes
        // nothing more into buffer once this returns.
        if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
            ::CancelIoEx(folder, &read);
            DWORD ignored = 0;
            ::GetOverlappedResult(folder, &read, &ignored, TRUE);
            break;
        }
        DWORD got = 0;
        if (!::GetOverlappedResult(folder, &read, &got, FALSE)) break;
        // Nothing in the buffer means too much happened to tell: look anyway.
        bool concerned = got == 0;
        for (DWORD pos = 0; got && pos < got;) {
            const auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + pos);
            // FileNameLength counts bytes: 14 bytes is 7 characters.
            if (SameName({entry->FileName, entry->FileNameLength / sizeof(wchar_t)}, name)) concerned = true;
            if (!entry->NextEntryOffset) break;
            pos += entry->NextEntryOffset;
        }
        if (concerned) impl.Tell();
    }
    ::CloseHandle(done);
}

// The folder is opened here, not by the watch's maker: on a share whose
// server does not answer that open waits for it.
void Run(std::shared_ptr<FolderWatch::Impl> impl, std::wstring folder, std::wstring name) {
    const HANDLE handle = ::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        Watch(handle, *impl, name);
        ::CloseHandle(handle);
    }
    impl->Ended();
}

}  // namespace

FolderWatch::FolderWatch(const std::string& path, std::function<void()> onChange) {
    const auto slash = LastSeparator(path);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The separator stays: "C:\reg.csv" gives folder "C:\", since "C:" would name a drive's
    // current folder.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    auto impl = std::make_shared<Impl>();
    impl->onChange = std::move(onChange);
    impl->stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // No thread and m_impl stays null, so Watching() is false.
    if (!impl->stop) return;
    impl->thread = std::thread(Run, impl, win::Wide(folder), win::Wide(name));
    m_impl = std::move(impl);
}

FolderWatch::~FolderWatch() {
    if (!m_impl) return;
    m_impl->Stop([this] { ::SetEvent(m_impl->stop); });
}

}  // namespace corv
