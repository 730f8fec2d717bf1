#pragma once

// A started engine for the importers: its world, resources and command manager, a record of the
// bus with senders, stand-in "Materials." and "Shaders." objects that record nothing but make a
// material resource on "create", and the named fixture files of cases/.

#include "command/QorScriptContext.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "command/QorScriptDispatch.h"
#include "command/QorScriptKeywords.h"
#include "command/QorScriptManager.h"
#include "command/QorScriptProcessor.h"
#include "core/QorEventManager.h"
#include "core/QorMessageClient.h"
#include "core/QorMessageIds.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace interchange_test {

// A fixture file of cases/, named after what it shows.
inline std::string Case(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path() / "cases" / name).string();
}

// Text written to a fresh file; the path is returned.
inline std::string WriteText(const std::string& name, const std::string& text) {
    const std::string path = vantor_test::MakeTempDir("import") + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

struct Sent {
    std::string sender;
    int32_t id;
    int32_t param;
};

// Every message after set-up, with its sender read from the event log.
class SenderRecorder : public QorMessageClient {
public:
    explicit SenderRecorder(QorGlobal& global) : global_(global) { global_.GetBus().AddClient(this); }
    ~SenderRecorder() override { global_.GetBus().RemoveClient(this); }
    int OnMessage(int32_t id, int32_t param, intptr_t) override {
        std::string sender;
        const QorEventManager& log = global_.GetEventLog();
        for (int i = log.GetCount() - 1; i >= 0 && sender.empty(); --i)
            if (log.GetEvent(i).GetCode() == id)
                sender = log.GetEvent(i).GetSource().ToStdString();
        messages.push_back({sender, id, param});
        return 0;
    }
    QorString GetClientName() const override { return "SenderRecorder"; }
    // The interface messages of one sender, in order.
    std::vector<int32_t> IdsFrom(const std::string& sender) const {
        std::vector<int32_t> ids;
        for (const Sent& m : messages)
            if (m.sender == sender)
                ids.push_back(m.id);
        return ids;
    }
    std::vector<Sent> messages;

private:
    QorGlobal& global_;
};

// "Materials.create" files a material resource of the name; "Materials.setshader" fails until a
// "Shaders.load" ran; every other word succeeds.
class FakeMaterials : public QorScriptClassObject {
public:
    explicit FakeMaterials(QorGlobal& global) : global_(global) {}
    int ScriptCommand(QorScriptContext& context) override {
        if (!context.ParseSymbolOrString())
            return -1;
        const std::string word = context.GetLastText().ToStdString();
        if (word == "create") {
            QorString name;
            if (!context.GetString(name, "Material name missing."))
                return -1;
            global_.GetResourceManager().Add(new QorResource(QorResource::kMaterial, name, nullptr, -1, nullptr));
        }
        if (word == "setshader" && !shaderLoaded)
            return context.SetError("Shader not found.");
        return 1;
    }
    bool shaderLoaded = false;

private:
    QorGlobal& global_;
};

class FakeShaders : public QorScriptClassObject {
public:
    explicit FakeShaders(FakeMaterials& materials) : materials_(materials) {}
    int ScriptCommand(QorScriptContext& context) override {
        materials_.shaderLoaded = true;
        return 1;
    }

private:
    FakeMaterials& materials_;
};

class ImportFixture : public ::testing::Test {
protected:
    ImportFixture() : global(engine.GetGlobal()), recorder(global) {}
    ~ImportFixture() override {
        InstallMaterials(false);
        global.GetHistory().Clear();
    }

    void InstallMaterials(bool on) {
        QorScriptProcessor& interpreter = global.GetScriptManager().GetProcessor();
        interpreter.SetClassObject(ClassMaterials, on ? &materials : nullptr);
        interpreter.SetClassObject(ClassShaders, on ? &shaders : nullptr);
    }

    QorWorld* World() const { return global.GetWorld(); }
    QorWorldNode* Root() const { return global.GetWorld()->GetRoot(); }
    QorWorldNode* Node(const std::string& name) const {
        return global.GetWorld()->FindNodeByName(QorString(name.c_str()), false);
    }
    // The Object the constructor at entry 0 holds (the filed one, not the evaluation's copy).
    QorObject* HeldObject(QorWorldNode* node) const {
        QorModifierStackEntry* entry = node != nullptr ? node->GetStack().GetEntry(0) : nullptr;
        auto* constructor = entry != nullptr ? dynamic_cast<QorModifierCtrCollapsed*>(entry->modifier) : nullptr;
        return constructor != nullptr ? dynamic_cast<QorObject*>(constructor->GetResource()) : nullptr;
    }
    QorSurfacePolygonal* Surface(QorWorldNode* node, int index = 0) const {
        QorObject* object = HeldObject(node);
        return object != nullptr ? dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(index)) : nullptr;
    }
    std::string SurfaceName(QorWorldNode* node, int index) const {
        QorSurface* surface = Surface(node, index);
        const QorSurfaceInfo* record =
            surface != nullptr ? node->GetSurfaceInfos().FindById(surface->GetSurfaceInfoId()) : nullptr;
        return record != nullptr ? record->GetName().ToStdString() : "<none>";
    }
    // The command lines run since the mark, in order.
    std::vector<std::string> CommandsSince(int mark) const {
        std::vector<std::string> lines;
        const QorScriptManager& manager = global.GetScriptManager();
        for (int i = mark; i < manager.GetHistoryCount(); ++i)
            lines.push_back(manager.GetHistoryEntry(i)->command.ToStdString());
        return lines;
    }
    int32_t ResourceCount() const {
        int32_t count = 0;
        for (int32_t kind = 0; kind < QorResourceManager::kKindListCount; ++kind)
            count += global.GetResourceManager().GetCount(kind, true);
        return count;
    }

    QorEngine engine;
    QorGlobal& global;
    SenderRecorder recorder;
    FakeMaterials materials{global};
    FakeShaders shaders{materials};
};

// The whole file, bytes as they are.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace interchange_test
