/*
 * Parses small XML strings and checks which of them expose a root element, how an element's text
 * reads, and what bytes the writer produces. Most tests go through parsed(), which reports a parse
 * failure as a test failure; the malformed inputs call XmlDocument::parse directly, because there
 * the failure is the expected result. The writer tests feed their bytes back through parsed(), so
 * writer and reader are held to the same rules.
 */
#include <gtest/gtest.h>

#include "common/xml_doc.h"

namespace trellan {
namespace {

// For input that must be well-formed: the expectation records a failure with the parser's message
// but does not return, so value() is taken either way.
XmlDocument parsed(std::string_view bytes)
{
    auto doc = XmlDocument::parse(bytes, "test.xml");
    EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.message());
    return std::move(doc).value();
}

// All these documents are well-formed, so parsed() succeeds; what varies is what stands before the
// root. A declaration, comment, processing instruction or DOCTYPE there leaves first_element()
// empty although an <a/> follows.
TEST(XmlDocument, FirstNodeMustBeTheElement)
{
    EXPECT_TRUE(parsed("<a><b>1</b></a>").first_element());
    EXPECT_TRUE(parsed("\xEF\xBB\xBF<a/>").first_element()) << "a byte-order mark is not a node";
    EXPECT_FALSE(parsed("<?xml version=\"1.0\"?><a/>").first_element());
    EXPECT_FALSE(parsed("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a/>")
                     .first_element());
    EXPECT_FALSE(parsed("<!-- c --><a/>").first_element());
    EXPECT_FALSE(parsed("<?pi x?><a/>").first_element());
    EXPECT_FALSE(parsed("<!DOCTYPE a><a/>").first_element());
}

TEST(XmlDocument, TextRules)
{
    auto doc = parsed("<r><e/><f></f><t>  a b  </t><c><![CDATA[ <x> ]]></c>"
                      "<n><i/></n><m>a<!--c-->b</m><amp>a&amp;b</amp><E>upper</E></r>");
    auto r = doc.first_element();
    // Both spellings of an empty element read as an empty string, which is distinct from the
    // nullopt given for text that cannot be read.
    EXPECT_EQ(r.child("e").text(), "");
    EXPECT_EQ(r.child("f").text(), "");
    EXPECT_EQ(r.child("t").text(), "  a b  ") << "text is never trimmed";
    EXPECT_EQ(r.child("c").text(), " <x> ");
    EXPECT_EQ(r.child("n").text(), std::nullopt) << "a child element makes the text unreadable";
    EXPECT_EQ(r.child("m").text(), std::nullopt) << "several nodes make the text unreadable";
    EXPECT_EQ(r.child("amp").text(), "a&b");
    EXPECT_FALSE(r.child("missing"));
    EXPECT_EQ(r.child("E").text(), "upper");
    // The element "e" exists here but has no children, so the lookup one level down comes back
    // empty.
    EXPECT_FALSE(r.child("e").child("x"));
}

TEST(XmlDocument, FirstChildOfANameWins)
{
    auto doc = parsed("<r>\n  <a>1</a>\n  <a>2</a>\n</r>");
    EXPECT_EQ(doc.first_element().child("a").text(), "1");
}

TEST(XmlDocument, NotWellFormedGivesTheParsersMessage)
{
    for (const char* bad : {"", "<a>", "<a></b>", "<a/><b/>", "text", "<a>&undefined;</a>"}) {
        auto doc = XmlDocument::parse(bad, "bad.xml");
        ASSERT_FALSE(doc.ok()) << bad;
        // rfind with position 0 matches only at the start. That prefix is nine characters long, so
        // a size above nine means something follows the file name.
        EXPECT_EQ(doc.message().rfind("bad.xml: ", 0), 0u) << doc.message();
        EXPECT_GT(doc.message().size(), 9u);
    }
}

TEST(XmlDocument, EntitiesAreNeverExpandedOrFetched)
{
    // An external entity naming a local file must not pull the file in.
    auto doc =
        parsed("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><r><v>&x;</v></r>");
    EXPECT_FALSE(doc.first_element()) << "the DOCTYPE is the first node";
    auto inner = parsed("<r><v>plain</v></r>");
    EXPECT_EQ(inner.first_element().child("v").text(), "plain");
}

TEST(XmlWriter, NoDeclarationNoIndentation)
{
    XmlNodeOut root{"Root", "", {{"outer", "", {{"inner", " a<&>b ", {}}}}, {"empty", "", {}}}};
    const std::string bytes = to_xml_bytes(root);
    // A node with neither text nor children takes the short form <empty/>, and one newline ends
    // the output.
    EXPECT_EQ(bytes, "<Root><outer><inner> a&lt;&amp;&gt;b </inner></outer><empty/></Root>\n");
    auto doc = parsed(bytes);
    EXPECT_EQ(doc.first_element().child("outer").child("inner").text(), " a<&>b ");
}

TEST(XmlWriter, CommentAfterTheRoot)
{
    const std::string bytes = to_xml_bytes({"P", "", {{"x", "1", {}}}}, "SW_VERSION = 1.002");
    EXPECT_EQ(bytes, "<P><x>1</x></P>\n<!--SW_VERSION = 1.002-->\n");
    // Because the comment follows the root, the root is still the first node and the output can be
    // read back.
    EXPECT_TRUE(parsed(bytes).first_element());
}

TEST(XmlWriter, Utf8TextRoundTrips)
{
    const std::string text = "Anlage \xC3\x84 \xE2\x82\xAC";
    auto doc = parsed(to_xml_bytes({"r", "", {{"v", text, {}}}}));
    EXPECT_EQ(doc.first_element().child("v").text(), text);
}

} // namespace
} // namespace trellan
