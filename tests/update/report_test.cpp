// The handover report: every value escaped, nothing loaded from outside, the
// journal newest first.
#include "update/report.h"

#include <gtest/gtest.h>

namespace trellan {
namespace {

TEST(HtmlEscape, MarkupCharactersBecomeReferences)
{
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"", ""},
        {"Plant A 水", "Plant A 水"},
        {"<b>&amp;</b>", "&lt;b&gt;&amp;amp;&lt;/b&gt;"},
        {"\"a\" 'b'", "&quot;a&quot; &#39;b&#39;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(html_escape(c.text), c.escaped) << c.text;
}

TEST(ReportHtml, HostileValuesStayTextAndNewestUpdateComesFirst)
{
    const std::string evil = "<script>alert('x')</script><img src=\"http://x/\">&";
    JournalRecord older;
    older.time = "2026-12-14T08:00:00+01:00";
    older.host = evil;
    JournalRecord newer = older;
    newer.time = "2026-12-15T09:00:00+01:00";
    const ReportContents contents{
        evil, {"IP " + evil}, "0x1A2B", std::string(64, 'f'), {older, newer}};
    const std::string html =
        report_html({"Report " + evil, "Settings", "Image", "Updates"}, contents);

    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    for (const char* outside : {"<script", "<img", "<link", "src=\"", "href=\"", "url(", "@import"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    EXPECT_NE(html.find(html_escape(evil)), std::string::npos);
    EXPECT_NE(html.find("0x1A2B"), std::string::npos);
    EXPECT_NE(html.find(std::string(64, 'f')), std::string::npos);
    const auto newer_at = html.find(newer.time);
    const auto older_at = html.find(older.time);
    ASSERT_NE(newer_at, std::string::npos);
    ASSERT_NE(older_at, std::string::npos);
    EXPECT_LT(newer_at, older_at);
}

} // namespace
} // namespace trellan
