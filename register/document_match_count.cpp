// A count of the rows that hold a text, on a thread of its own, told back
// through the mailbox.
#include <utility>

#include "document_parts.h"

namespace corv {

void RegisterDocument::CountMatches(std::shared_ptr<const FieldMatcher> matcher, MatchesDone done) {
    StopCounting();  // one at a time
    auto count = std::make_unique<MatchCount>();
    count->id = ++m_nextJob;
    count->done = std::move(done);
    count->thread = std::thread([mailbox = m_mailbox, rows = &m_model, matcher = std::move(matcher),
                                 stop = &count->stop, id = count->id] {
        // The count owns stop and outlives this thread; the rows stay as they
        // are until the count is joined.
        rows->Settle();
        auto found = std::make_shared<std::vector<uint32_t>>();
        const size_t size = rows->Size();
        for (size_t row = 0; row < size; ++row) {
            if (row % 4096 == 0 && stop->load(std::memory_order_relaxed)) return;
            if (rows->MatchingField(row, *matcher) >= 0) found->push_back(static_cast<uint32_t>(row));
        }
        mailbox->Put([id, found = std::shared_ptr<const std::vector<uint32_t>>(std::move(found))](
                         RegisterDocument& d) { d.TakeCount(id, found); });
    });
    m_count = std::move(count);
}

void RegisterDocument::StopCounting() { m_count.reset(); }

void RegisterDocument::TakeCount(uint64_t id, std::shared_ptr<const std::vector<uint32_t>> rows) {
    if (!m_count || m_count->id != id) return;  // stopped, or the rows changed
    const MatchesDone done = std::move(m_count->done);
    m_count.reset();
    if (done) done(std::move(rows));
}

void RegisterDocument::RowsChanging() {
    StopCounting();
    ++m_rowsVersion;
}

}  // namespace corv
