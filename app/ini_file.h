#pragma once

#include <string>

namespace corv {

// A private-profile settings file: "[Section]" headings and "Key=Value" lines.
// Section and key names match without regard to letter case; at most 2047
// characters of a value are used. Writing one key rewrites only that key's line
// (or adds the section and the line) and leaves every other line as it was.
class IniFile {
public:
    explicit IniFile(std::string path) : m_path(std::move(path)) {}

    const std::string& Path() const { return m_path; }

    // A missing file or key gives fallback.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;

    // Throws SettingsError("Unable to write to <path>") when the file cannot be written.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

    static constexpr size_t kMaxValue = 2047;

private:
    std::string m_path;
};

}  // namespace corv
