#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "field_matcher.h"
#include "read_progress.h"
#include "register_text.h"
#include "registration_item.h"

namespace corv {

// The list's working copy of the register. Each row keeps where its line's bytes
// lie (in the loaded file or in a block of edited lines) and a few facts taken
// while filling, never six separate strings: a million rows cost about 24 bytes
// each beside the file's own bytes. Rows that are not edited keep their bytes.
class RegisterModel {
public:
    RegisterModel() = default;
    // A fill's second step may still run on other threads: moving takes it
    // along with the rows it writes, and going waits for it.
    RegisterModel(RegisterModel&&) noexcept = default;
    RegisterModel& operator=(RegisterModel&& other) noexcept;
    ~RegisterModel();
    // A copy of the rows for work on another thread (a store's snapshot): the
    // file's bytes are shared, the rows' 24 bytes each copied. Settles first.
    RegisterModel Copy() const;

    // Empties the model, then appends a row for every line of the text that
    // holds a record (empty and all-blank lines hold none). The lines are
    // shared among `parts` threads (0: as many as pay off on this machine);
    // the rows are the same however many. With more than one part the rows
    // are there on return (Size() is right) while what the list and Find need
    // of each is still taken on those threads; any other use waits for it.
    void Fill(const RegisterText& text, unsigned parts = 0);
    // The same from the file's bytes (none: an empty register), finding the
    // lines and the encoding as it goes: no list of the lines is made first.
    // progress, when given, is told the bytes gone through twice over (the
    // lines counted, the rows made).
    void Fill(std::shared_ptr<const FileBytes> bytes, unsigned parts = 0, ReadProgress* progress = nullptr);
    void Clear();
    // Waits for a fill's second step: from then on other threads may read the rows.
    void Settle() const;

    size_t Size() const { return m_rows.size(); }
    // Whether the loaded file's bytes were lost under the rows (see FileBytes):
    // the rows must be filled again before they are shown as the register or written.
    bool BytesLost() const { return m_file && m_file->Lost(); }
    // The encoding of the loaded register; edited records are stored in it too.
    Encoding TextEncoding() const { return m_encoding; }
    RegistrationItem Item(size_t row) const;
    std::string Field(size_t row, int field) const;
    // The first bytes of each field, at most maxBytes and never part of a
    // character: what a list shows of fields that may be huge.
    RegistrationItem ItemStart(size_t row, size_t maxBytes) const;
    size_t LineLength(size_t row) const { return m_rows[row].length; }
    // The picture rule of the list: a License Key longer than 14 characters.
    bool HasLongKey(size_t row) const {
        Settle();
        return m_rows[row].flags & kLongKey;
    }

    // Both throw RegisterError, and change nothing, when a field holds a line
    // break: a record is one line of the file.
    void Append(const RegistrationItem& item);
    void Update(size_t row, const RegistrationItem& item);
    // Appends a row for every line of text that holds a record, its bytes as
    // they stand (lines another writer appended to the file).
    void AppendLines(std::string_view text);
    // Removes the given rows (any order, duplicates allowed).
    void Erase(std::vector<size_t> rows);
    // The row's line as the writing rules write it: the bytes a writer of ours
    // puts into the file for it.
    std::string WrittenLine(size_t row) const;
    // For each line (written form), removes the first row from the top whose
    // written form it is; a line no row has is skipped. Returns how many rows went.
    size_t EraseLines(const std::vector<std::string>& lines);

    // The first row from the top whose Registration ID begins with text (whole:
    // equals it), letters compared without regard to case. text is in the
    // register's encoding.
    std::optional<size_t> Find(std::string_view text, bool whole) const;
    // The first field (0 to 5) of the row that holds what matcher looks for; -1 when none does.
    int MatchingField(size_t row, const FieldMatcher& matcher) const { return matcher.FieldOf(LineOf(m_rows[row])); }

    // Every row's line by the writing rules, each followed by CR LF, in list order.
    // Calls sink with consecutive pieces; stops and returns false when sink does.
    template <typename Sink>
    bool Write(Sink&& sink) const;

    // Writes the register file whole, replacing it atomically. Throws
    // RegisterError("Cannot create file <path>") when it cannot.
    void Save(const std::string& path) const;
    std::string ToText() const;

private:
    enum Flags : uint8_t {
        kEdited = 1,     // the line lives in m_edited, not in the loaded file
        kCanonical = 2,  // the line is exactly what the writing rules make of its fields
        kSimpleId = 4,   // the ID is the bytes [1, 1 + idLength) of the line
        kLongKey = 8,
    };
    static constexpr size_t kHeadSize = 7;
    struct Row {
        uint64_t offset;
        uint32_t length;
        uint32_t idLength;
        uint8_t flags;
        char head[kHeadSize];  // the ID's first bytes in capitals, for a fast find
    };
    static_assert(sizeof(Row) == 24);

    static unsigned PartsFor(size_t units, size_t unitsPerPart, unsigned parts);
    // The facts a row keeps of its line (form, ID, head, picture).
    static void TakeFacts(Row& row, std::string_view line, Encoding encoding);
    // A fill's second step: the facts of every row, on `parts` threads.
    void StartTakingFacts(unsigned parts);
    void Abandon() noexcept;
    // Runs make(part, out) on `parts` threads; make writes the part's rows from
    // m_rows[out[part]] on and returns how many. The runs are joined in order.
    template <typename Make>
    void MakeRowsInParts(unsigned parts, const std::vector<size_t>& starts, Make make);
    std::string_view LineOf(const Row& row) const;
    Row MakeRow(std::string_view line, uint64_t offset, uint8_t flags) const;
    Row StoreEdited(const RegistrationItem& item);

    std::shared_ptr<const FileBytes> m_file;
    std::string m_edited;  // lines stored from the screen since the last fill
    // Rows are written whole when made: no zeros go into a million of them first.
    template <typename T>
    struct Unfilled : std::allocator<T> {
        template <typename U>
        struct rebind {
            using other = Unfilled<U>;
        };
        template <typename U, typename... Args>
        void construct(U* at, Args&&... args) {
            if constexpr (sizeof...(Args) == 0)
                ::new (static_cast<void*>(at)) U;
            else
                ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
        }
    };
    std::vector<Row, Unfilled<Row>> m_rows;
    Encoding m_encoding = Encoding::Utf8;
    // A fill's second step: waiting for it (Settle) leaves it as it is, so
    // that the rows' const readers never change the model.
    std::shared_future<void> m_facts;
};

template <typename Sink>
bool RegisterModel::Write(Sink&& sink) const {
    static constexpr std::string_view kLineEnd = "\r\n";
    Settle();
    std::string scratch;
    for (const Row& row : m_rows) {
        const std::string_view line = LineOf(row);
        if (row.flags & kCanonical) {
            if (!sink(line)) return false;
        } else {
            scratch.clear();
            AppendRegistrationLine(scratch, ParseRegistrationLine(line));
            if (!sink(std::string_view(scratch))) return false;
        }
        if (!sink(kLineEnd)) return false;
    }
    return true;
}

}  // namespace corv
