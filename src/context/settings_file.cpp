// Reading and writing Trellan.xml.
#include "context/settings_file.h"

#include <optional>

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/text_to_int.h"
#include "common/xml_doc.h"

namespace trellan {
namespace {

constexpr const char* root_name = "Conf_Settings";

void set_all_defaults(AppContext& ctx)
{
    ctx.Proj_Name.clear();
    ctx.Proj_Dir.clear();
    ctx.Last_IP = default_last_ip;
    ctx.Lang_Name = default_lang_name;
    ctx.En_Internet = false;
    ctx.En_Update = false;
    ctx.Verify_Seconds = default_verify_seconds;
}

const char* flag_text(bool on)
{
    return on ? "1" : "0";
}

} // namespace

std::string settings_path(const AppContext& ctx)
{
    return join_path(ctx.Dir_App, std::string(settings_file_name));
}

void Load_Setting(AppContext& ctx)
{
    const auto doc = XmlDocument::load_file(path_from_utf8(settings_path(ctx)));
    if (!doc) {
        set_all_defaults(ctx);
        return;
    }
    // Whatever the root is called, it is the document's first node; a document
    // that starts with anything else has no usable root at all.
    const XmlElement root = doc->first_element();
    if (!root) {
        set_all_defaults(ctx);
        return;
    }

    const auto value = [&root](std::string_view outer, std::string_view inner) {
        return root.child(outer).child(inner).text();
    };
    ctx.Proj_Name = value("lastproj", "projectname").value_or("");
    ctx.Last_IP = value("lastipadd", "ipaddress").value_or(std::string(default_last_ip));
    ctx.Lang_Name = value("lastlang", "language").value_or(std::string(default_lang_name));
    // Only the exact text "1" switches a flag on; the file is ours, so
    // anything else was edited by hand and counts as off.
    ctx.En_Internet = value("lastinternet", "enable_internet") == "1";
    ctx.En_Update = value("lastinternet", "enable_update") == "1";
    const int seconds = Text_To_Int(value("verification", "seconds").value_or(""), 0);
    ctx.Verify_Seconds = seconds >= 1 && static_cast<std::uint32_t>(seconds) <= max_verify_seconds
                             ? static_cast<std::uint32_t>(seconds)
                             : default_verify_seconds;
}

std::string settings_document(const AppContext& ctx)
{
    XmlNodeOut root{root_name,
                    "",
                    {
                        {"lastproj", "", {{"projectname", ctx.Proj_Name, {}}}},
                        {"lastipadd", "", {{"ipaddress", ctx.Last_IP, {}}}},
                        {"lastlang", "", {{"language", ctx.Lang_Name, {}}}},
                        {"lastinternet",
                         "",
                         {{"enable_internet", flag_text(ctx.En_Internet), {}},
                          {"enable_update", flag_text(ctx.En_Update), {}}}},
                    }};
    // Only a changed bound is written, so that the file stays as it always
    // was for everyone who never changes it.
    if (ctx.Verify_Seconds != default_verify_seconds)
        root.children.push_back(
            {"verification", "", {{"seconds", std::to_string(ctx.Verify_Seconds), {}}}});
    return to_xml_bytes(root);
}

Status Save_Setting(const AppContext& ctx)
{
    return save_file_atomic(path_from_utf8(settings_path(ctx)), settings_document(ctx));
}

} // namespace trellan
