// libxml2 behind the small read and write interface the program needs.
#include "common/xml_doc.h"

#include <climits>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/text.h"

namespace trellan {
namespace {

// Reads and writes XML through libxml2 trees. Parsing yields a tree that XmlDocument owns and
// frees, while XmlElement merely borrows node pointers, held as untyped pointers so that the
// header needs no libxml2 types. Writing goes the other way: nested XmlNodeOut values become a
// temporary tree, which is serialised into a string through a callback and then freed. Both
// directions run the one-time library setup first.
const xmlNode* as_node(const void* p)
{
    return static_cast<const xmlNode*>(p);
}

const char* as_chars(const xmlChar* s)
{
    return reinterpret_cast<const char*>(s);
}

// Refuses every external entity and DTD, whatever the parser options say.
xmlParserInputPtr refuse_external(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

void init_libxml_once()
{
    // A local static is initialised once even if several threads arrive together. The entity
    // loader set here is process-wide, so it governs every later use of libxml2 in the process.
    static const bool done = [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuse_external);
        return true;
    }();
    (void)done;
}

std::string parser_message(xmlParserCtxtPtr ctxt, std::string_view source)
{
    const xmlError* err = xmlCtxtGetLastError(ctxt);
    std::string msg;
    if (!source.empty())
        msg = std::string(source) + ": ";
    if (err && err->message) {
        std::string text = err->message;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        msg += text;
        // A line of 0 means that the error has no position, so none is printed.
        if (err->line > 0)
            msg += " (line " + std::to_string(err->line) + ")";
    } else {
        msg += "the document is not well-formed XML";
    }
    return msg;
}

} // namespace

std::string XmlElement::name() const
{
    return node_ ? as_chars(as_node(node_)->name) : std::string();
}

XmlElement XmlElement::child(std::string_view name) const
{
    if (!node_)
        return {};
    // Looks at direct children only, in document order; of several with the same name the first
    // wins, and text and comments between them are passed over.
    for (const xmlNode* c = as_node(node_)->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && name == as_chars(c->name))
            return XmlElement(c);
    }
    return {};
}

std::optional<std::string> XmlElement::text() const
{
    if (!node_)
        return std::nullopt;
    const xmlNode* first = as_node(node_)->children;
    if (!first)
        return std::string();
    // Text followed by a comment or an element makes at least two nodes, and returning just the
    // first would silently drop content.
    if (first->next)
        return std::nullopt;
    if (first->type != XML_TEXT_NODE && first->type != XML_CDATA_SECTION_NODE)
        return std::nullopt;
    return std::string(first->content ? as_chars(first->content) : "");
}

void XmlDocument::Free::operator()(void* doc) const
{
    xmlFreeDoc(static_cast<xmlDocPtr>(doc));
}

Result<XmlDocument> XmlDocument::parse(std::string_view bytes, std::string_view source)
{
    init_libxml_once();
    // libxml2 takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        return Error{std::string(source) + ": the file is too large"};

    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return Error{"Out of memory while reading XML"};
    // No entity substitution, no DTD loading, no network; errors are returned,
    // not printed.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                      nullptr, options);
    // Both the tree and the flag must be good. A tree that comes with a cleared flag has no
    // XmlDocument to own it yet, so it is freed here.
    if (!doc || !ctxt->wellFormed) {
        // The error belongs to the parser context, so its text is copied before the context is
        // freed.
        std::string msg = parser_message(ctxt, source);
        if (doc)
            xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        return Error{std::move(msg)};
    }
    xmlFreeParserCtxt(ctxt);
    // From here the returned object owns the tree; the context is not needed to keep it alive.
    return XmlDocument(doc);
}

Result<XmlDocument> XmlDocument::load_file(const std::filesystem::path& path, std::size_t max_size)
{
    auto bytes = read_file(path, max_size);
    if (!bytes)
        return Error{bytes.message()};
    return parse(*bytes, utf8_from_path(path));
}

