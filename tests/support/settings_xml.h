// The settings file Trellan.xml as a test sets it up before the program
// starts. Written out here by hand, not by the program's own writer, so that
// a test does not take the format from the code it checks.
//
//   test::SettingsXml{.project = "Plant A", .language = "Deutsch"}.write_in(dir.path());
//
// A value left unset has no element, as in a file edited by hand, and the
// program takes its default for it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace trellan::test {

struct SettingsXml {
    std::optional<std::string> project = {}; // lastproj/projectname
    std::optional<std::string> address = {}; // lastipadd/ipaddress
    std::optional<std::string> language = {}; // lastlang/language
    std::optional<bool> internet = {}; // lastinternet/enable_internet
    std::optional<bool> update = {}; // lastinternet/enable_update

    // The document, in the order the program writes it.
    std::string text() const
    {
        std::string out = "<Conf_Settings>";
        if (project)
            out += group("lastproj", element("projectname", *project));
        if (address)
            out += group("lastipadd", element("ipaddress", *address));
        if (language)
            out += group("lastlang", element("language", *language));
        if (internet || update) {
            std::string flags;
            if (internet)
                flags += element("enable_internet", *internet ? "1" : "0");
            if (update)
                flags += element("enable_update", *update ? "1" : "0");
            out += group("lastinternet", flags);
        }
        return out + "</Conf_Settings>";
    }

    // Writes the document as Trellan.xml in the program folder `folder`.
    void write_in(const std::filesystem::path& folder) const
    {
        write_file(folder / "Trellan.xml", text());
    }

private:
    static std::string group(std::string_view name, const std::string& inner)
    {
        // Appended piece by piece: "<" + std::string(...) trips a false
        // -Wrestrict of GCC 12 in the Windows build.
        std::string out = "<";
        out.append(name).append(">").append(inner).append("</").append(name).append(">");
        return out;
    }
    // An empty value is an empty element, as the program writes it.
    static std::string element(std::string_view name, std::string_view value)
    {
        if (value.empty())
            return std::string("<").append(name).append("/>");
        std::string escaped;
        for (const char c : value) {
            switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
            }
        }
        return group(name, escaped);
    }
};

} // namespace trellan::test
