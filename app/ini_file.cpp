#include "ini_file.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/file_io.h"
#include "platform/path_text.h"
#include "settings_error.h"

namespace corv {

namespace {

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The section name of a "[name]" line, if it is one.
std::optional<std::string_view> SectionOf(std::string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

bool IsKeyLine(std::string_view line, std::string_view key, std::string_view* value) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos || !SameName(Trim(line.substr(0, eq)), key)) return false;
    if (value) *value = Trim(line.substr(eq + 1));
    return true;
}

// A value in a pair of single or double quotes is read without them, as the
// system's own reader does.
std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::optional<std::string> ReadFile(const std::string& path, bool* failed) {
    *failed = false;
    if (!FileExists(path)) return std::nullopt;
    InputFile file;
    std::string bytes;
    if (!file.Open(path)) {
        *failed = true;
        return std::nullopt;
    }
    bytes.resize(file.Size());
    if (!file.ReadAll(bytes.data(), bytes.size())) {
        *failed = true;
        return std::nullopt;
    }
    return bytes;
}

// Lines with their line ends kept, so that untouched lines are written back as they were.
std::vector<std::string> SplitKeepingEnds(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        const auto nl = text.find('\n', pos);
        const size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

std::string_view WithoutEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
}

}  // namespace

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& fallback) const {
    bool failed = false;
    const auto text = ReadFile(m_path, &failed);
    if (!text) return fallback;
    bool inSection = false;
    for (const std::string& raw : SplitKeepingEnds(*text)) {
        const std::string_view line = WithoutEnd(raw);
        if (const auto name = SectionOf(line)) {
            inSection = SameName(*name, section);
            continue;
        }
        std::string_view value;
        if (inSection && IsKeyLine(line, key, &value))
            return SettingsTextFromFile(Unquoted(value.substr(0, std::min(value.size(), kMaxValue))));
    }
    return fallback;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    bool failed = false;
    const auto text = ReadFile(m_path, &failed);
    if (failed) throw SettingsError("Unable to write to " + m_path);

    std::vector<std::string> lines = text ? SplitKeepingEnds(*text) : std::vector<std::string>{};
    // The file's own line end, from its first line: a lone CR elsewhere (or one
    // we completed before) must not change it, so identical writes stay identical.
    const size_t firstEnd = text ? text->find('\n') : std::string::npos;
    const std::string eol = firstEnd == std::string::npos                     ? kLineEnd
                            : (firstEnd > 0 && (*text)[firstEnd - 1] == '\r') ? "\r\n"
                                                                              : "\n";
    const std::string stored = SettingsTextForFile(value);
    const std::string keyLine = key + "=" + stored + eol;

    std::optional<size_t> sectionLine, lastInSection;
    bool replaced = false;
    for (size_t i = 0; i < lines.size() && !replaced; ++i) {
        const std::string_view line = WithoutEnd(lines[i]);
        if (const auto name = SectionOf(line)) {
            if (sectionLine) break;  // the next section begins
            if (SameName(*name, section)) sectionLine = lastInSection = i;
            continue;
        }
        if (!sectionLine) continue;
        if (IsKeyLine(line, key, nullptr)) {
            // The line keeps its key's own spelling, as the system's own writer
            // does, and its own end, whatever it was.
            const std::string_view name = Trim(line.substr(0, line.find('=')));
            lines[i] = std::string(name) + "=" + stored + lines[i].substr(line.size());
            replaced = true;
        } else if (!Trim(line).empty()) {
            lastInSection = i;
        }
    }
    if (!replaced) {
        if (!lines.empty() && lines.back().back() != '\n') lines.back() += eol;
        if (sectionLine) {
            lines.insert(lines.begin() + static_cast<long>(*lastInSection) + 1, keyLine);
        } else {
            lines.push_back("[" + section + "]" + eol);
            lines.push_back(keyLine);
        }
    }

    // A value the file already holds is not written again (a start without a
    // register would otherwise rewrite the settings every time).
    if (text && replaced && Joined(lines) == *text) return;
    AtomicFileWriter writer(m_path);
    bool ok = writer.Open();
    for (size_t i = 0; ok && i < lines.size(); ++i) ok = writer.Write(lines[i]);
    if (!ok || !writer.Commit()) throw SettingsError("Unable to write to " + m_path);
}

}  // namespace corv
