#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct chmFile;

namespace corv {

// A compiled help file, read with chmlib: its pages and its own contents list.
class ChmFile {
public:
    // Nothing when the file cannot be opened as a compiled help file.
    static std::unique_ptr<ChmFile> Open(const std::string& path);
    ~ChmFile();

    // The bytes of an object such as "/Corvane Manager.htm" (names compared
    // without regard to case, as the help format does); nothing when absent.
    std::optional<std::string> Read(std::string_view objectPath) const;

    struct Entry {
        std::string name;  // as the contents list shows it
        std::string page;  // the object it opens, with its leading "/"
    };
    // The entries of the file's contents (.hhc), in order.
    const std::vector<Entry>& Contents() const { return m_contents; }
    // The page the file opens on: its first contents entry, else its first page.
    const std::string& StartPage() const { return m_start; }

private:
    explicit ChmFile(chmFile* handle);
    chmFile* m_handle;
    std::vector<Entry> m_contents;
    std::string m_start;
};

// The entries of a contents file: each <object type="text/sitemap"> with its
// "Name" and "Local" parameters.
std::vector<ChmFile::Entry> ParseContents(std::string_view hhc);

// What the viewer is given: "mk:@MSITStore:" + file + "::/" + page, or a help
// file's path alone (its start page).
struct HelpRequest {
    std::string file;
    std::string page;  // empty: the start page
};
HelpRequest ParseHelpParameter(std::string_view parameter);

// A link of a page resolved against the help file: "%20" and the like decoded,
// any "#anchor" returned apart. Nothing for a link that leaves the file.
struct PageLink {
    std::string page;    // with its leading "/"
    std::string anchor;  // without the "#"
};
std::optional<PageLink> ResolvePageLink(std::string_view href);

// The text of a page without its tags, for searching.
std::string PageText(std::string_view html);

}  // namespace corv
