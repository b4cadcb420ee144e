// The handover report: every value escaped, nothing loaded from outside; the
// verdict first, in words and colour; the facts, the settings and the
// history newest first, in the chosen language; the newest record's hash.
// The document is read back with libxml2's HTML parser, as a browser would
// see its structure.
#include "update/report.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <filesystem>
#include <memory>

#include "common/paths.h"
#include "common/product.h"
#include "common/sha256.h"
#include "context/app_context.h"
#include "i18n/language.h"
#include "update/journal_chain.h"

namespace trellan {
namespace {

TEST(HtmlEscape, MarkupCharactersBecomeReferences)
{
    // An ampersand is escaped even where the text already looks like a reference: "&amp;" becomes
    // "&amp;amp;", so the reader sees what was typed. The ampersands that the escaping itself adds
    // are not escaped again, and text outside ASCII passes unchanged.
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

// The string table in English, or after a shipped language file.
AppContext table(const char* language = nullptr)
{
    AppContext ctx;
    Set_Default_Lang(ctx);
    if (language) {
        // The name goes through path_from_utf8 because some language names hold UTF-8 bytes beyond
        // ASCII, which a path made from a plain string may read in another encoding on some
        // platforms.
        const auto file = std::filesystem::path(TRELLAN_LANGUAGES_DIR) /
                          path_from_utf8(std::string(language) + ".lng");
        // A failed load is recorded against the test but does not stop it, as the helper still has
        // to return a table.
        EXPECT_TRUE(Load_Lang_File(ctx, file).status.ok()) << language;
    }
    return ctx;
}

JournalRecord record(const std::string& time, const std::string& verification)
{
    // Gateway, mac and previous_sha256 stay empty. The chain hash depends on the record before, so
    // journal_of fills it in.
    JournalRecord r;
    r.time = time;
    r.host = "laptop-7";
    r.device = "192.168.0.5";
    r.options = "FW FR PW PR";
    r.mode = "S";
    r.address = "10.0.0.7";
    r.mask = "255.255.255.0";
    r.image_sha256 = std::string(64, 'f');
    r.outcome = "ended";
    r.exit_code = "0";
    r.verification = verification;
    r.seconds = "4";
    return r;
}

// Two updates as the journal holds them, the newer answered.
JournalContents journal_of(std::vector<JournalRecord> records)
{
    // Starts with the mark and header alone. The text of a single record repeats both, so their
    // length is cut off before the record is appended.
    std::string text = journal_text({});
    for (JournalRecord& r : records) {
        // The text is parsed again for each record, so the hash covers the bytes of the line
        // before exactly as the reader sees them. The first record finds no line and keeps an
        // empty hash.
        const JournalContents so_far = parse_journal(text);
        r.previous_sha256 = so_far.lines.empty() ? "" : sha256_hex(so_far.lines.back().bytes);
        text += journal_text({r}).substr(journal_text({}).size());
    }
    return parse_journal(text);
}

// Records are given oldest first, as a journal grows, so the last one is the newest and decides
// the verdict.
ReportContents contents(std::vector<JournalRecord> records)
{
    return {"Plant A",
            {"Settings: mode S, address 10.0.0.7/24, no gateway"},
            "0x1A2B",
            std::string(64, 'e'),
            journal_of(std::move(records))};
}

// A parsed document and XPath over it.
class Html {
public:
    // The encoding is passed explicitly, so the parser does not have to detect it. NONET forbids
    // network access, and the other two flags keep parser messages out of the test output. The
    // parser repairs broken markup where it can, so a document that parses is not proof of valid
    // HTML.
    explicit Html(const std::string& text)
        : doc_(htmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "utf-8",
                              HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING),
               xmlFreeDoc)
    {
    }
    // The text of every node the expression selects.
    std::vector<std::string> all(const char* xpath) const
    {
        std::vector<std::string> out;
        std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> ctx(
            xmlXPathNewContext(doc_.get()), xmlXPathFreeContext);
        // Declared after the context so that it is destroyed before it. The document belongs to
        // the class and outlives both, which matters because the nodes found point into it.
        std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> found(
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath), ctx.get()),
            xmlXPathFreeObject);
        // A null result means that the expression could not be evaluated, and a null node set that
        // it selected no nodes. Both give an empty list, so a mistyped expression shows up as
        // missing text.
        if (!found || !found->nodesetval)
            return out;
        for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
            // libxml2 returns an allocated copy that the caller must release with xmlFree. For an
            // attribute node it is the attribute's value, which is why expressions such as @class
            // work here.
            xmlChar* text = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
            out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            xmlFree(text);
        }
        return out;
    }
    // Expects exactly one match. With none it returns an empty string, so the caller's comparison
    // fails too but nothing reads past the end of the list.
    std::string one(const char* xpath) const
    {
        const auto found = all(xpath);
        EXPECT_EQ(found.size(), 1u) << xpath;
        return found.empty() ? std::string() : found[0];
    }
    bool parsed() const { return doc_ != nullptr; }

