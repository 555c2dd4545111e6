#include "file_map.h"

#include "file_io.h"

namespace corv {

// Windows refuses to replace a file while a view of it is mapped, so another
// writer's replace (ours among them) would fail for as long as the register is
// shown. The register is read into memory instead.
std::unique_ptr<FileMapping> FileMapping::Map(const InputFile&, uint64_t) { return nullptr; }

FileMapping::~FileMapping() = default;

bool FileMapping::Lost() const { return false; }

}  // namespace corv
