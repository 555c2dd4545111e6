#include "file_map.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/vfs.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "file_io.h"

namespace corv {

namespace {

// The mappings the fault guard knows, read by the signal handler: only
// lock-free atomics. A register and its reload need two at a time.
struct Slot {
    std::atomic<bool> used{false};
    std::atomic<uintptr_t> begin{0};
    std::atomic<size_t> length{0};
    std::atomic<bool> lost{false};
};
constexpr int kSlots = 16;
Slot g_slots[kSlots];
struct sigaction g_previous {};

void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Slot& slot : g_slots) {
        const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const size_t length = slot.length.load(std::memory_order_acquire);
        if (!begin || at < begin || at - begin >= length) continue;
        // Zeros over the whole mapping: the read that faulted is made again
        // when the handler returns and finds them.
        if (::mmap(reinterpret_cast<void*>(begin), length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            slot.lost.store(true, std::memory_order_release);
            return;
        }
    }
    // Not a mapping of ours: what would have happened without the guard.
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    ::signal(SIGBUS, SIG_DFL);  // the fault comes again on return and ends the process
}

void InstallGuard() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previous);
    });
}

int ClaimSlot() {
    for (int i = 0; i < kSlots; ++i) {
        bool free = false;
        if (g_slots[i].used.compare_exchange_strong(free, true)) return i;
    }
    return -1;
}

void ReleaseSlot(int i) {
    g_slots[i].begin.store(0, std::memory_order_release);
    g_slots[i].length.store(0, std::memory_order_release);
    g_slots[i].lost.store(false);
    g_slots[i].used.store(false);
}

// A file whose pages come from a server (a FUSE client, NFS, SMB and the
// like). Such a page can be dropped at any time (the client sees the file
// change, the system needs memory) and is then fetched again by whoever looks
// at it: the window's thread, drawing the list, would wait on a server that
// stopped answering. Read into memory, the register stays on this computer.
bool ServedOverTheNetwork(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x65735546:  // FUSE
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x01021997:  // 9P
        case 0x00C36400:  // Ceph
        case 0x5346414F:  // AFS
        case 0x73757245:  // Coda
        case 0x564C:      // NCP
            return true;
        default:
            return false;
    }
}

}  // namespace

std::unique_ptr<FileMapping> FileMapping::Map(const InputFile& file, uint64_t size) {
    if (size == 0 || size > SIZE_MAX || file.m_fd < 0 || ServedOverTheNetwork(file.m_fd)) return nullptr;
    InstallGuard();
    const int slot = ClaimSlot();
    if (slot < 0) return nullptr;
    // Present at once: the register is read whole straight away, and a fault
    // for each page as it is first looked at costs several times more.
    void* data = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.m_fd, 0);
    if (data == MAP_FAILED) {
        ReleaseSlot(slot);
        return nullptr;
    }
    // Guarded before anyone looks at a byte of it.
    g_slots[slot].length.store(static_cast<size_t>(size), std::memory_order_release);
    g_slots[slot].begin.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
    return std::unique_ptr<FileMapping>(
        new FileMapping(static_cast<const char*>(data), static_cast<size_t>(size), slot));
}

FileMapping::~FileMapping() {
    ReleaseSlot(m_slot);  // unguarded first: the range may be mapped anew by anyone after munmap
    ::munmap(const_cast<char*>(m_data), m_size);
}

bool FileMapping::Lost() const { return g_slots[m_slot].lost.load(std::memory_order_acquire); }

}  // namespace corv
