// Reading and writing register lines with any bytes at all. What must hold:
// a register written after it was read reads back and writes out the same
// (stable after one round); a line already in written form comes out byte for
// byte; and the line that a delete looks for is the line that is written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "register/register_model.h"
#include "register/register_text.h"
#include "register/registration_item.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corv;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RegisterText in = RegisterText::FromBytes(bytes);
    RegisterModel first;
    first.Fill(in);
    const std::string once = first.ToText();

    RegisterModel second;
    second.Fill(RegisterText::FromBytes(once));
    Check(second.ToText() == once);

    const RegisterText out = RegisterText::FromBytes(once);
    Check(out.LineCount() == first.Size());
    size_t row = 0;
    for (size_t i = 0; i < in.LineCount(); ++i) {
        const std::string_view line = in.Line(i);
        if (IsBlankLine(line)) continue;
        std::string written;
        AppendRegistrationLine(written, ParseRegistrationLine(line));
        if (written == line) Check(out.Line(row) == line);
        Check(first.WrittenLine(row) == out.Line(row));
        ++row;
    }
    Check(row == first.Size());

    // Find with a prefix of the input itself: any bytes, any encoding.
    if (const auto found = first.Find(bytes.substr(0, 6), false)) Check(*found < first.Size());
    return 0;
}
