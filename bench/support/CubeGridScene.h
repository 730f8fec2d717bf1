#pragma once

#include "command/QorScriptManager.h"
#include "commands/QorSceneFileIO.h"
#include "EngineChild.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

// N cubes on a square grid in the ground plane, three units apart, saved once as a scene file in a
// temporary folder of the given name; empty when it could not be made. Built in a child with a
// fresh engine, so the window that opens it starts clean.
inline std::string CubeGridScene(const std::string& folderName, int64_t cubes) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / folderName;
    std::filesystem::create_directories(folder);
    const std::string path = (folder / ("cubes" + std::to_string(cubes) + ".yvf")).string();
    if (std::filesystem::exists(path))
        return path;
    struct Made {
        int done = 0;
    };
    const Made made = bench_process::InFreshEngine<Made>([&](QorGlobal& global) {
        const int64_t side = static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(cubes))));
        QorScriptManager& script = global.GetScriptManager();
        for (int64_t i = 0; i < cubes; ++i) {
            const std::string move = "move <" + std::to_string(3 * (i % side - side / 2)) + ", 0, " +
                                     std::to_string(3 * (i / side - side / 2)) + ">";
            if (!script.Execute(QorString("create polyCube")) || !script.Execute(QorString(move.c_str())))
                return Made{};
        }
        return Made{QorSceneFileIO::Save(global, QorString(path.c_str())) == QorSceneFileIO::SaveResult::kOk};
    });
    return made.done != 0 ? path : std::string();
}
