/*
 * Starts and finds programs on Windows. StartProgram hands the program to the shell when the child
 * needs no variables of its own, and otherwise finds it with SearchPathW and calls CreateProcessW
 * with a merged environment block; RunAndWait always creates the process directly and waits for
 * it. Command lines are built by Quoted and Parameters, so that each argument reads back whole.
 * FindProgram and IsExecutableFile accept a file only when GetBinaryTypeW recognises it.
 */
#include "spawn.h"

#include <windows.h>
#include <shellapi.h>
#include <stdlib.h>

#include <vector>

#include "win_text.h"

namespace corv {
namespace {

using win::Wide;

// One argument as the program's start-up code (CommandLineToArgvW's rules)
// reads it back: quoted when it holds blanks or quotes, backslashes before a
// quote doubled. No text can step out of its argument.
std::wstring Quoted(const std::wstring& argument) {
    // An empty argument is still quoted, to "", so that it stays an argument.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        // Backslashes are held back because their meaning depends on whether a quote follows them.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Example: a\"b becomes "a\\\"b": the held backslash is doubled and one more escapes the
        // quote.
        if (c == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

// Arguments are joined by single spaces; no arguments give an empty line.
std::wstring Parameters(const std::vector<std::string>& args) {
    std::wstring line;
    for (const auto& arg : args) {
        if (!line.empty()) line.push_back(L' ');
        line += Quoted(Wide(arg));
    }
    return line;
}

// This process's environment with the extra entries put over it, as the
// sorted block CreateProcessW takes.
std::wstring EnvironmentBlock(const std::vector<std::string>& extraEnv) {
    std::vector<std::wstring> entries;
    for (const auto& extra : extraEnv) entries.push_back(Wide(extra));
    wchar_t* own = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = own; entry && *entry; entry += wcslen(entry) + 1) {
        const std::wstring text = entry;
        // The search starts at 1 because hidden entries such as "=C:=C:\dir" begin with '='.
        const std::wstring name = text.substr(0, text.find(L'=', 1) + 1);
        bool overridden = false;
        // Compared without regard to case, as Windows treats variable names.
        for (const auto& extra : extraEnv)
            overridden =
                overridden || ::CompareStringOrdinal(Wide(extra).c_str(), static_cast<int>(name.size()), name.c_str(),
                                                     static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
        // The block holds the extra entries first, then the remaining ones in the order the system
        // gave them.
        if (!overridden) entries.push_back(text);
    }
    if (own) ::FreeEnvironmentStringsW(own);
    std::wstring block;
    for (const auto& entry : entries) {
        block += entry;
        block.push_back(L'\0');
    }
    // This final null ends the block, so the last entry is followed by two.
    block.push_back(L'\0');
    return block;
}

}  // namespace

bool StartProgram(const std::string& path, const std::vector<std::string>& args, const StartOptions& options) {
    if (path.empty()) return false;
    std::vector<std::string> extraEnv = options.extraEnv;
    if (options.minimized) extraEnv.push_back(std::string(kStartMinimizedVariable) + "=1");
    const std::wstring parameters = Parameters(args);
    if (extraEnv.empty()) {
        // The shell starts it, as it would from the desktop; a bare name is
        // found where the shell finds programs.
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        // The call completes its work before returning and shows no error dialog of its own.
        info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"open";
        const std::wstring file = Wide(path);
        info.lpFile = file.c_str();
        // No arguments pass null rather than an empty string.
        info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
        info.nShow = SW_SHOWNORMAL;
        return ::ShellExecuteExW(&info) != FALSE;
    }
    // Variables for the child only (our own programs read the one that asks
    // them to come up minimised): the process is made directly.
    std::wstring application = Wide(path);
    // Only a name with neither separator is searched; ".exe" is added when the name has no
    // extension.
    if (path.find_first_of("\\/") == std::string::npos) {
        std::wstring found(32768, L'\0');
        const DWORD n = ::SearchPathW(nullptr, application.c_str(), L".exe", static_cast<DWORD>(found.size()),
                                      found.data(), nullptr);
        // SearchPathW returns the size it needs when the buffer is too small, so n at or above the
        // size is treated as not found.
        if (n == 0 || n >= found.size()) return false;
        application.assign(found.c_str(), n);
    }
    // The application is repeated, quoted, as the first word, since the child reads its argv[0]
    // from the command line.
    std::wstring commandLine = Quoted(application);
    if (!parameters.empty()) commandLine += L" " + parameters;
    std::wstring environment = EnvironmentBlock(extraEnv);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(options.minimized ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to the command line, hence a writable buffer. No handles are
    // inherited and no console is attached; both handles are closed at once because nothing waits
    // for the child.
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS, environment.data(), nullptr, &startup,
                          &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

// Here the child inherits this process's handles and environment, and the path is not searched
// for.
int RunAndWait(const std::string& path, const std::vector<std::string>& args) {
    const std::wstring application = Wide(path);
    std::wstring commandLine = Quoted(application);
    if (!args.empty()) commandLine += L" " + Parameters(args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &process))
        return -1;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    const bool known = ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Codes above INT_MAX, such as exception codes, come out negative.
    return known ? static_cast<int>(code) : -1;
}

void OpenWithDesktop(const std::string& target) {
    ::ShellExecuteW(nullptr, L"open", Wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool TakeEnvironmentFlag(const char* name) {
    const std::wstring wideName = Wide(name);
    const wchar_t* value = _wgetenv(wideName.c_str());
    const bool set = value && std::wstring(value) == L"1";
    _wputenv_s(wideName.c_str(), L"");  // removes it, from the system's copy too
    return set;
}

bool IsExecutableFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    DWORD kind = 0;
    return ::GetBinaryTypeW(Wide(path).c_str(), &kind) != FALSE;
}

std::optional<std::string> FindProgram(const std::string& name) {
    if (name.empty()) return std::nullopt;
    // ':' counts as a folder too, so "C:prog" is taken as a path and not searched for.
    if (name.find_first_of("\\/:") != std::string::npos)
        return IsExecutableFile(name) ? std::optional(name) : std::nullopt;
    std::wstring found(32768, L'\0');
    // A null search path makes SearchPathW use the system's own search order, not only the folders
    // of PATH.
    const DWORD n =
        ::SearchPathW(nullptr, Wide(name).c_str(), L".exe", static_cast<DWORD>(found.size()), found.data(), nullptr);
    if (n == 0 || n >= found.size()) return std::nullopt;
    found.resize(n);
    // The found path goes back to UTF-8 and must also pass the executable test.
    const std::string program = win::Utf8(found);
    return IsExecutableFile(program) ? std::optional(program) : std::nullopt;
}

// The folder beside the executable is not used: the system's viewer is named and found by the
// shell.
std::string HelpViewerProgram(const std::string&) { return "hh.exe"; }

// The shell's result is not checked.
void StartHelpViewer(const std::string& viewer, const std::string& parameter) {
    ::ShellExecuteW(nullptr, L"open", Wide(viewer).c_str(), Wide(parameter).c_str(), nullptr, SW_SHOWNORMAL);
}

}  // namespace corv
