#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QorColorScheme;
class QorCommandTable;
class QorImagePathList;
class QorStructGrid;
class QorStructPreferences;

// The records that the configuration file stores. The global engine object owns them (the
// command table is the program's one table) and names them here for each read or write.
struct QorConfigRecords {
    QorStructPreferences& preferences;
    QorColorScheme& colorScheme;
    QorStructGrid& viewGrid;
    QorStructGrid& animationGrid;
    QorImagePathList& imagePaths;
    QorCommandTable& commandTable;
};

enum class QorConfigLoadResult : int32_t {
    kRead,       // the records took what the file holds (a damaged record keeps its values)
    kWrongType,  // not a configuration file: nothing read, the file left as it is
    kCannotOpen, // neither readable nor creatable: every record keeps its values
};

// "Vantor.config": the magic "YVC1", the payload length (the 8 header bytes not counted), then the
// chunks of the preferences, colour scheme, view grid, animation grid, image paths and command
// table. Failures are told to the user through QorPrompt with the error icon.
namespace QorConfigFile {

// Where the program keeps it (QorPaths::ConfigFilePath).
std::string DefaultPath();

// 57 + the colour scheme's size + 65 + 65 + the image paths' size + the command table's size.
int64_t GetPayloadSize(const QorConfigRecords& records);
// The whole file as SaveConfig writes it.
std::vector<uint8_t> BuildImage(const QorConfigRecords& records);

// Writes the file in one atomic replace (creating its folder), so a failed write leaves the old
// file whole. On failure: "The config file couldn't not be open." and false.
bool SaveConfig(const QorConfigRecords& records, const std::string& path);

// Reads the file into the records. A missing file is first written from the records as they are
// and then read back. setUndoDepth (when given) receives the preferences' undo depth at the end,
// whatever happened, as the history manager takes its depth from there.
QorConfigLoadResult LoadConfig(QorConfigRecords& records, const std::string& path,
                               const std::function<void(int32_t)>& setUndoDepth = {});

// The reading step of LoadConfig on a file's bytes, without any message. The payload length is
// bounded by the bytes present; a record whose chunk runs past the payload or is damaged keeps
// its values, and reading goes on with the next chunk when the damaged one's length is sound.
QorConfigLoadResult ReadImage(QorConfigRecords& records, const uint8_t* data, int64_t size);

} // namespace QorConfigFile