private:
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc_;
};

TEST(ReportHtml, HostileValuesStayTextAndNothingLoadsFromOutside)
{
    // Holds tags, both kinds of quote and a bare ampersand. It goes into the host and mac of the
    // older record, the verification of the newer one, the configuration and a setting, so free
    // text is tried in the facts as well as in the history.
    const std::string evil = "<script>alert('x')</script><img src=\"http://x/\">&";
    JournalRecord older = record("2026-12-14T08:00:00+01:00", "answered");
    older.host = evil;
    older.mac = evil;
    ReportContents c = contents({older, record("2026-12-15T09:00:00+01:00", evil)});
    c.configuration = evil;
    c.settings = {"IP " + evil};
    const std::string html = report_html(table(), c);

    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    // These are searched in the raw text, where the hostile value appears as src=&quot; and
    // &lt;script. A match therefore means markup that a browser would act on.
    for (const char* outside : {"<script", "<img", "<link", "src=\"", "href=\"", "url(", "@import"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    EXPECT_NE(html.find(html_escape(evil)), std::string::npos);
    const Html doc(html);
    // Reading the cell back must give the original text, which shows that the value was escaped
    // once: a second escaping would leave references visible in it.
    EXPECT_EQ(doc.one("//table[@class='facts']//tr[1]/td"), evil);
}

// The languages' headings and words, the verdict first, the facts, the
// history newest first with the hashes last, the newest record's hash.
TEST(ReportHtml, StructureInTheChosenLanguage)
{
    // The older record comes first here, so the newest-first order checked below must come from
    // the report.
    const ReportContents c = contents({record("2026-12-14T08:00:00+01:00", "no answer"),
                                       record("2026-12-15T09:41:07+01:00", "answered")});
    const std::string newest = check_chain(c.journal).newest_sha256;
    // A null file stands for the built-in table, and the shipped English file must give the same
    // words. The French name is split into two literals because a hex escape takes in every hex
    // digit that follows, and the "a" after \xA7 would become part of it.
    const struct {
        const char* file;
        const char* lang;
        const char* verdict;
        const char* mode_heading;
        const char* answered;
    } languages[] = {
        {nullptr, "en", "Commissioned", "Mode", "answered"},
        {"English", "en", "Commissioned", "Mode", "answered"},
        {"Deutsch", "de", "In Betrieb genommen", "Modus", "geantwortet"},
        {"Fran\xC3\xA7"
         "ais",
         "fr", "Mis en service", "Mode", "a répondu"},
        {"Espa\xC3\xB1"
         "ol",
         "es", "Puesto en servicio", "Modo", "respondió"},
        {"Italiano", "it", "Messo in servizio", "Modo", "ha risposto"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.lang);
        const AppContext ctx = table(language.file);
        const Html doc(report_html(ctx, c));
        // Stops here on failure, since every later query needs a document.
        ASSERT_TRUE(doc.parsed());
        EXPECT_EQ(doc.one("/html/@lang"), language.lang);

        // The verdict comes first, in words and colour.
        EXPECT_EQ(doc.one("/html/body/*[1]/@class"), "verdict commissioned");
        EXPECT_EQ(doc.one("/html/body/*[1]/h1"), language.verdict);
        EXPECT_EQ(doc.one("/html/body/*[1]/p"), str(ctx, Str::VerifyAnswered, {"10.0.0.7", "4"}));

        // Then the facts, the settings and the history, in this order.
        EXPECT_EQ(
            doc.all("/html/body/h2"),
            (std::vector<std::string>{str(ctx, Str::ReportTitle), str(ctx, Str::ReportSettings),
                                      str(ctx, Str::ReportImage), str(ctx, Str::ReportUpdates)}));
        EXPECT_EQ(doc.all("//table[@class='facts']//th"),
                  (std::vector<std::string>{
                      str(ctx, Str::ReportConfiguration), str(ctx, Str::ReportDevice),
                      str(ctx, Str::ReportTime), str(ctx, Str::ReportVersion),
                      str(ctx, Str::ReportComputer), str(ctx, Str::ReportChain),
                      str(ctx, Str::ReportNewestRecord)}));
        // Device, time and computer come from the newest record. The time keeps its local clock
        // reading: the T becomes a space and the offset is marked UTC+01:00, with no conversion.
        // The chain sentence counts both records.
        EXPECT_EQ(doc.all("//table[@class='facts']//td"),
                  (std::vector<std::string>{"Plant A", "192.168.0.5",
                                            "2026-12-15 09:41:07 UTC+01:00", TRELLAN_VERSION,
                                            "laptop-7", str(ctx, Str::ChainHolds, {"2"}), newest}));
        // The hash shown in the facts is repeated in the head, where a program can find it
        // whatever the language.
        EXPECT_EQ(doc.one("//meta[@name='newest-record-sha256']/@content"), newest);

        // The history: headings from the table, the hashes last; newest
        // first; the journal's words in the language.
        const std::vector<std::string> headings = doc.all("//table[@class='history']//th");
        // Must hold before the fixed positions below are read, the highest being 14.
        ASSERT_EQ(headings.size(), journal_columns.size());
        // The vector counts from 0 and XPath from 1, so headings[14] stands over td[15]. The
        // columns are not in the journal's order: mode is the sixth here and the fifth in a
        // journal line.
        EXPECT_EQ(headings[5], language.mode_heading);
        EXPECT_EQ(headings[13], str(ctx, Str::HistoryImage));
        EXPECT_EQ(headings[14], str(ctx, Str::HistoryPrevious));
        EXPECT_EQ(doc.all("//table[@class='history']/tbody/tr/td[1]"),
                  (std::vector<std::string>{"2026-12-15 09:41:07 UTC+01:00",
                                            "2026-12-14 08:00:00 UTC+01:00"}));
        // The newer record was answered and the older was not, so this order also shows that each
        // word stays with its own row.
        EXPECT_EQ(doc.all("//table[@class='history']/tbody/tr/td[12]"),
                  (std::vector<std::string>{language.answered, str(ctx, Str::CheckNoAnswer)}));
        // Row 2 is the older record, where the chain starts. It has an image hash but no previous
        // one, and its empty cell must still be there.
        EXPECT_EQ(doc.all("//table[@class='history']/tbody/tr[2]/td[@class='hash']"),
                  (std::vector<std::string>{std::string(64, 'f'), ""}));
        // The top row is the last record of the journal, because the report reverses the order.
        EXPECT_EQ(doc.one("//table[@class='history']/tbody/tr[1]/td[15]"),
                  c.journal.records[1].previous_sha256);
    }
    // The German table really is another language.
    EXPECT_NE(str(table("Deutsch"), Str::HistoryOutcome), str(table(), Str::HistoryOutcome));
}

TEST(ReportHtml, PrintsOnA4PortraitAndWrapsTheHashes)
{
    // A hash is 64 characters without a space, so it wraps only where a break is allowed inside a
    // word. The fixed layout keeps cell contents from widening a column. The style rules are
    // compared as text, so a change in their spacing fails this test.
    const std::string html =
        report_html(table(), contents({record("2026-12-15T09:41:07+01:00", "answered")}));
    EXPECT_NE(html.find("@page { size: A4 portrait;"), std::string::npos);
    EXPECT_NE(html.find("table-layout: fixed"), std::string::npos);
    EXPECT_NE(html.find(".mono, .hash { font-family: monospace; word-break: break-all; }"),
              std::string::npos);
}

// The verdict of the newest record: commissioned, not verified (each reason
// said), or failed.
TEST(HandoverOutcome, VerdictAndReasonFromTheNewestRecord)
{
    const auto with = [](const char* outcome, const char* exit_code, const char* verification) {
        JournalRecord r = record("2026-12-15T09:41:07+01:00", verification);
        r.outcome = outcome;
        r.exit_code = exit_code;
        return r;
    };
    using V = HandoverVerdict;
    // The verification decides only after an outcome of "ended" with exit code 0, and only
    // "answered" gives commissioned. A non-zero code fails and is quoted in the reason, and
    // "signal 9" is reduced to "9". An updater still running is not verified rather than failed,
    // as its result is open. The last row has code 0 and an answer, yet an outcome that is not
    // recognised must never count as commissioned.
    const struct {
        JournalRecord record;
        V verdict;
        Sentence reason;
    } cases[] = {
        {with("ended", "0", "answered"), V::commissioned, {Str::VerifyAnswered, {"10.0.0.7", "4"}}},
        {with("ended", "0", "no answer"), V::not_verified, {Str::VerifySilent, {"10.0.0.7", "4"}}},
        {with("ended", "0", "stopped"), V::not_verified, {Str::VerifyStopped, {"10.0.0.7", "4"}}},
        {with("ended", "0", "this computer"),
         V::not_verified,
         {Str::VerdictOwnAddress, {"10.0.0.7"}}},
        {with("ended", "0", "no address"), V::not_verified, {Str::VerdictNotChecked, {}}},
        {with("ended", "3", "not run"), V::failed, {Str::UpdaterFailed, {"3"}}},
        {with("ended by signal", "signal 9", "not run"), V::failed, {Str::UpdaterKilled, {"9"}}},
        {with("not started", "", "not run"), V::failed, {Str::VerdictNotStarted, {}}},
        {with("refused: previous still running", "", "not run"), V::failed, {Str::UpdaterBusy, {}}},
        {with("still running", "", "not run"),
         V::not_verified,
         {Str::UpdaterStillRunning, {"150"}}},
        {with("edited by hand", "0", "answered"), V::not_verified, {Str::VerdictUnknown, {}}},
    };
    for (const auto& c : cases) {
        const HandoverOutcome o = handover_outcome(&c.record);
        EXPECT_EQ(o.verdict, c.verdict) << c.record.outcome << " " << c.record.verification;
        EXPECT_EQ(o.reason, c.reason) << c.record.outcome << " " << c.record.verification;
    }
    // A null pointer means that there is no record. That is not verified rather than failed,
    // because nothing is known to have gone wrong.
    EXPECT_EQ(handover_outcome(nullptr).verdict, V::not_verified);
    EXPECT_EQ(handover_outcome(nullptr).reason, (Sentence{Str::VerdictNoRecord, {}}));

    // Checks that the verdict reaches the page as a CSS class and as a heading.
    const Html failed(report_html(table(), contents({with("not started", "", "not run")})));
    EXPECT_EQ(failed.one("/html/body/*[1]/@class"), "verdict failed");
    EXPECT_EQ(failed.one("/html/body/*[1]/h1"), "Failed");
    // An empty journal still gives a page that opens with a verdict. The class is written with a
    // hyphen, not-verified, unlike the enumerator.
    const Html empty(report_html(table(), contents({})));
    EXPECT_EQ(empty.one("/html/body/*[1]/@class"), "verdict not-verified");
    EXPECT_EQ(empty.one("/html/body/*[1]/h1"), "Not verified");
}

} // namespace
} // namespace trellan