XmlElement XmlDocument::first_element() const
{
    // A declaration leaves 1 or 0 here, or -2 when it has no standalone attribute, so comparing
    // with -1 covers all three.
    const auto* doc = static_cast<const xmlDoc*>(doc_.get());
    // libxml2 does not keep the XML declaration as a node; `standalone` tells
    // whether there was one (-1: none). A DOM lists it as the first node.
    if (!doc || doc->standalone != -1)
        return {};
    const xmlNode* first = doc->children;
    if (!first || first->type != XML_ELEMENT_NODE)
        return {};
    return XmlElement(first);
}

namespace {

bool is_xml_char(char32_t c)
{
    // The gaps are the other control characters below 0x20, the surrogates D800 to DFFF, and FFFE
    // and FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// A byte that is not UTF-8, or a character XML cannot hold (most control
// characters), would make the whole saved document unreadable; such a
// character is written as U+FFFD instead.
std::string xml_text(const std::string& text)
{
    std::u32string chars = to_u32(text);
    for (char32_t& c : chars)
        if (!is_xml_char(c))
            c = 0xFFFD;
    return to_utf8(chars);
}

// Adds the node and everything below it to parent, which then owns them. Recursion is as deep as
// the tree is nested.
void build(xmlDocPtr doc, xmlNodePtr parent, const XmlNodeOut& node)
{
    const auto* name = reinterpret_cast<const xmlChar*>(node.name.c_str());
    if (node.children.empty()) {
        xmlNodePtr el = xmlNewDocNode(doc, nullptr, name, nullptr);
        // The text becomes a node of its own because libxml2 reads the content argument of
        // xmlNewDocNode as markup with entity references; this way a literal ampersand is kept and
        // escaped on saving.
        if (!node.text.empty()) {
            const std::string text = xml_text(node.text);
            xmlAddChild(el, xmlNewDocTextLen(doc, reinterpret_cast<const xmlChar*>(text.data()),
                                             static_cast<int>(text.size())));
        }
        xmlAddChild(parent, el);
        return;
    }
    xmlNodePtr el = xmlNewDocNode(doc, nullptr, name, nullptr);
    xmlAddChild(parent, el);
    for (const auto& child : node.children)
        build(doc, el, child);
}

int append_to_string(void* context, const char* buffer, int len)
{
    // The context is the output string. Returning the full length tells libxml2 that all bytes
    // were taken.
    static_cast<std::string*>(context)->append(buffer, static_cast<std::size_t>(len));
    return len;
}

} // namespace

std::string to_xml_bytes(const XmlNodeOut& root, std::optional<std::string_view> comment_after)
{
    init_libxml_once();
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    // Build the root under a scratch parent, then move it to the document.
    xmlNodePtr holder = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>("x"), nullptr);
    build(doc, holder, root);
    // build added exactly one child to the holder, so this is the root. It must be unlinked before
    // the holder is freed, since freeing a node frees its children too.
    xmlNodePtr root_el = holder->children;
    xmlUnlinkNode(root_el);
    xmlFreeNode(holder);
    xmlDocSetRootElement(doc, root_el);
    if (comment_after) {
        const std::string text(*comment_after);
        xmlNodePtr comment = xmlNewDocComment(doc, reinterpret_cast<const xmlChar*>(text.c_str()));
        // The comment becomes a sibling at document level only because the root already hangs in
        // the document.
        xmlAddNextSibling(root_el, comment);
    }

    std::string out;
    xmlSaveCtxtPtr save = xmlSaveToIO(append_to_string, nullptr, &out, "UTF-8", XML_SAVE_NO_DECL);
    xmlSaveDoc(save, doc);
    // Closing flushes what libxml2 still buffers, so the string is complete only after this, and
    // the tree must live until then.
    xmlSaveClose(save);
    xmlFreeDoc(doc);
    return out;
}

} // namespace trellan
