#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/path_text.h"

namespace corv::test {

// A fresh folder per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("corv-") + (info ? info->name() : "test") + "-";
        for (char& c : name)
            if (c == '/') c = '_';
        // A new folder of a random name; create_directory says whether it was new.
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto path = std::filesystem::temp_directory_path() / (name + std::to_string(random() % 1000000000u));
            if (std::filesystem::create_directory(path)) {
                m_path = path.string();
                break;
            }
        }
    }
    ~TempDir() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    // name may hold "/" between folders; the path has the system's own separator.
    std::string operator/(std::string name) const {
        for (char& c : name)
            if (c == '/') c = kPathSeparator;
        return m_path + kPathSeparator + name;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Paths are UTF-8, on Windows too.
inline std::filesystem::path PathOf(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(PathOf(path), std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace corv::test
