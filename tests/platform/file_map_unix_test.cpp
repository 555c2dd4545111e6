// A mapped file against another program cutting it short: the process goes
// on, the mapping reads as zeros and says its bytes are lost.
#include "platform/file_map.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/file_io.h"
#include "register/register_text.h"
#include "temp_dir.h"

using corv::FileMapping;
using corv::InputFile;
using corv::test::TempDir;
using corv::test::WriteBytes;

namespace {

const size_t kPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));

std::string Pattern(size_t size, char first) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(first + i % 23);
    return bytes;
}

std::unique_ptr<FileMapping> MapFile(const std::string& path, InputFile& file) {
    if (!file.Open(path)) return nullptr;
    return FileMapping::Map(file, file.Size());
}

// Reads through a volatile pointer, as the rows do: the compiler may not skip it.
char ByteAt(const FileMapping& mapping, size_t offset) {
    return static_cast<const volatile char*>(mapping.Data())[offset];
}

}  // namespace

TEST(FileMappingTest, ACutOffPartReadsAsZerosAndOnlyThatMappingIsLost) {
    TempDir dir;
    const std::string cut = dir / "cut.csv", other = dir / "other.csv";
    const std::string bytes = Pattern(3 * kPage + 100, 'a'), otherBytes = Pattern(2 * kPage, 'A');
    WriteBytes(cut, bytes);
    WriteBytes(other, otherBytes);
    InputFile cutFile, otherFile;
    const auto mapped = MapFile(cut, cutFile);
    const auto untouched = MapFile(other, otherFile);
    ASSERT_TRUE(mapped && untouched);
    ASSERT_EQ(std::string(mapped->Data(), mapped->Size()), bytes);
    EXPECT_FALSE(mapped->Lost());

    std::filesystem::resize_file(cut, 10);            // as a writer that rewrites the file in place begins
    EXPECT_EQ(ByteAt(*mapped, 2 * kPage + 7), '\0');  // a page past the new end: without the guard, a bus error
    EXPECT_TRUE(mapped->Lost());
    EXPECT_EQ(ByteAt(*mapped, 0), '\0');  // all of it, not only what was cut off
    EXPECT_EQ(std::string(untouched->Data(), untouched->Size()), otherBytes);
    EXPECT_FALSE(untouched->Lost());
}

TEST(FileMappingTest, AFaultOutsideItsMappingsStillEndsTheProcess) {
    TempDir dir;
    const std::string guarded = dir / "guarded", bare = dir / "bare";
    WriteBytes(guarded, Pattern(kPage, 'a'));
    WriteBytes(bare, Pattern(2 * kPage, 'b'));
    EXPECT_DEATH(
        {
            InputFile file;
            const auto mapping = MapFile(guarded, file);  // the guard is in place
            ASSERT_TRUE(mapping);
            const int fd = ::open(bare.c_str(), O_RDONLY);
            const auto* data =
                static_cast<const volatile char*>(::mmap(nullptr, 2 * kPage, PROT_READ, MAP_PRIVATE, fd, 0));
            std::filesystem::resize_file(bare, 0);
            (void)data[kPage];
            std::exit(0);  // reached only if the fault was swallowed
        },
        "");
}

TEST(FileMappingTest, AnEmptyFileIsNotMapped) {
    TempDir dir;
    WriteBytes(dir / "empty", "");
    InputFile file;
    EXPECT_EQ(MapFile(dir / "empty", file), nullptr);
}

// With every mapping taken the register is read into memory instead: the same
// lines, and nothing that can be lost.
TEST(FileMappingTest, WhenNoMappingCanBeHadTheFileIsRead) {
    TempDir dir;
    const std::string path = dir / "reg.csv";
    WriteBytes(path, Pattern(2 * kPage, 'a') + "\r\nlast line\r\n");
    std::vector<std::unique_ptr<InputFile>> files;
    std::vector<std::unique_ptr<FileMapping>> held;
    for (;;) {
        files.push_back(std::make_unique<InputFile>());
        auto mapping = MapFile(path, *files.back());
        if (!mapping) break;
        held.push_back(std::move(mapping));
        ASSERT_LT(held.size(), 1000u);
    }
    ASSERT_FALSE(held.empty());
    const corv::RegisterText text = corv::RegisterText::Load(path);
    ASSERT_EQ(text.LineCount(), 2u);
    EXPECT_EQ(text.Line(1), "last line");
    std::filesystem::resize_file(path, 0);
    EXPECT_EQ(text.Line(1), "last line");  // its own copy
    EXPECT_FALSE(text.Bytes()->Lost());
}
