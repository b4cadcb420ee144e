// The built-in English texts of the string table, in index order.
#include <algorithm>
#include <array>
#include <string_view>

#include "i18n/language.h"

namespace trellan {
namespace {

// Blanks at either end are part of the text: messages are joined from these
// pieces and the data without any further separators. A number and its unit
// are joined by a no-break space (\u00A0), so that no line of a window or a
// console ends between them. One text per entry: a text too many does not
// compile, one too few leaves an empty one, which the assertion below
// refuses.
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
    "Image: %1\u00A0bytes, checksum %2", // 172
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
    "The updater was still running after %1\u00A0seconds and has been left running; its outcome is "
    "unknown.", // 191
    "The updater was not started again: the previous one is still running.", // 192
    "Waiting for the device to answer at %1: %2\u00A0s of %3\u00A0s", // 193
    "Commissioned: the device answers at %1 (%2\u00A0s after the updater ended).", // 194
    "The updater reported success, but the device does not answer at %1 after %2\u00A0s.", // 195
    "The check of the device at %1 was stopped after %2\u00A0s.", // 196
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
    "Updater running: %1\u00A0s of %2\u00A0s", // 247
    "Starting the updater %1", // 248
    "Checking the device at %1", // 249
    "en", // 250
    "Commissioned", // 251
    "Not verified", // 252
    "Failed", // 253
    "The journal holds no update of this configuration.", // 254
    "The updater did not start.", // 255
    "The address %1 belongs to this computer: its answer says nothing about the device.", // 256
    "The device was not checked: its address could not be read from the settings.", // 257
    "The journal's record does not say how the update ended.", // 258
    "Configuration", // 259
    "Device", // 260
    "Hardware address", // 261
    "Date and time", // 262
    "Program version", // 263
    "Computer", // 264
    "Journal", // 265
    "SHA-256 of the newest record", // 266
    "Checksum", // 267
    "Options", // 268
    "Mode", // 269
    "Address", // 270
    "Mask", // 271
    "Gateway", // 272
    "Image SHA-256", // 273
    "Updater", // 274
    "Exit code", // 275
    "Check", // 276
    "Seconds", // 277
    "SHA-256 of the previous record", // 278
    "not started", // 279
    "ended", // 280
    "ended by a signal", // 281
    "still running", // 282
    "not started: the previous one still runs", // 283
    "not run", // 284
    "answered", // 285
    "no answer", // 286
    "stopped", // 287
    "no address", // 288
    "address of this computer", // 289
    "The chain holds: none of the %1 records was changed, removed or moved.", // 290
    "The chain holds: none of the %1 records was changed, removed or moved since it began; the %2 "
    "records written before it are not covered.", // 291
    "The chain is broken at record %1 (line %2): it does not follow the record before it. That "
    "record was changed, or records between them were removed.", // 292
    "The chain is broken at record %1 (line %2): it follows record %3, not the record before it. "
    "Records were moved.", // 293
    "The chain is broken at record %1 (line %2): it is the first, but follows a record that is no "
    "longer there. Records before it were removed.", // 294
    "The chain is broken at record %1 (line %2): it has no chain column, though records before it "
    "have one.", // 295
    "The journal still holds the newest record of the report %1 (record %2).", // 296
    "The journal no longer holds the newest record of the report %1 (SHA-256 %2): it was cut or "
    "rewritten after the report was written.", // 297
    "The report %1 names no journal record.", // 298
    "The report %1 cannot be read: %2", // 299
    "The journals of several program folders (copies from several computers) as one timeline by "
    "time, as CSV: each record once, with its configuration, its computer and whether its chain "
    "holds.", // 300
    "The folder %1 holds no PROJECTS folder.", // 301
    "Find devices", // 302
    "Adapter:", // 303
    "Range:", // 304
    "Stop", // 305
    "Rescan", // 306
    "Use", // 307
    "Close", // 308
    "Address", // 309
    "MAC", // 310
    "Answer", // 311
    "Configurations", // 312
    "echo", // 313
    "ARP only", // 314
    "conflict", // 315
    "this computer", // 316
    "No adapter of this computer is in the configuration's subnet: choose an adapter.", // 317
    "%1 is not a range: give a.b.c.d/nn or a.b.c.d-e.f.g.h.", // 318
    "The range %1 holds %2 addresses; at most %3 are swept.", // 319
    "This computer has no adapter named %1 with an IPv4 address.", // 320
    "No adapter is in the configuration's subnet: give --adapter NAME or --range.", // 321
    "The search cannot run: %1", // 322
    "%1 of %2 addresses asked, %3 answered.", // 323
    "%1 of %2 addresses answered.", // 324
    "Stopped after %1 of %2 addresses.", // 325
    "The devices that answer in a range: hardware addresses, configurations.", // 326
    "The lock file %1 cannot be used: %2. Remove it, then start the program again.", // 327
    "Renames a configuration, its journal and report with it; also mends a folder that list does "
    "not offer.", // 328
    "Renamed %1 to %2.", // 329
    "The folder %1 in PROJECTS is not offered: %2", // 330
    "it is a link, not a folder.", // 331
    "its name is not valid UTF-8.", // 332
    "its name is one that Windows cannot hold or that Linux hides.", // 333
    "its name differs only in case from %1, which is offered.", // 334
    "ParGen.xml of this configuration was changed by another program while this window was open. "
    "Replace it with the values shown here? No keeps the file and shows its values.", // 335
    "The help of one command, or this overview.", // 336
    "One JSON document on standard output in place of the text, errors included.", // 337
    "This overview; after a command, that command's help.", // 338
    "The program's version.", // 339
    "Usage: %1", // 340
    "%1: the address %2 has %3 parts; an address has four, separated by dots.", // 341
    "A configuration named %1 already exists; --replace gives it these values.", // 342
    "Configuration changed: %1", // 343
    "Configuration unchanged: %1", // 344
    "Would be created: %1", // 345
    "Would be changed: %1", // 346
    "Unchanged: %1.", // 347
    "The wM-Bus mode, S or T; S when not given.", // 348
    "The IP address; the dialog's default when not given.", // 349
    "The subnet mask; the dialog's default when not given.", // 350
    "The gateway, or none (the default) for no gateway.", // 351
    "An existing configuration of the same name gets the new values and keeps its spelling.", // 352
    "Writes nothing; shows each configuration's values before and after.", // 353
    "Every configuration.", // 354
    "The address the device answers at now.", // 355
    "Does not write the firmware.", // 356
    "Does not read the firmware back when finished.", // 357
    "Does not write the configuration.", // 358
    "Does not read the configuration back when finished.", // 359
    "How long the device is waited for after the updater, 0 to 3600\u00A0seconds; without it, as "
    "the program folder's settings say.", // 360
    "Runs nothing; shows what the update would send.", // 361
    "The settings were not saved to %1: %2", // 362
    "Image SHA-256: %1", // 363
    "Checks the chain of the journal's records instead of printing them.", // 364
    "With --verify: checks too that the record this handover report names is in the journal.", // 365
    "A program folder whose journals are read; once for each folder.", // 366
    "Only the records of the device at this address.", // 367
    "The network adapter whose subnet is searched; without it and --range, the one that shares the "
    "open configuration's subnet.", // 368
    "The addresses to search: a subnet A.B.C.D/NN or FIRST-LAST.", // 369
    "How long each request is waited for, 1 to 60000\u00A0milliseconds.", // 370
    "No browser opened the handover report. It is here: %1", // 371
    "Unexpected error", // 372
};
// Runs at compile time. An array initialised with too few texts fills its tail with empty views,
// and this catches them. A forgotten comma is caught the same way: the two neighbouring literals
// join into one, every later text moves up a place and the last entry is left empty. Entries 22 to
// 24 pass because a single blank is not empty. Order is not checked: a text inserted in the middle
// while lang_count grows by one still compiles, yet shifts every later text to the wrong index,
// and the numbers in the comments are not compared with anything.
static_assert(std::ranges::none_of(texts, [](std::string_view text) { return text.empty(); }),
              "every entry of the string table needs its English text");

} // namespace

// Gives the whole table by reference, with position equal to index, so callers share one copy and
// cannot change it. The reference stays valid until static objects are destroyed at program exit.
const std::vector<std::string>& default_strings()
{
    // Built on the first call and kept; the language guarantees that threads arriving together
    // wait for one construction. The range constructor turns each view into an owned string in the
    // same order, so entry 302 of the array is entry 302 of the vector.
    static const std::vector<std::string> table(texts.begin(), texts.end());
    return table;
}

// The numeric value of `id` is the index into the table: a value of 302 yields "Find devices". The
// enumerators therefore have to be numbered in the same order as the texts, and moving one without
// the other changes what is shown without any compile error. Placeholders such as %1 come back
// unfilled.
const std::string& default_text(Str id)
{
    // The index is not range-checked, so `id` must be below lang_count; a value cast from an
    // arbitrary number has to be checked before it gets here. The result refers into the shared
    // table, so no string is copied and the reference lives as long as the table does.
    return default_strings()[static_cast<std::size_t>(id)];
}

} // namespace trellan
