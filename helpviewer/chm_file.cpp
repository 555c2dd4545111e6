/*
 * Reads compiled help files through chmlib and parses the pieces the help viewer needs. Open finds
 * a .hhc object and parses its object and param tags into the contents list, taking the first
 * entry as the start page. Without usable contents, it falls back to the alphabetically first
 * top-level HTML page. The free functions split a "mk:@MSITStore:" parameter, decode page links
 * and strip tags for searching; they share no state with ChmFile.
 */
#include "chm_file.h"

#include <chm_lib.h>

#include <algorithm>

#include "platform/ascii_case.h"

namespace corv {

namespace {

// Keeps .htm and .html objects at the archive root only: find('/', 1) rejects "/sub/a.htm" and
// keeps "/a.htm". It continues so the whole archive is walked.
int CollectHtmlPages(chmFile*, chmUnitInfo* info, void* context) {
    const std::string path = info->path;
    const std::string lower = AsciiLower(path);
    if (lower.size() > 4 && (lower.ends_with(".htm") || lower.ends_with(".html")) &&
        path.find('/', 1) == std::string::npos)
        static_cast<std::vector<std::string>*>(context)->push_back(path);
    return CHM_ENUMERATOR_CONTINUE;
}

// Stops the enumeration at the first .hhc, so only the one chmlib lists first is used.
int FindContentsFile(chmFile*, chmUnitInfo* info, void* context) {
    const std::string path = info->path;
    if (AsciiLower(path).ends_with(".hhc")) {
        *static_cast<std::string*>(context) = path;
        return CHM_ENUMERATOR_SUCCESS;
    }
    return CHM_ENUMERATOR_CONTINUE;
}

// The value of attribute name in a tag's text, quoted or not.
std::string Attribute(std::string_view tag, std::string_view name) {
    // Positions found in the lowered copy index into tag itself, so returned values keep their
    // case.
    const std::string lower = AsciiLower(tag);
    size_t at = 0;
    // The name matches anywhere, even inside another word; a match not followed by '=' moves on to
    // the next occurrence.
    while ((at = lower.find(name, at)) != std::string::npos) {
        size_t pos = at + name.size();
        while (pos < tag.size() && tag[pos] == ' ') ++pos;
        if (pos < tag.size() && tag[pos] == '=') {
            ++pos;
            while (pos < tag.size() && tag[pos] == ' ') ++pos;
            if (pos < tag.size() && (tag[pos] == '"' || tag[pos] == '\'')) {
                const size_t end = tag.find(tag[pos], pos + 1);
                // With no closing quote, npos becomes the length and the rest of the tag is taken.
                return std::string(tag.substr(pos + 1, end == std::string_view::npos ? end : end - pos - 1));
            }
            size_t end = pos;
            while (end < tag.size() && tag[end] != ' ' && tag[end] != '>') ++end;
            return std::string(tag.substr(pos, end - pos));
        }
        at = pos;
    }
    return {};
}

// Returns -1 for a non-hex character, which makes ResolvePageLink keep such a '%' as it is.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::unique_ptr<ChmFile> ChmFile::Open(const std::string& path) {
    chmFile* handle = chm_open(path.c_str());
    if (!handle) return nullptr;
    std::unique_ptr<ChmFile> file(new ChmFile(handle));
    std::string hhc;
    chm_enumerate(handle, CHM_ENUMERATE_NORMAL, FindContentsFile, &hhc);
    if (!hhc.empty())
        if (const auto text = file->Read(hhc)) file->m_contents = ParseContents(*text);
    if (!file->m_contents.empty()) {
        file->m_start = file->m_contents.front().page;
    } else {
        std::vector<std::string> pages;
        chm_enumerate(handle, CHM_ENUMERATE_NORMAL, CollectHtmlPages, &pages);
        // Sorting by bytes makes the fallback start page deterministic.
        std::sort(pages.begin(), pages.end());
        if (!pages.empty()) file->m_start = pages.front();
    }
    return file;
}

// Only Open constructs, and the destructor closes the handle.
ChmFile::ChmFile(chmFile* handle) : m_handle(handle) {}

ChmFile::~ChmFile() { chm_close(m_handle); }

std::optional<std::string> ChmFile::Read(std::string_view objectPath) const {
    chmUnitInfo info{};
    const std::string path(objectPath);
    if (chm_resolve_object(m_handle, path.c_str(), &info) != CHM_RESOLVE_SUCCESS) return std::nullopt;
    std::string bytes(static_cast<size_t>(info.length), '\0');
    const LONGINT64 got = chm_retrieve_object(m_handle, &info, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                              static_cast<LONGINT64>(info.length));
    // A short or failed read gives nothing rather than a partial object.
    if (got < 0 || static_cast<LONGUINT64>(got) != info.length) return std::nullopt;
    return bytes;
}

std::vector<ChmFile::Entry> ParseContents(std::string_view hhc) {
    std::vector<ChmFile::Entry> entries;
    const std::string lower = AsciiLower(hhc);
    size_t at = 0;
    while ((at = lower.find("<object", at)) != std::string::npos) {
        const size_t end = lower.find("</object", at);
        // Each object runs up to its "</object"; when that is missing, the rest of the text is
        // taken.
        const std::string_view object = hhc.substr(at, end == std::string::npos ? std::string::npos : end - at);
        ChmFile::Entry entry;
        const std::string lowerObject = AsciiLower(object);
        for (size_t p = 0; (p = lowerObject.find("<param", p)) != std::string::npos; ++p) {
            const size_t close = object.find('>', p);
            const std::string_view tag = object.substr(p, close == std::string_view::npos ? close : close - p);
            // The parameter name is compared in lower case, so "Name" and "NAME" both match. A
            // Local value "x.htm" becomes "/x.htm".
            const std::string name = AsciiLower(Attribute(tag, "name"));
            if (name == "name") entry.name = Attribute(tag, "value");
            if (name == "local") entry.page = "/" + Attribute(tag, "value");
        }
        // Entries without a page, such as folder headings or an empty Local, are dropped.
        if (!entry.page.empty() && entry.page != "/") entries.push_back(std::move(entry));
        if (end == std::string::npos) break;
        at = end;
    }
    return entries;
}

HelpRequest ParseHelpParameter(std::string_view parameter) {
    static constexpr std::string_view kPrefix = "mk:@MSITStore:";
    HelpRequest request;
    // The prefix comparison is case-sensitive; anything else is taken as a bare file path.
    if (parameter.substr(0, kPrefix.size()) != kPrefix) {
        request.file = std::string(parameter);
        return request;
    }
    parameter.remove_prefix(kPrefix.size());
    // rfind splits at the last "::/": "mk:@MSITStore:help.chm::/intro.htm" gives file "help.chm"
    // and page "intro.htm", with no leading slash.
    const size_t split = parameter.rfind("::/");
    if (split == std::string_view::npos) {
        request.file = std::string(parameter);
        return request;
    }
    request.file = std::string(parameter.substr(0, split));
    request.page = std::string(parameter.substr(split + 3));
    return request;
}

std::optional<PageLink> ResolvePageLink(std::string_view href) {
    if (href.find("://") != std::string_view::npos || href.substr(0, 7) == "mailto:") return std::nullopt;
    PageLink link;
    const size_t hash = href.find('#');
    if (hash != std::string_view::npos) {
        // The anchor is split off before decoding, so a "%23" in the path becomes part of the page
        // name.
        link.anchor = std::string(href.substr(hash + 1));
        href = href.substr(0, hash);
    }
    std::string page;
    for (size_t i = 0; i < href.size(); ++i) {
        // A '%' needs two hex digits after it: "a%20b.htm" decodes to "a b.htm".
        if (href[i] == '%' && i + 2 < href.size() && HexValue(href[i + 1]) >= 0 && HexValue(href[i + 2]) >= 0) {
            page.push_back(static_cast<char>(HexValue(href[i + 1]) * 16 + HexValue(href[i + 2])));
            i += 2;
        } else {
            page.push_back(href[i]);
        }
    }
    while (page.substr(0, 2) == "./") page.erase(0, 2);
    // "page.htm" becomes "/page.htm", and an anchor-only link keeps an empty page.
    if (!page.empty() && page.front() != '/') page.insert(page.begin(), '/');
    link.page = page;
    return link;
}

std::string PageText(std::string_view html) {
    std::string text;
    bool inTag = false;
    for (char c : html) {
        if (c == '<')
            inTag = true;
        else if (c == '>') {
            inTag = false;
            // Each tag leaves one space so the words on either side stay apart.
            text.push_back(' ');
        } else if (!inTag)
            text.push_back(c);
    }
    return text;
}

}  // namespace corv
