// The update dialog's summary; see update_summary.h.
#include "update/update_summary.h"

#include "comm/pargen_file.h"
#include "common/atomic_file.h"
#include "common/ipv4.h"
#include "common/paths.h"
#include "context/app_context.h"
#include "image/bin_image.h"
#include "update/updater_command.h"

namespace trellan {

// The lines follow a fixed order, and only unreadable settings end the list early. A missing file
// adds its line and the checks go on.
std::vector<Sentence> update_summary(const AppContext& ctx, const std::string& device,
                                     bool firmware)
{
    std::vector<Sentence> out;
    out.push_back({Str::SummaryConfiguration, {ctx.Proj_Name}});
    out.push_back({Str::SummaryDevice, {device}});

    BinImageBuilder builder;
    // The file is read on its own first, so that a reading error gives its own reason and the
    // build is not tried.
    const auto read = read_pargen_file(ctx.File_ParGen);
    const Status built = read ? builder.Create_Bin(ctx.File_ParGen) : read.status();
    if (!built) {
        out.push_back({Str::SettingsUnreadable, {ctx.File_ParGen, built.message()}});
        return out;
    }

    // The settings as the device will take them: the image's bytes, not the
    // file's texts.
    const ParGenValues values = *read ? pargen_values_from(**read) : pargen_defaults();
    // Only the mode and the gateway switch come from `values`; the addresses are taken from the
    // built image.
    const auto octets = image_octets(builder.image());
    const BinImage& image = builder.image();
    const Ipv4Subnet subnet{image_address(image, ip_offset), image_address(image, mask_offset)};
    const std::string mode = mode_text(values.mode_index);
    if (values.gateway_enabled)
        out.push_back({Str::SummaryGateway,
                       {mode, subnet.text(), image_address(image, gateway_offset).text()}});
    else
        out.push_back({Str::SummaryNoGateway, {mode, subnet.text()}});
    // Compared as text, so `device` has to be in the same dotted form that text() gives.
    if (subnet.address.text() != device)
        out.push_back({Str::SummaryMoves, {subnet.address.text()}});

    // A hand-edited file may hold what the dialog refuses; the image then
    // takes the number's low byte, or the default for what is no number.
    if (*read) {
        // The gateway's octets come last, so stopping at gateway_offset leaves them unjudged when
        // the gateway is off.
        const std::size_t judged = values.gateway_enabled ? pargen_octet_count : gateway_offset;
        for (std::size_t field = 0; field < judged; ++field) {
            // A value of 300 is refused by read_octet and shown beside the image's byte 44, which
            // is 300 - 256. An octet absent from the file gets no line.
            const auto& text = (**read)[pargen_octet_key(field)];
            if (text && !read_octet(*text))
                out.push_back(
                    {Str::ImageValueDiffers,
                     {std::string(pargen_names[static_cast<std::size_t>(pargen_octet_key(field))]),
                      *text, std::to_string(octets[field])}});
        }
    }

    out.push_back({Str::SummaryImage,
                   {std::to_string(bin_image_size), checksum_text(image_checksum(image))}});

    const std::string updater = updater_program_path(ctx.Dir_App);
    if (!trellan::is_regular_file(path_from_utf8(updater)))
        out.push_back({Str::MissingUpdater, {updater}});
    const std::string firmware_file = updater_firmware_path(ctx.Dir_Master);
    if (firmware && !trellan::is_regular_file(path_from_utf8(firmware_file)))
        out.push_back({Str::MissingFirmware, {firmware_file}});
    const std::string bank = updater_image_path(ctx.Proj_Dir);
    const auto current = read_file(path_from_utf8(bank), bin_image_size);
    // A view of the builder's bytes, not a copy, valid while `builder` lives. The explicit length
    // makes zero bytes count in the comparison.
    const std::string_view expected(reinterpret_cast<const char*>(builder.image().data()),
                                    bin_image_size);
    if (!current)
        out.push_back({Str::MissingImage, {bank}});
    else if (*current != expected)
        out.push_back({Str::ImageOutdated, {bank}});
    return out;
}

bool summary_line_needs_attention(const Sentence& line)
{
    switch (line.id) {
    case Str::MissingUpdater:
    case Str::MissingFirmware:
    case Str::MissingImage:
    case Str::ImageOutdated:
    case Str::SettingsUnreadable:
    case Str::FindingOwnAddress:
        return true;
    default:
        return false;
    }
}

} // namespace trellan
