// The built-in English texts of the string table, in index order.
#include <algorithm>
#include <array>
#include <string_view>

#include "i18n/language.h"

namespace trellan {
namespace {

// Blanks at either end are part of the text: messages are joined from these
// pieces and the data without any further separators. One text per entry: a
// text too many does not compile, one too few leaves an empty one, which the
// assertion below refuses.
constexpr std::array<std::string_view, lang_count> texts = {
    "Begin", // 0
    "Step 1", // 1
    "Step 2", // 2
    "Step 3", // 3
    "Step 4", // 4
    "Step 5", // 5
    "Step 6", // 6
    "Step 7", // 7
    "Step 8", // 8
    "None Configuration Opened ", // 9
    "Use Step1 to open or create new configuration", // 10
    "Opened Configuration of the Converter : ", // 11
    "Information", // 12
    "Options", // 13
    "Close Configurator", // 14
    "New Configuration", // 15
    "Open Configuration", // 16
    "Update Device", // 17
    "Error! Project not Valid", // 18
    "New Version Available. Click Here for more Details", // 19
    "Set Communication", // 20
    "wM-Bus Access", // 21
    " ", // 22
    " ", // 23
    " ", // 24
    "Create New Configuration", // 25
    "Create New Configuration", // 26
    "Name of the new Configuration", // 27
    "OK", // 28
    "Cancel", // 29
    "Error! Name project is not valid", // 30
    "Error! Name project is not valid because directory already exists", // 31
    "Error! Name Project is not valid", // 32
    "Open Configuration", // 33
    "Open an Existing Configuration", // 34
    "List of Available Configurations", // 35
    "OK", // 36
    "Cancel", // 37
    "Software Options", // 38
    "Software Options", // 39
    "Language", // 40
    "Connection Options", // 41
    "Selected Language : ", // 42
    "Page ", // 43
    " / ", // 44
    "Previous", // 45
    "Next", // 46
    "Enable Internet Connection", // 47
    "Check Software Update at Start of Program", // 48
    "Check Available Update", // 49
    "OK", // 50
    "Cancel", // 51
    "New Version Available. Click Here for more Details", // 52
    "No Update Available", // 53
    "Do you want to change the Language from ", // 54
    " to ", // 55
    "?", // 56
    "Update Firmware from Ethernet (UDP)", // 57
    "Insert the IP Address of ", // 58
    "Check the Connection the device", // 59
    "Ping", // 60
    "Cancel", // 61
    "Next", // 62
    "Update Device Options", // 63
    "Firmware", // 64
    "Read Firmware when finish", // 65
    "Configuration", // 66
    "Read Configuration when finish", // 67
    "Execute update firmware", // 68
    "Device Found!", // 69
    "Device Not Found!", // 70
    "Error!!! Check the Ip Address", // 71
    "Device not found in network", // 72
    "Set Communication", // 73
    "Set Communication Setting", // 74
    "OK", // 75
    "Cancel", // 76
    " wM-Bus ", // 77
    "Mode", // 78
    "Enable Filtering", // 79
    "Received Signal Strength Indication", // 80
    "Link Quality Indication", // 81
    "Length", // 82
    " Ethernet ", // 83
    "IP ADDRESS", // 84
    "SUBNET Mask", // 85
    "GATEWAY", // 86
    "Port", // 87
    "IP Companion", // 88
    "Collapse", // 89
    "Expand", // 90
    "Error Ethernet!! IP Address 1 must be between 0 and 255", // 91
    "Error Ethernet!! IP Address 2 must be between 0 and 255", // 92
    "Error Ethernet!! IP Address 3 must be between 0 and 255", // 93
    "Error Ethernet!! IP Address 4 must be between 0 and 255", // 94
    "Error Ethernet!! SUBNET Mask 1 must be between 0 and 255", // 95
    "Error Ethernet!! SUBNET Mask 2 must be between 0 and 255", // 96
    "Error Ethernet!! SUBNET Mask 3 must be between 0 and 255", // 97
    "Error Ethernet!! SUBNET Mask 4 must be between 0 and 255", // 98
    "Error Ethernet!! GATEWAY IP 1 must be between 0 and 255", // 99
    "Error Ethernet!! GATEWAY IP 2 must be between 0 and 255", // 100
    "Error Ethernet!! GATEWAY IP 3 must be between 0 and 255", // 101
    "Error Ethernet!! GATEWAY IP 4 must be between 0 and 255", // 102
    "Error Ethernet!! Port must be different to 0 or 10000 and between 1 and 65535", // 103
    "Error Ethernet!! IP Companion 1 must be between 0 and 255", // 104
    "Error Ethernet!! IP Companion 2 must be between 0 and 255", // 105
    "Error Ethernet!! IP Companion 3 must be between 0 and 255", // 106
    "Error Ethernet!! IP Companion 4 must be between 0 and 255", // 107
    "Do you want to exit without saving changes?", // 108
    "wM-Bus Access", // 109
    "wM-Bus Access Definition", // 110
    "OK", // 111
    "Cancel", // 112
    "Delete Row", // 113
    "Insert Row", // 114
    "N", // 115
    "Manufacturer ID", // 116
    "Address", // 117
    "Version", // 118
    "Device Type", // 119
    "Key", // 120
    "Key En", // 121
    "Mnemonic", // 122
    "Error row ", // 123
    "!! Manufacturer Id must be between 0x0000 and 0xFFFF", // 124
    "!! Address must be between 0x00000000 and 0xFFFFFFFF", // 125
    "!! Version must be between 0x00 and 0xFF", // 126
    "!! Device Type must be between 0x00 and 0xFF", // 127
    "!! Key (Byte 1) must be between 0x00 and 0xFF", // 128
    "!! Key (Byte 2) must be between 0x00 and 0xFF", // 129
    "!! Key (Byte 3) must be between 0x00 and 0xFF", // 130
    "!! Key (Byte 4) must be between 0x00 and 0xFF", // 131
    "!! Key (Byte 5) must be between 0x00 and 0xFF", // 132
    "!! Key (Byte 6) must be between 0x00 and 0xFF", // 133
    "!! Key (Byte 7) must be between 0x00 and 0xFF", // 134
    "!! Key (Byte 8) must be between 0x00 and 0xFF", // 135
    "!! Key (Byte 9) must be between 0x00 and 0xFF", // 136
    "!! Key (Byte 10) must be between 0x00 and 0xFF", // 137
    "!! Key (Byte 11) must be between 0x00 and 0xFF", // 138
    "!! Key (Byte 12) must be between 0x00 and 0xFF", // 139
    "!! Key (Byte 13) must be between 0x00 and 0xFF", // 140
    "!! Key (Byte 14) must be between 0x00 and 0xFF", // 141
    "!! Key (Byte 15) must be between 0x00 and 0xFF", // 142
    "!! Key (Byte 16) must be between 0x00 and 0xFF", // 143
    "Are you sure to delete the Row number ", // 144
    "Enable", // 145
    "Radio Channel", // 146
    "Network findings", // 147
    "The subnet mask %1 has a gap in its ones; the nearest valid mask is %2 (/%3).", // 148
    "The subnet mask is 0.0.0.0: every address would count as the device's own subnet.", // 149
    "The address %1 is the network address of the subnet %2; a device cannot use it.", // 150
    "The address %1 is the broadcast address of the subnet %2; a device cannot use it.", // 151
    "The address %1 lies in 0.0.0.0/8, which no device may use.", // 152
    "The address %1 is a loopback address (127.0.0.0/8); nothing on the network reaches it.", // 153
    "The address %1 is link-local (169.254.0.0/16), taken by adapters that got no address.", // 154
    "The address %1 is a multicast address (224.0.0.0/4); a device cannot use it.", // 155
    "The address %1 lies in the reserved range 240.0.0.0/4.", // 156
    "The gateway %1 is outside the device's subnet %2.", // 157
    "The gateway %1 is the device's own address.", // 158
    "The gateway %1 is the network address of the subnet %2.", // 159
    "The gateway %1 is the broadcast address of the subnet %2.", // 160
    "Why the device does not answer", // 161
    "The adapter %1 (%2) is in the device's subnet. Check the device's cable and power, and that "
    "no firewall blocks ping.", // 162
    "No network adapter of this computer is in the device's subnet %1. This computer has %2. Give "
    "an adapter an address in %1, for example %3.", // 163
    "No network adapter of this computer has an IPv4 address. Connect the cable and give an "
    "adapter an address in %1, for example %2.", // 164
    "The network adapters of this computer could not be listed: %1", // 165
    "What the update will send", // 166
    "Configuration: %1", // 167
    "Device updated at: %1", // 168
    "Settings: mode %1, address %2, gateway %3", // 169
    "Settings: mode %1, address %2, no gateway", // 170
    "The device will move to %1.", // 171
    "Image: %1 bytes, checksum %2", // 172
    "Missing: the updater %1", // 173
    "Missing: the firmware file %1", // 174
    "Missing: the image %1", // 175
    "The image %1 differs from the one the present settings give.", // 176
    "%1 is %2 in ParGen.xml; the image holds %3.", // 177
    "The settings %1 cannot be read: %2", // 178
    "The program cannot write to its folder %1. Move the program to a folder you can write to.", // 179
    "The program is already running from the folder %1.", // 180
    "The update server cannot be reached", // 181
    "The fields show the defaults. OK keeps the file that could not be read as %1 and then saves.", // 182
    "The folder PROJECTS beside the program is a link or no folder: configurations are listed, "
    "opened and created only in a real PROJECTS folder.", // 183
    "The updater cannot be started: this path is longer than it can take. Move the program to a "
    "shorter folder.", // 184
    "Outcome of the update", // 185
    "The updater was not found: %1", // 186
    "The updater %1 could not be started: %2", // 187
    "The updater ended with exit code 0 (success).", // 188
    "The update failed: the updater ended with exit code %1.", // 189
    "The update failed: the updater was ended by signal %1.", // 190
    "The updater was still running after %1 seconds and has been left running; its outcome is "
    "unknown.", // 191
    "The updater was not started again: the previous one is still running.", // 192
    "Waiting for the device to answer at %1: %2 s of %3 s", // 193
    "Commissioned: the device answers at %1 (%2 s after the updater ended).", // 194
    "The updater reported success, but the device does not answer at %1 after %2 s.", // 195
    "The check of the device at %1 was stopped after %2 s.", // 196
    "The device was not checked: its address cannot be read from %1: %2", // 197
    "The journal %1 could not be written: %2", // 198
    "The report %1 could not be written: %2", // 199
    "Stop check", // 200
    "Open the handover report", // 201
    "Handover report", // 202
    "Settings", // 203
    "Image", // 204
    "Updates", // 205
    "The configurator without windows: configurations, sheets, images and updates. Messages go to "
    "standard error; nothing is asked.", // 206
    "The configurations, one a line, in the order of the open dialog.", // 207
    "The communication settings of a configuration and the network findings.", // 208
    "Creates a configuration as the dialogs do; values not given take the defaults.", // 209
    "One configuration per row of a sheet with the columns name, mode, ip, mask, gateway; refused "
    "rows are reported with their line.", // 210
    "The configurations as a sheet in the same columns, on standard output.", // 211
    "Builds bin/bank.bin as Update Device does.", // 212
    "The whole update of the device at the address: image, ping check, updater, check of the "
    "device, journal and report.", // 213
    "The journal of a configuration's updates as CSV.", // 214
    "Writes the handover report of a configuration anew and prints its path.", // 215
    "The program folder to work on; without it, the folder this program lies in.", // 216
    "Exit status: 0 when all went well, 1 when something was refused or failed, 2 for a wrong "
    "command line.", // 217
    "Unknown command: %1. See trellan --help.", // 218
    "Unknown option for %1: %2", // 219
    "The option %1 needs a value.", // 220
    "Wrong arguments for %1. See trellan --help.", // 221
    "%1 is not a valid value for %2.", // 222
    "The program folder %1 does not exist.", // 223
    "There is no configuration named %1.", // 224
    "The mode must be S or T, not %1.", // 225
    "none", // 226
    "Configuration created: %1", // 227
    "Image written: %1", // 228
    "Line %1: %2", // 229
    "The sheet %1 cannot be read: %2", // 230
    "The header row of the sheet has no column named name.", // 231
    "a quote opened here is never closed; nothing from here on is read.", // 232
    "the name %1 is already on line %2.", // 233
    "Created: %1, replaced: %2, refused: %3.", // 234
    "The configuration %1 is in use by %2 on %3 (process %4) since %5. Nothing was started.", // 235
    "The device at %1 is being updated from the configuration %2 by %3 on %4 (process %5) since "
    "%6. Nothing was started.", // 236
    "the window program", // 237
    "the console program", // 238
    "The lock %1 cannot be taken: %2", // 239
    "it is a folder", // 240
    "it is a link", // 241
    "it is a pipe (FIFO)", // 242
    "it is a device", // 243
    "it is not a regular file", // 244
    "Not verified: the address %1 belongs to this computer, so an answer from it is not the "
    "device's.", // 245
    "%1 is an address of this computer (%2): the device cannot be told apart from it.", // 246
    "Updater running: %1 s of %2 s", // 247
    "Starting the updater %1", // 248
    "Checking the device at %1", // 249
    "The help of one command, or this overview.", // 250
    "One JSON document on standard output in place of the text, errors included.", // 251
    "This overview; after a command, that command's help.", // 252
    "The program's version.", // 253
    "Usage: %1", // 254
    "%1: the address %2 has %3 parts; an address has four, separated by dots.", // 255
    "A configuration named %1 already exists; --replace gives it these values.", // 256
    "Configuration changed: %1", // 257
    "Configuration unchanged: %1", // 258
    "Would be created: %1", // 259
    "Would be changed: %1", // 260
    "Unchanged: %1.", // 261
    "The wM-Bus mode, S or T; S when not given.", // 262
    "The IP address; the dialog's default when not given.", // 263
    "The subnet mask; the dialog's default when not given.", // 264
    "The gateway, or none (the default) for no gateway.", // 265
    "An existing configuration of the same name gets the new values and keeps its spelling.", // 266
    "Writes nothing; shows each configuration's values before and after.", // 267
    "Every configuration.", // 268
    "The address the device answers at now.", // 269
    "Does not write the firmware.", // 270
    "Does not read the firmware back when finished.", // 271
    "Does not write the configuration.", // 272
    "Does not read the configuration back when finished.", // 273
    "How long the device is waited for after the updater, 0 to 3600 seconds; without it, as the "
    "program folder's settings say.", // 274
    "Runs nothing; shows what the update would send.", // 275
    "The settings were not saved to %1: %2", // 276
    "Image SHA-256: %1", // 277
};
static_assert(std::ranges::none_of(texts, [](std::string_view text) { return text.empty(); }),
              "every entry of the string table needs its English text");

} // namespace

const std::vector<std::string>& default_strings()
{
    static const std::vector<std::string> table(texts.begin(), texts.end());
    return table;
}

const std::string& default_text(Str id)
{
    return default_strings()[static_cast<std::size_t>(id)];
}

} // namespace trellan
