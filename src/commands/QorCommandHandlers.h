#pragma once

#include "commands/QorCreateCommand.h"
#include "commands/QorFileCommands.h"
#include "commands/QorMaterialCommands.h"
#include "commands/QorModeCommands.h"
#include "commands/QorNodeCommands.h"
#include "commands/QorShaderCommands.h"
#include "commands/QorStackCommands.h"
#include "commands/QorSurfaceCommands.h"
#include "commands/QorTextureCommands.h"
#include "commands/QorTimeCommands.h"
#include "commands/QorWindowCommands.h"

class QorCommandWindow;
class QorGlobal;

// The word handlers of the program, registered with the engine's interpreter for the life of the
// object: the eight word blocks and the "textures." class word.
class QorCommandHandlers {
public:
    explicit QorCommandHandlers(QorGlobal& global);
    QorCommandHandlers(const QorCommandHandlers&) = delete;
    QorCommandHandlers& operator=(const QorCommandHandlers&) = delete;
    // Unregisters what it registered.
    ~QorCommandHandlers();

    // The window the handlers title and whose menu they update; not owned, null removes it.
    void SetWindow(QorCommandWindow* window);

    QorFileCommands& GetFileCommands() { return files_; }
    QorCreateCommand& GetCreateCommand() { return create_; }
    QorNodeCommands& GetNodeCommands() { return nodes_; }
    QorStackCommands& GetStackCommands() { return stack_; }
    QorTimeCommands& GetTimeCommands() { return time_; }
    QorModeCommands& GetModeCommands() { return modes_; }
    QorSurfaceCommands& GetSurfaceCommands() { return surfaces_; }
    QorTextureCommands& GetTextureCommands() { return textures_; }
    QorShaderCommands& GetShaderCommands() { return shaders_; }
    QorMaterialCommands& GetMaterialCommands() { return materials_; }
    QorWindowCommands& GetWindowCommands() { return windows_; }

private:
    QorGlobal& global_;
    QorFileCommands files_;
    QorCreateCommand create_;
    QorNodeCommands nodes_;
    QorStackCommands stack_;
    QorTimeCommands time_;
    QorModeCommands modes_;
    QorSurfaceCommands surfaces_;
    QorTextureCommands textures_;
    QorShaderCommands shaders_;
    QorMaterialCommands materials_;
    QorWindowCommands windows_;
};
