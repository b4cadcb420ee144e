// Reading and writing ParGen.xml.
#include "comm/pargen_file.h"

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/text_to_int.h"
#include "common/xml_doc.h"

namespace trellan {

Result<std::optional<ParGenTexts>> read_pargen_file(const std::string& path)
{
    // Only a regular file counts: a folder of that name is "no file", as the
    // file-exists test of the dialog and the image builder always treated it.
    if (!trellan::is_regular_file(path_from_utf8(path)))
        return std::optional<ParGenTexts>();

    auto doc = XmlDocument::load_file(path_from_utf8(path));
    if (!doc)
        return Error{doc.message()};

    ParGenTexts texts;
    const XmlElement settings = doc->first_element();
    if (settings) {
        for (std::size_t i = 0; i < pargen_key_count; ++i)
            texts.texts[i] = settings.child(pargen_names[i]).text();
    }
    return std::optional<ParGenTexts>(std::move(texts));
}

ParGenValues pargen_defaults()
{
    ParGenValues v;
    v.mode_index = 0;
    for (std::size_t i = 0; i < pargen_octet_count; ++i)
        v.octets[i] = pargen_default_octets[i];
    v.gateway_enabled = false;
    return v;
}

ParGenValues pargen_values_from(const ParGenTexts& texts)
{
    ParGenValues v = pargen_defaults();
    if (const auto& mode = texts[ParGenKey::wMBus_Mode])
        v.mode_index = Text_To_Int(*mode, 0);
    for (std::size_t i = 0; i < pargen_octet_count; ++i)
        if (const auto& t = texts[pargen_octet_key(i)])
            v.octets[i] = *t;
    const auto& en_gat = texts[ParGenKey::Ethernet_EN_GAT];
    v.gateway_enabled = en_gat && *en_gat == "1";
    return v;
}

std::string pargen_document(const ParGenValues& values)
{
    XmlNodeOut root{std::string(pargen_root_name), {}, {}};
    root.children.reserve(pargen_key_count);

    const bool mode_selected = values.mode_index == 0 || values.mode_index == 1;
    root.children.push_back({std::string(pargen_names[0]),
                             mode_selected ? std::to_string(values.mode_index) : "-1",
                             {}});
    for (std::size_t i = 0; i < pargen_octet_count; ++i) {
        const auto key = static_cast<std::size_t>(pargen_octet_key(i));
        root.children.push_back({std::string(pargen_names[key]), values.octets[i], {}});
    }
    root.children.push_back(
        {std::string(pargen_names[pargen_key_count - 1]), values.gateway_enabled ? "1" : "0", {}});

    return to_xml_bytes(root, pargen_comment);
}

Status write_pargen_file(const std::string& path, const ParGenValues& values)
{
    // The configuration's folder is written into only when it is a real one.
    return save_file_atomic(path_from_utf8(path), pargen_document(values), {}, 1);
}

std::string unreadable_pargen_name(const std::string& path)
{
    return utf8_from_path(free_name_beside(path_from_utf8(path), unreadable_suffix));
}

Result<std::string> keep_unreadable_pargen(const std::string& path)
{
    // Kept only where it will be replaced: never through a configuration
    // folder that is a link, which the save refuses.
    const std::filesystem::path file = path_from_utf8(path);
    if (is_link(file.parent_path()))
        return Error{"Cannot keep \"" + path + "\": \"" + utf8_from_path(file.parent_path()) +
                     "\" is a link, not a folder of the configuration"};
    auto kept = keep_beside(file, unreadable_suffix);
    if (!kept)
        return Error{kept.message()};
    return utf8_from_path(*kept);
}

std::string mode_text(int mode_index)
{
    if (mode_index == 0)
        return "S";
    if (mode_index == 1)
        return "T";
    return std::to_string(mode_index);
}

} // namespace trellan
