// The program's seven windows, created once at start in a fixed order and
// kept for the whole run.
#pragma once

namespace trellan {

class TFTrellaneFirmWare;
class TFAbout;
class TFNew_Project;
class TFOpenConf;
class TFSoftOptions;
class TFParGen;
class TFBootTCP;

struct Windows {
    TFTrellaneFirmWare* FTrellaneFirmWare = nullptr;
    TFAbout* FAbout = nullptr;
    TFNew_Project* FNew_Project = nullptr;
    TFOpenConf* FOpenConf = nullptr;
    TFSoftOptions* FSoftOptions = nullptr;
    TFParGen* FParGen = nullptr;
    TFBootTCP* FBootTCP = nullptr;
};

} // namespace trellan
