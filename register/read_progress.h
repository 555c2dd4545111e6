#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace corv {

// How far a reading of the register has come: the reading threads add the
// bytes they went through, the window's thread shows the share of the planned
// whole. Each pass over the bytes (copying them in, finding the lines, making
// the rows) counts once.
class ReadProgress {
public:
    void Plan(uint64_t units) { m_total = units; }
    void Add(uint64_t units) { m_done.fetch_add(units, std::memory_order_relaxed); }
    // Every unit gone through so far: a reading that stalls stops here.
    uint64_t Done() const { return m_done.load(std::memory_order_relaxed); }
    // 0 to 99: the last step, handing the rows over, is the window's.
    int Percent() const {
        const uint64_t total = m_total.load(std::memory_order_relaxed);
        if (total == 0) return 0;
        const uint64_t done = std::min(m_done.load(std::memory_order_relaxed), total);
        return static_cast<int>(std::min<uint64_t>(99, done * 100 / total));
    }

private:
    std::atomic<uint64_t> m_total{0}, m_done{0};
};

}  // namespace corv
