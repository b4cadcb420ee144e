// A read-only view of an XML document and a writer for the program's small
// settings documents, over libxml2. Parsing is strict (a document that is not
// well-formed is an error with the parser's message), never touches the
// network or other files, and never expands entities beyond XML's own five.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace trellan {

// An element of a parsed document, or nothing. Valid only while its document lives.
class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(const void* node) : node_(node) {}

    bool valid() const { return node_ != nullptr; }
    explicit operator bool() const { return valid(); }

    std::string name() const;
    // The first child element named exactly `name`, or an invalid element.
    XmlElement child(std::string_view name) const;
    // The element's text: empty for an element without content; the text of its
    // only child when that is one text or CDATA node, unchanged; nothing for
    // any other content.
    std::optional<std::string> text() const;

private:
    const void* node_ = nullptr;
};

// The program's XML files (the settings, ParGen.xml) hold a few hundred
// bytes. One far larger was not written by this program, and parsing it would
// only cost memory: it is refused like a document that is not well-formed.
inline constexpr std::size_t max_xml_file_size = 1024 * 1024;

class XmlDocument {
public:
    // Parses a document held in memory. `source` names it in error messages.
    static Result<XmlDocument> parse(std::string_view bytes, std::string_view source = {});
    // Reads and parses a file. A file larger than `max_size` bytes is an
    // error that says so, as is anything that is not a regular file.
    static Result<XmlDocument> load_file(const std::filesystem::path& path,
                                         std::size_t max_size = max_xml_file_size);

    // The first node of the document as the program sees it. When that node
    // is an element, it is returned; when the document starts with anything
    // else (an XML declaration, a comment, a processing instruction, a
    // DOCTYPE), the result is invalid.
    XmlElement first_element() const;

private:
    struct Free {
        void operator()(void* doc) const;
    };
    explicit XmlDocument(void* doc) : doc_(doc) {}
    std::unique_ptr<void, Free> doc_;
};

// An element to write: its text, or its children (text is ignored then).
struct XmlNodeOut {
    std::string name;
    std::string text;
    std::vector<XmlNodeOut> children;
};

// Serialises `root` as UTF-8 with no XML declaration and no indentation,
// followed at document level by a comment when `comment_after` is given.
std::string to_xml_bytes(const XmlNodeOut& root,
                         std::optional<std::string_view> comment_after = std::nullopt);

} // namespace trellan
