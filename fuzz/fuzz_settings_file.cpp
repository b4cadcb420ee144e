// The settings file reader on arbitrary documents: each of the five values is
// its default or was read from the document, and what Save_Setting would
// write for them reads back to the same five values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/xml_doc.h"
#include "context/settings_file.h"
#include "fuzz_support.h"

namespace {

struct Five {
    std::string proj_name, last_ip, lang_name;
    bool en_internet, en_update;
    bool operator==(const Five&) const = default;
};

Five five_of(const trellan::AppContext& ctx)
{
    return {ctx.Proj_Name, ctx.Last_IP, ctx.Lang_Name, ctx.En_Internet, ctx.En_Update};
}

trellan::AppContext load(std::string_view bytes)
{
    trellan::AppContext ctx;
    ctx.Dir_App = trellan::fuzz::scratch_dir().string();
    // Values left from elsewhere must never survive a load.
    ctx.Proj_Name = "stale";
    ctx.Proj_Dir = "stale";
    ctx.Last_IP = "stale";
    ctx.Lang_Name = "stale";
    ctx.En_Internet = ctx.En_Update = true;
    trellan::fuzz::put_file(trellan::settings_path(ctx), bytes);
    trellan::Load_Setting(ctx);
    return ctx;
}

// The text of outer/inner when the document has it, nothing otherwise.
std::optional<std::string> in_document(const trellan::XmlElement& root, const char* outer,
                                       const char* inner)
{
    return root.child(outer).child(inner).text();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const trellan::AppContext ctx = load(bytes);
    const Five got = five_of(ctx);

    const auto doc = trellan::XmlDocument::parse(bytes);
    const trellan::XmlElement root = doc ? doc->first_element() : trellan::XmlElement();
    const auto proj = in_document(root, "lastproj", "projectname");
    const auto ip = in_document(root, "lastipadd", "ipaddress");
    const auto lang = in_document(root, "lastlang", "language");
    FUZZ_CHECK(got.proj_name == proj.value_or(""));
    FUZZ_CHECK(got.last_ip == ip.value_or(std::string(trellan::default_last_ip)));
    FUZZ_CHECK(got.lang_name == lang.value_or(std::string(trellan::default_lang_name)));
    FUZZ_CHECK(got.en_internet == (in_document(root, "lastinternet", "enable_internet") == "1"));
    FUZZ_CHECK(got.en_update == (in_document(root, "lastinternet", "enable_update") == "1"));
    // Nothing read from a file opens a configuration.
    FUZZ_CHECK(ctx.Proj_Dir.empty() || ctx.Proj_Dir == "stale");
    if (!root)
        FUZZ_CHECK(ctx.Proj_Dir.empty());

    const trellan::AppContext reread = load(trellan::settings_document(ctx));
    FUZZ_CHECK(five_of(reread) == got);
    return 0;
}
