// The entries of the string table by name. Each keeps its number: language
// files address entries by it ("STR18=..."), so a number never changes.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trellan {

struct AppContext;

enum class Str : int {
    Begin = 0, // "Begin"
    Step1 = 1, // "Step 1"
    Step2 = 2, // "Step 2"
    Step3 = 3, // "Step 3"
    Step4 = 4, // "Step 4"
    Step5 = 5, // "Step 5"
    Step6 = 6, // "Step 6"
    Step7 = 7, // "Step 7"
    Step8 = 8, // "Step 8"
    NoConfigurationOpened = 9, // "None Configuration Opened "
    UseStep1ToOpen = 10, // "Use Step1 to open or create new configuration"
    OpenedConfiguration = 11, // "Opened Configuration of the Converter : "
    InformationHint = 12, // "Information"
    OptionsHint = 13, // "Options"
    CloseHint = 14, // "Close Configurator"
    NewConfiguration = 15, // "New Configuration"
    OpenConfiguration = 16, // "Open Configuration"
    UpdateDevice = 17, // "Update Device"
    ProjectNotValid = 18, // "Error! Project not Valid"
    NewVersionLink = 19, // "New Version Available. Click Here for more Details"
    SetCommunication = 20, // "Set Communication"
    WmbusAccess = 21, // "wM-Bus Access"
    Reserved22 = 22, // " "
    Reserved23 = 23, // " "
    Reserved24 = 24, // " "
    NewProjectTitle = 25, // "Create New Configuration"
    NewProjectDesc = 26, // "Create New Configuration"
    NewProjectName = 27, // "Name of the new Configuration"
    NewProjectOk = 28, // "OK"
    NewProjectCancel = 29, // "Cancel"
    NameNotValid = 30, // "Error! Name project is not valid"
    NameExists = 31, // "Error! Name project is not valid because directory already exists"
    NameEmpty = 32, // "Error! Name Project is not valid"
    OpenConfTitle = 33, // "Open Configuration"
    OpenConfDesc = 34, // "Open an Existing Configuration"
    OpenConfList = 35, // "List of Available Configurations"
    OpenConfOk = 36, // "OK"
    OpenConfCancel = 37, // "Cancel"
    OptionsTitle = 38, // "Software Options"
    OptionsDesc = 39, // "Software Options"
    LanguageTab = 40, // "Language"
    ConnectionTab = 41, // "Connection Options"
    SelectedLanguage = 42, // "Selected Language : "
    Page = 43, // "Page "
    PageOf = 44, // " / "
    Previous = 45, // "Previous"
    Next = 46, // "Next"
    EnableInternet = 47, // "Enable Internet Connection"
    CheckUpdateAtStart = 48, // "Check Software Update at Start of Program"
    CheckUpdateNow = 49, // "Check Available Update"
    OptionsOk = 50, // "OK"
    OptionsCancel = 51, // "Cancel"
    OptionsNewVersionLink = 52, // "New Version Available. Click Here for more Details"
    NoUpdate = 53, // "No Update Available"
    ChangeLanguageFrom = 54, // "Do you want to change the Language from "
    ChangeLanguageTo = 55, // " to "
    ChangeLanguageEnd = 56, // "?"
    UpdateTitle = 57, // "Update Firmware from Ethernet (UDP)"
    InsertIpOf = 58, // "Insert the IP Address of "
    CheckConnection = 59, // "Check the Connection the device"
    Ping = 60, // "Ping"
    UpdateCancel = 61, // "Cancel"
    UpdateNext = 62, // "Next"
    UpdateOptions = 63, // "Update Device Options"
    Firmware = 64, // "Firmware"
    ReadFirmware = 65, // "Read Firmware when finish"
    Configuration = 66, // "Configuration"
    ReadConfiguration = 67, // "Read Configuration when finish"
    ExecuteUpdate = 68, // "Execute update firmware"
    DeviceFound = 69, // "Device Found!"
    DeviceNotFound = 70, // "Device Not Found!"
    CheckIpAddress = 71, // "Error!!! Check the Ip Address"
    DeviceNotInNetwork = 72, // "Device not found in network"
    ParGenTitle = 73, // "Set Communication"
    ParGenDesc = 74, // "Set Communication Setting"
    ParGenOk = 75, // "OK"
    ParGenCancel = 76, // "Cancel"
    WmbusGroup = 77, // " wM-Bus "
    Mode = 78, // "Mode"
    EnableFiltering = 79, // "Enable Filtering"
    Rssi = 80, // "Received Signal Strength Indication"
    Lqi = 81, // "Link Quality Indication"
    Length = 82, // "Length"
    EthernetGroup = 83, // " Ethernet "
    IpAddress = 84, // "IP ADDRESS"
    SubnetMask = 85, // "SUBNET Mask"
    Gateway = 86, // "GATEWAY"
    Port = 87, // "Port"
    IpCompanion = 88, // "IP Companion"
    Collapse = 89, // "Collapse"
    Expand = 90, // "Expand"
    Ip1Range = 91, // "Error Ethernet!! IP Address 1 must be between 0 and 255"
    Ip2Range = 92, // "Error Ethernet!! IP Address 2 must be between 0 and 255"
    Ip3Range = 93, // "Error Ethernet!! IP Address 3 must be between 0 and 255"
    Ip4Range = 94, // "Error Ethernet!! IP Address 4 must be between 0 and 255"
    Mask1Range = 95, // "Error Ethernet!! SUBNET Mask 1 must be between 0 and 255"
    Mask2Range = 96, // "Error Ethernet!! SUBNET Mask 2 must be between 0 and 255"
    Mask3Range = 97, // "Error Ethernet!! SUBNET Mask 3 must be between 0 and 255"
    Mask4Range = 98, // "Error Ethernet!! SUBNET Mask 4 must be between 0 and 255"
    Gateway1Range = 99, // "Error Ethernet!! GATEWAY IP 1 must be between 0 and 255"
    Gateway2Range = 100, // "Error Ethernet!! GATEWAY IP 2 must be between 0 and 255"
    Gateway3Range = 101, // "Error Ethernet!! GATEWAY IP 3 must be between 0 and 255"
    Gateway4Range = 102, // "Error Ethernet!! GATEWAY IP 4 must be between 0 and 255"
    PortRange =
        103, // "Error Ethernet!! Port must be different to 0 or 10000 and between 1 and 65535"
    Companion1Range = 104, // "Error Ethernet!! IP Companion 1 must be between 0 and 255"
    Companion2Range = 105, // "Error Ethernet!! IP Companion 2 must be between 0 and 255"
    Companion3Range = 106, // "Error Ethernet!! IP Companion 3 must be between 0 and 255"
    Companion4Range = 107, // "Error Ethernet!! IP Companion 4 must be between 0 and 255"
    DiscardChanges = 108, // "Do you want to exit without saving changes?"
    AccessTitle = 109, // "wM-Bus Access"
    AccessDesc = 110, // "wM-Bus Access Definition"
    AccessOk = 111, // "OK"
    AccessCancel = 112, // "Cancel"
    DeleteRow = 113, // "Delete Row"
    InsertRow = 114, // "Insert Row"
    ColumnN = 115, // "N"
    ColumnManufacturer = 116, // "Manufacturer ID"
    ColumnAddress = 117, // "Address"
    ColumnVersion = 118, // "Version"
    ColumnDeviceType = 119, // "Device Type"
    ColumnKey = 120, // "Key"
    ColumnKeyEn = 121, // "Key En"
    ColumnMnemonic = 122, // "Mnemonic"
    ErrorRow = 123, // "Error row "
    ManufacturerRange = 124, // "!! Manufacturer Id must be between 0x0000 and 0xFFFF"
    AddressRange = 125, // "!! Address must be between 0x00000000 and 0xFFFFFFFF"
    VersionRange = 126, // "!! Version must be between 0x00 and 0xFF"
    DeviceTypeRange = 127, // "!! Device Type must be between 0x00 and 0xFF"
    Key1Range = 128, // "!! Key (Byte 1) must be between 0x00 and 0xFF"
    Key2Range = 129, // "!! Key (Byte 2) must be between 0x00 and 0xFF"
    Key3Range = 130, // "!! Key (Byte 3) must be between 0x00 and 0xFF"
    Key4Range = 131, // "!! Key (Byte 4) must be between 0x00 and 0xFF"
    Key5Range = 132, // "!! Key (Byte 5) must be between 0x00 and 0xFF"
    Key6Range = 133, // "!! Key (Byte 6) must be between 0x00 and 0xFF"
    Key7Range = 134, // "!! Key (Byte 7) must be between 0x00 and 0xFF"
    Key8Range = 135, // "!! Key (Byte 8) must be between 0x00 and 0xFF"
    Key9Range = 136, // "!! Key (Byte 9) must be between 0x00 and 0xFF"
    Key10Range = 137, // "!! Key (Byte 10) must be between 0x00 and 0xFF"
    Key11Range = 138, // "!! Key (Byte 11) must be between 0x00 and 0xFF"
    Key12Range = 139, // "!! Key (Byte 12) must be between 0x00 and 0xFF"
    Key13Range = 140, // "!! Key (Byte 13) must be between 0x00 and 0xFF"
    Key14Range = 141, // "!! Key (Byte 14) must be between 0x00 and 0xFF"
    Key15Range = 142, // "!! Key (Byte 15) must be between 0x00 and 0xFF"
    Key16Range = 143, // "!! Key (Byte 16) must be between 0x00 and 0xFF"
    DeleteRowQuestion = 144, // "Are you sure to delete the Row number "
    Enable = 145, // "Enable"
    RadioChannel = 146, // "Radio Channel"
    NetFindings = 147, // "Network findings"
    MaskHasGap =
        148, // "The subnet mask %1 has a gap in its ones; the nearest valid mask is %2 (/%3)."
    MaskZero =
        149, // "The subnet mask is 0.0.0.0: every address would count as the device's own subnet."
    AddressIsNetwork =
        150, // "The address %1 is the network address of the subnet %2; a device cannot use it."
    AddressIsBroadcast =
        151, // "The address %1 is the broadcast address of the subnet %2; a device cannot use it."
    AddressThisNetwork = 152, // "The address %1 lies in 0.0.0.0/8, which no device may use."
    AddressLoopback = 153, // "The address %1 is a loopback address (127.0.0.0/8); nothing on the
                           // network reaches it."
    AddressLinkLocal = 154, // "The address %1 is link-local (169.254.0.0/16), taken by adapters
                            // that got no address."
    AddressMulticast =
        155, // "The address %1 is a multicast address (224.0.0.0/4); a device cannot use it."
    AddressReserved = 156, // "The address %1 lies in the reserved range 240.0.0.0/4."
    GatewayOutside = 157, // "The gateway %1 is outside the device's subnet %2."
    GatewayIsAddress = 158, // "The gateway %1 is the device's own address."
    GatewayIsNetwork = 159, // "The gateway %1 is the network address of the subnet %2."
    GatewayIsBroadcast = 160, // "The gateway %1 is the broadcast address of the subnet %2."
    PingHint = 161, // "Why the device does not answer"
    HintAdapterInSubnet = 162, // "The adapter %1 (%2) is in the device's subnet. Check the device's
                               // cable and power, and that no firewall blocks ping."
    HintNoAdapterInSubnet =
        163, // "No network adapter of this computer is in the device's subnet %1. This computer has
             // %2. Give an adapter an address in %1, for example %3."
    HintNoAddresses = 164, // "No network adapter of this computer has an IPv4 address. Connect the
                           // cable and give an adapter an address in %1, for example %2."
    HintAdaptersUnknown = 165, // "The network adapters of this computer could not be listed: %1"
    UpdateSummary = 166, // "What the update will send"
    SummaryConfiguration = 167, // "Configuration: %1"
    SummaryDevice = 168, // "Device updated at: %1"
    SummaryGateway = 169, // "Settings: mode %1, address %2, gateway %3"
    SummaryNoGateway = 170, // "Settings: mode %1, address %2, no gateway"
    SummaryMoves = 171, // "The device will move to %1."
    SummaryImage = 172, // "Image: %1 bytes, checksum %2"
    MissingUpdater = 173, // "Missing: the updater %1"
    MissingFirmware = 174, // "Missing: the firmware file %1"
    MissingImage = 175, // "Missing: the image %1"
    ImageOutdated = 176, // "The image %1 differs from the one the present settings give."
    ImageValueDiffers = 177, // "%1 is %2 in ParGen.xml; the image holds %3."
    SettingsUnreadable = 178, // "The settings %1 cannot be read: %2"
    ProgramFolderNotWritable = 179, // "The program cannot write to its folder %1. Move the ..."
    AlreadyRunning = 180, // "The program is already running from the folder %1."
    UpdateServerUnreachable = 181, // "The update server cannot be reached"
    UnreadableKeptOnOk = 182, // "The fields show the defaults. OK keeps the file ... as %1 ..."
    ProjectsNotAFolder = 183, // "The folder PROJECTS beside the program is a link or no folder..."
    UpdaterPathTooLong = 184, // "The updater cannot be started: this path is longer than ..."
    UpdateResult = 185, // "Outcome of the update"
    UpdaterNotFound = 186, // "The updater was not found: %1"
    UpdaterNotStarted = 187, // "The updater %1 could not be started: %2"
    UpdaterSucceeded = 188, // "The updater ended with exit code 0 (success)."
    UpdaterFailed = 189, // "The update failed: the updater ended with exit code %1."
    UpdaterKilled = 190, // "The update failed: the updater was ended by signal %1."
    UpdaterStillRunning =
        191, // "The updater was still running after %1 seconds and has been le..."
    UpdaterBusy = 192, // "The updater was not started again: the previous one is still running."
    VerifyWaiting = 193, // "Waiting for the device to answer at %1: %2 s of %3 s"
    VerifyAnswered = 194, // "Commissioned: the device answers at %1 (%2 s after the updater..."
    VerifySilent = 195, // "The updater reported success, but the device does not answer a..."
    VerifyStopped = 196, // "The check of the device at %1 was stopped after %2 s."
    VerifyNoAddress = 197, // "The device was not checked: its address cannot be read from %1: %2"
    JournalNotWritten = 198, // "The journal %1 could not be written: %2"
    ReportNotWritten = 199, // "The report %1 could not be written: %2"
    StopVerify = 200, // "Stop check"
    OpenReport = 201, // "Open the handover report"
    ReportTitle = 202, // "Handover report"
    ReportSettings = 203, // "Settings"
    ReportImage = 204, // "Image"
    ReportUpdates = 205, // "Updates"
    CliHelpIntro = 206, // "The configurator without windows: configurations, sheets, imag..."
    CliHelpList = 207, // "The configurations, one a line, in the order of the open dialog."
    CliHelpShow = 208, // "The communication settings of a configuration and the network ..."
    CliHelpNew = 209, // "Creates a configuration as the dialogs do; values not given ta..."
    CliHelpImport = 210, // "One configuration per row of a sheet with the columns name, mo..."
    CliHelpExport = 211, // "The configurations as a sheet in the same columns, on standard..."
    CliHelpImage = 212, // "Builds bin/bank.bin as Update Device does."
    CliHelpUpdate = 213, // "The whole update of the device at the address: image, ping che..."
    CliHelpJournal = 214, // "The journal of a configuration's updates as CSV."
    CliHelpReport = 215, // "Writes the handover report of a configuration anew and prints ..."
    CliHelpDir = 216, // "The program folder to work on; without it, the folder this pro..."
    CliHelpExit = 217, // "Exit status: 0 when all went well, 1 when something was refuse..."
    CliUnknownCommand = 218, // "Unknown command: %1. See trellan --help."
    CliUnknownOption = 219, // "Unknown option for %1: %2"
    CliMissingValue = 220, // "The option %1 needs a value."
    CliWrongArguments = 221, // "Wrong arguments for %1. See trellan --help."
    CliBadValue = 222, // "%1 is not a valid value for %2."
    CliNoFolder = 223, // "The program folder %1 does not exist."
    CliNoConfiguration = 224, // "There is no configuration named %1."
    CliModeInvalid = 225, // "The mode must be S or T, not %1."
    CliNoGateway = 226, // "none"
    CliCreated = 227, // "Configuration created: %1"
    CliImageSaved = 228, // "Image written: %1"
    CliSheetLine = 229, // "Line %1: %2"
    CliSheetUnreadable = 230, // "The sheet %1 cannot be read: %2"
    CliSheetNoName = 231, // "The header row of the sheet has no column named name."
    CliSheetTorn = 232, // "a quote opened here is never closed; nothing from here on is read."
    CliSheetDuplicate = 233, // "the name %1 is already on line %2."
    CliImportDone = 234, // "Created: %1, replaced: %2, refused: %3."
    LockNotAFile = 235, // "The lock file %1 cannot be used: %2. Remove it, then start the..."
    CliHelpRename = 236, // "Renames a configuration, its journal and report with it; also ..."
    CliRenamed = 237, // "Renamed %1 to %2."
    CliNotOffered = 238, // "The folder %1 in PROJECTS is not offered: %2"
    NotOfferedLink = 239, // "it is a link, not a folder."
    NotOfferedNotUtf8 = 240, // "its name is not valid UTF-8."
    NotOfferedName = 241, // "its name is one that Windows cannot hold or that Linux hides."
    NotOfferedCaseTwin = 242, // "its name differs only in case from %1, which is offered."
    ParGenChangedOutside =
        243, // "ParGen.xml of this configuration was changed by another progra..."
};

// Entries in the table; a language file line outside 0..lang_count-1 is ignored.
inline constexpr int lang_count = static_cast<int>(Str::ParGenChangedOutside) + 1;

// The entry's present text; empty while the table is not loaded.
const std::string& str(const AppContext& ctx, Str id);

// `pattern` with each %1..%9 replaced by the argument of that number, so that
// a translation may put the values in its own order. A placeholder without
// its argument, and every other character, stays as it stands; the arguments
// themselves are not searched again.
std::string fill_placeholders(std::string_view pattern, std::span<const std::string> args);

// The entry's present text with its placeholders filled in.
std::string str(const AppContext& ctx, Str id, std::initializer_list<std::string> args);

// A sentence to show: its entry and the values for its placeholders, in
// their order. Logic returns these; the window turns them into text in the
// language of the moment.
struct Sentence {
    Str id;
    std::vector<std::string> values;

    bool operator==(const Sentence&) const = default;
};

// The sentences' texts, one per line.
std::string sentences_text(const AppContext& ctx, std::span<const Sentence> sentences);

} // namespace trellan
