// A printout's reading of the register's text, on the worker, told back
// through the mailbox and given up by the stores' stall rule.
#include <exception>
#include <utility>

#include "change_job.h"
#include "document_parts.h"
#include "register_error.h"

namespace corv {

void RegisterDocument::ReadText(TextDone done) {
    StopReadingText();  // one at a time
    auto read = std::make_unique<TextRead>();
    read->id = ++m_nextJob;
    read->done = std::move(done);
    read->movedAt = m_clock();
    m_worker->Post([mailbox = m_mailbox, path = m_path, meter = read->meter, id = read->id] {
        auto text = std::make_shared<std::optional<RegisterText>>();
        std::string error;
        try {
            *text = RegisterText::Load(path, nullptr, meter.get());
        } catch (const std::exception& e) {
            error = e.what();
        }
        mailbox->Put([id, text, error](RegisterDocument& d) { d.TakeText(id, std::move(*text), error); });
    });
    m_textRead = std::move(read);
    KeepTicking();
}

void RegisterDocument::StopReadingText() {
    m_textRead.reset();
    KeepTicking();
}

void RegisterDocument::TakeText(uint64_t id, std::optional<RegisterText> text, const std::string& error) {
    if (!m_textRead || m_textRead->id != id) return;  // stopped, or told as stalled
    const TextDone done = std::move(m_textRead->done);
    m_textRead.reset();
    if (done) done(std::move(text), error);
}

void RegisterDocument::GiveUpTextIfStalled() {
    if (!m_textRead) return;
    TextRead& read = *m_textRead;
    const auto now = m_clock();
    // By the stores' rule: a reading whose bytes stand still for the stall
    // limit (or that waits behind work held by such a disk) does not answer.
    if (const uint64_t seen = read.meter->Done(); seen != read.seen) {
        read.seen = seen;
        read.movedAt = now;
        return;
    }
    if (now - read.movedAt < m_stallLimit) return;
    const TextDone done = std::move(read.done);
    m_textRead.reset();
    if (done)
        done(std::nullopt,
             CannotOpen(m_path) + ".\nThe disk or the shared folder that holds it does not answer; nothing was read.");
}

RegisterText RegisterDocument::ReadText() {
    std::optional<RegisterText> got;
    std::string failed;
    bool ended = false;
    ReadText([&](std::optional<RegisterText> text, const std::string& error) {
        got = std::move(text);
        failed = error;
        ended = true;
    });
    DeliverUntil([&] { return ended; });
    if (!got) throw RegisterError(failed);
    return std::move(*got);
}

}  // namespace corv
