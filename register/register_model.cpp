#include "register_model.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/file_io.h"
#include "platform/large_block.h"
#include "register_error.h"

namespace corv {

namespace {

// The picture rule of the list: a License Key longer than this many characters.
constexpr size_t kLongKeyCharacters = 14;
// A fill tells its progress after about this many bytes.
constexpr size_t kProgressPiece = 4u << 20;

// Whether the line is exactly the writing rules' form of six fields, so that it
// can be written back as it stands. Also gives the ID's length when the ID has
// no doubled quote, and whether the License Key is a long one.
struct Shape {
    bool canonical = false;
    bool simpleId = false;
    bool longKey = false;
    uint32_t idLength = 0;
};

Shape Inspect(std::string_view line, Encoding encoding) {
    Shape shape;
    size_t pos = 0;
    for (int field = 0; field < RegistrationItem::kFieldCount; ++field) {
        if (field) {
            if (pos >= line.size() || line[pos] != ',') return shape;
            ++pos;
        }
        if (pos >= line.size() || line[pos] != '"') return shape;
        const size_t start = ++pos;
        size_t doubled = 0;
        for (;;) {
            const size_t quote = line.find('"', pos);
            if (quote == std::string_view::npos) return shape;
            if (quote + 1 < line.size() && line[quote + 1] == '"') {
                ++doubled;
                pos = quote + 2;
                continue;
            }
            // Never more characters than bytes: a short key needs no counting.
            if (field == 2)
                shape.longKey =
                    quote - start - doubled > kLongKeyCharacters &&
                    CharacterCount(line.substr(start, quote - start), encoding) - doubled > kLongKeyCharacters;
            if (field == 0 && !doubled) {
                shape.simpleId = true;
                shape.idLength = static_cast<uint32_t>(quote - start);
            }
            pos = quote + 1;
            break;
        }
    }
    shape.canonical = pos == line.size();
    if (!shape.canonical) shape.simpleId = false;
    return shape;
}

// How many line ends the bytes hold; ascii turns false when any byte is not
// plain ASCII. Blocks of a fixed length, which the compiler turns into vector
// instructions.
size_t CountLineEnds(std::string_view bytes, bool& ascii) {
    constexpr size_t kBlock = 64;  // a line end count per block fits in a byte
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t count = 0, i = 0;
    unsigned char high = 0;
    for (; i + kBlock <= bytes.size(); i += kBlock) {
        unsigned char ends = 0, bits = 0;
        for (size_t j = 0; j < kBlock; ++j) {
            ends += p[i + j] == '\n';
            bits |= p[i + j];
        }
        count += ends;
        high |= bits;
    }
    for (; i < bytes.size(); ++i) {
        count += p[i] == '\n';
        high |= p[i];
    }
    ascii = ascii && !(high & 0x80);
    return count;
}

// Runs work(part) for every part: part 0 on the calling thread, the others on
// threads of their own. Once all are done, the first failure is thrown.
template <typename Work>
void RunInParts(unsigned parts, Work work) {
    std::vector<std::exception_ptr> failed(parts);
    auto run = [&](unsigned part) {
        try {
            work(part);
        } catch (...) {
            failed[part] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned part = 1; part < parts; ++part) helpers.emplace_back(run, part);
    run(0);
    for (std::thread& helper : helpers) helper.join();
    for (const auto& failure : failed)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace

std::string_view RegisterModel::LineOf(const Row& row) const {
    const char* base = (row.flags & kEdited) ? m_edited.data() : m_file->Data();
    return {base + row.offset, row.length};
}

RegisterModel::Row RegisterModel::MakeRow(std::string_view line, uint64_t offset, uint8_t flags) const {
    if (line.size() > std::numeric_limits<uint32_t>::max()) throw RegisterError("A line of the register is too long");
    Row row{};
    row.offset = offset;
    row.length = static_cast<uint32_t>(line.size());
    row.flags = flags;
    TakeFacts(row, line, m_encoding);
    return row;
}

void RegisterModel::TakeFacts(Row& row, std::string_view line, Encoding encoding) {
    const Shape shape = Inspect(line, encoding);
    std::string_view id;
    std::string parsedId;
    bool longKey = shape.longKey;
    if (shape.canonical) row.flags |= kCanonical;
    if (shape.simpleId) {
        row.flags |= kSimpleId;
        row.idLength = shape.idLength;
        id = line.substr(1, shape.idLength);
    } else {
        // Rare: a line not in the written form, or a doubled quote in the ID.
        RegistrationItem item = ParseRegistrationLine(line);
        if (!shape.canonical) longKey = CharacterCount(item.LicKey, encoding) > kLongKeyCharacters;
        parsedId = std::move(item.RegID);
        id = parsedId;
    }
    // The head is cut from the folded ID: folding can change a letter's first byte.
    const std::string folded = FoldToUpper(id.substr(0, kHeadSize + 4), encoding);
    for (size_t i = 0; i < kHeadSize && i < id.size(); ++i) row.head[i] = folded[i];
    if (longKey) row.flags |= kLongKey;
}

RegisterModel& RegisterModel::operator=(RegisterModel&& other) noexcept {
    if (this == &other) return *this;
    Abandon();  // its rows go now
    m_file = std::move(other.m_file);
    m_edited = std::move(other.m_edited);
    m_rows = std::move(other.m_rows);
    m_encoding = other.m_encoding;
    m_facts = std::move(other.m_facts);
    return *this;
}

RegisterModel::~RegisterModel() { Abandon(); }

RegisterModel RegisterModel::Copy() const {
    Settle();
    RegisterModel copy;
    copy.m_file = m_file;
    copy.m_edited = m_edited;
    copy.m_rows = m_rows;
    copy.m_encoding = m_encoding;
    return copy;
}

void RegisterModel::Settle() const {
    if (m_facts.valid()) m_facts.get();  // rethrows what the second step could not do
}

void RegisterModel::Abandon() noexcept {
    try {
        Settle();
    } catch (...) {}
    m_facts = {};
}

void RegisterModel::StartTakingFacts(unsigned parts) {
    const size_t count = m_rows.size();
    parts = static_cast<unsigned>(std::min<size_t>(parts, count));
    if (parts <= 1) {
        for (Row& row : m_rows) TakeFacts(row, LineOf(row), m_encoding);
        return;
    }
    // The rows' block stays where it is until the step is done: everything
    // that changes the rows waits for it first.
    m_facts =
        std::async(std::launch::async, [rows = m_rows.data(), count, parts, file = m_file, encoding = m_encoding] {
            RunInParts(parts, [&](unsigned part) {
                for (size_t i = count * part / parts; i < count * (part + 1) / parts; ++i)
                    TakeFacts(rows[i], std::string_view(file->Data() + rows[i].offset, rows[i].length), encoding);
            });
        });
}

void RegisterModel::Clear() {
    Abandon();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_edited.clear();
    m_edited.shrink_to_fit();
    m_file.reset();
}

unsigned RegisterModel::PartsFor(size_t units, size_t unitsPerPart, unsigned parts) {
    // A thread costs more than it saves on a small register.
    if (parts == 0)
        parts = static_cast<unsigned>(
            std::clamp<size_t>(units / unitsPerPart, 1, std::max(1u, std::thread::hardware_concurrency())));
    return static_cast<unsigned>(std::clamp<size_t>(parts, 1, std::max<size_t>(units, 1)));
}

template <typename Make>
void RegisterModel::MakeRowsInParts(unsigned parts, const std::vector<size_t>& starts, Make make) {
    // Each part writes its rows in place in the rows' own block (no second
    // copy) from its start on; blank lines leave gaps that are closed after.
    std::vector<size_t> made(parts, 0);
    try {
        RunInParts(parts, [&](unsigned part) { made[part] = make(part, starts[part]); });
    } catch (...) {
        m_rows.clear();
        throw;
    }
    size_t end = made[0];
    for (unsigned part = 1; part < parts; ++part) {
        if (end != starts[part]) std::memmove(&m_rows[end], &m_rows[starts[part]], made[part] * sizeof(Row));
        end += made[part];
    }
    m_rows.resize(end);
}

void RegisterModel::Fill(const RegisterText& text, unsigned parts) {
    // The rows find the lines in the bytes themselves, in parts.
    Fill(text.Bytes(), parts);
}

void RegisterModel::Fill(std::shared_ptr<const FileBytes> bytes, unsigned parts, ReadProgress* progress) {
    Clear();
    m_file = std::move(bytes);
    const std::string_view all = m_file ? m_file->View() : std::string_view();
    // Parts of about equal size, each beginning at the start of a line.
    parts = PartsFor(all.size(), 8u << 20, parts);
    std::vector<size_t> from(parts + 1, all.size());
    from[0] = 0;
    for (unsigned part = 1; part < parts; ++part) {
        const size_t lineEnd = all.find('\n', std::max(from[part - 1], all.size() * part / parts));
        from[part] = lineEnd == std::string_view::npos ? all.size() : lineEnd + 1;
    }
    // First how many lines each part holds, so that each knows where its rows
    // go, and the encoding, which the rows' facts depend on. A part begins
    // after a line end, and no UTF-8 sequence holds one: the parts are checked
    // alone.
    std::vector<size_t> starts(parts, 0), counts(parts, 0);
    std::vector<char> utf8(parts, 1);
    RunInParts(parts, [&](unsigned part) {
        const std::string_view bytes = all.substr(from[part], from[part + 1] - from[part]);
        bool ascii = true;
        // In pieces, so that progress is told as it goes.
        for (size_t at = 0; at < bytes.size(); at += kProgressPiece) {
            const std::string_view piece = bytes.substr(at, kProgressPiece);
            counts[part] += CountLineEnds(piece, ascii);
            if (progress) progress->Add(piece.size());
        }
        counts[part] += !bytes.empty() && bytes.back() != '\n';
        utf8[part] = ascii || IsValidUtf8(bytes);
    });
    m_encoding = std::all_of(utf8.begin(), utf8.end(), [](char valid) { return valid != 0; }) ? Encoding::Utf8
                                                                                              : Encoding::CodePage;
    for (unsigned part = 1; part < parts; ++part) starts[part] = starts[part - 1] + counts[part - 1];
    m_rows.resize(starts.back() + counts.back());
    MakeRowsInParts(parts, starts, [&](unsigned part, size_t out) {
        const size_t first = out;
        MakePresent(m_rows.data() + out, counts[part] * sizeof(Row));  // each part its own, at the same time
        size_t told = from[part];
        for (size_t pos = from[part]; pos < from[part + 1];) {
            if (progress && pos - told >= kProgressPiece) progress->Add(pos - std::exchange(told, pos));
            size_t end = all.find('\n', pos);
            const size_t next = end == std::string_view::npos || end >= from[part + 1] ? from[part + 1] : end + 1;
            if (end == std::string_view::npos || end > from[part + 1]) end = from[part + 1];
            size_t length = end - pos;
            if (length && all[pos + length - 1] == '\r') --length;
            const std::string_view line = all.substr(pos, length);
            if (!IsBlankLine(line)) {
                if (length > std::numeric_limits<uint32_t>::max())
                    throw RegisterError("A line of the register is too long");
                Row& row = m_rows[out++];
                row = Row{};
                row.offset = pos;
                row.length = static_cast<uint32_t>(length);
            }
            pos = next;
        }
        if (progress) progress->Add(from[part + 1] - told);
        return out - first;
    });
    // Where each line lies is enough for the list to show its rows; the rest
    // is taken while the window is made.
    StartTakingFacts(parts);
}

RegistrationItem RegisterModel::Item(size_t row) const {
    Settle();
    return ParseRegistrationLine(LineOf(m_rows[row]));
}

std::string RegisterModel::Field(size_t row, int field) const {
    Settle();
    const Row& r = m_rows[row];
    if (field == 0 && (r.flags & kSimpleId)) return std::string(LineOf(r).substr(1, r.idLength));
    return Item(row).Field(field);
}

RegistrationItem RegisterModel::ItemStart(size_t row, size_t maxBytes) const {
    Settle();
    RegistrationItem item = ParseRegistrationLine(LineOf(m_rows[row]), maxBytes);
    if (m_encoding != Encoding::Utf8) return item;
    // A character cut in two is left out whole.
    for (int i = 0; i < RegistrationItem::kFieldCount; ++i) {
        std::string& start = item.Field(i);
        if (start.size() < maxBytes) continue;
        size_t lead = start.size();
        while (lead > 0 && (static_cast<unsigned char>(start[lead - 1]) & 0xC0) == 0x80) --lead;
        if (lead == 0) continue;
        const auto first = static_cast<unsigned char>(start[lead - 1]);
        const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        if (start.size() - (lead - 1) < length) start.resize(lead - 1);
    }
    return item;
}

RegisterModel::Row RegisterModel::StoreEdited(const RegistrationItem& item) {
    for (int i = 0; i < RegistrationItem::kFieldCount; ++i)
        if (item.Field(i).find_first_of("\r\n") != std::string::npos)
            throw RegisterError("A field of the record holds a line break; nothing was stored");
    const uint64_t offset = m_edited.size();
    AppendRegistrationLine(m_edited, item);
    const std::string_view line(m_edited.data() + offset, m_edited.size() - offset);
    return MakeRow(line, offset, kEdited);
}

void RegisterModel::Append(const RegistrationItem& item) {
    Settle();
    m_rows.push_back(StoreEdited(item));
}

void RegisterModel::AppendLines(std::string_view text) {
    Settle();
    const RegisterText lines = RegisterText::FromBytes(text);
    for (size_t i = 0; i < lines.LineCount(); ++i) {
        const std::string_view line = lines.Line(i);
        if (IsBlankLine(line)) continue;
        const uint64_t offset = m_edited.size();
        m_edited.append(line);
        m_rows.push_back(MakeRow(line, offset, kEdited));
    }
}

void RegisterModel::Update(size_t row, const RegistrationItem& item) {
    Settle();
    m_rows.at(row) = StoreEdited(item);
}

void RegisterModel::Erase(std::vector<size_t> rows) {
    Settle();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    size_t out = 0, next = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (next < rows.size() && rows[next] == i) {
            ++next;
            continue;
        }
        m_rows[out++] = m_rows[i];
    }
    m_rows.resize(out);
}

std::string RegisterModel::WrittenLine(size_t row) const {
    Settle();
    const Row& r = m_rows[row];
    if (r.flags & kCanonical) return std::string(LineOf(r));
    std::string line;
    AppendRegistrationLine(line, ParseRegistrationLine(LineOf(r)));
    return line;
}

size_t RegisterModel::EraseLines(const std::vector<std::string>& lines) {
    Settle();
    std::unordered_map<std::string_view, size_t> wanted;
    for (const std::string& line : lines) ++wanted[line];
    std::vector<size_t> rows;
    for (size_t i = 0; i < m_rows.size() && rows.size() < lines.size(); ++i) {
        const Row& r = m_rows[i];
        std::string rewritten;
        std::string_view line = LineOf(r);
        if (!(r.flags & kCanonical)) line = rewritten = WrittenLine(i);
        const auto it = wanted.find(line);
        if (it == wanted.end() || it->second == 0) continue;
        --it->second;
        rows.push_back(i);
    }
    Erase(rows);
    return rows.size();
}

std::optional<size_t> RegisterModel::Find(std::string_view text, bool whole) const {
    Settle();
    const std::string wanted = FoldToUpper(text, m_encoding);
    const size_t headLength = std::min(wanted.size(), kHeadSize);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        std::string_view id;
        std::string parsed;
        if (row.flags & kSimpleId) {
            if (whole ? row.idLength != wanted.size() : row.idLength < wanted.size()) continue;
            if (std::memcmp(row.head, wanted.data(), headLength) != 0) continue;
            id = LineOf(row).substr(1, row.idLength);
        } else {
            parsed = Item(i).RegID;
            id = parsed;
            if (whole ? id.size() != wanted.size() : id.size() < wanted.size()) continue;
        }
        if (FoldToUpper(id.substr(0, wanted.size()), m_encoding) == wanted) return i;
    }
    return std::nullopt;
}

void RegisterModel::Save(const std::string& path) const {
    AtomicFileWriter writer(path);
    const bool ok =
        writer.Open() && Write([&](std::string_view piece) { return writer.Write(piece); }) && writer.Commit();
    if (!ok) throw RegisterError("Cannot create file " + path);
}

std::string RegisterModel::ToText() const {
    std::string text;
    Write([&](std::string_view piece) {
        text.append(piece);
        return true;
    });
    return text;
}

}  // namespace corv
