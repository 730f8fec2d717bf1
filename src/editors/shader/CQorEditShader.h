#pragma once

#include "core/QorMessageClient.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>

class CQorEditShaderMaterials;
class CQorEditShaderSelector;
class CQorEditShaderShaders;
class CQorEditShaderTabs;
class CQorEditShaderTextures;
class QTimer;
class QorEngineRenderHost;
class QorGlobal;
class QorMaterial;
class QorMaterialPreviewControl;
class QorMaterialPreviewHost;
class QorShader;
class QorTexture;
struct QorPreviewOptions;

// The shading editor window: a tab host of four pages (shaders, textures, materials and the
// material selector, shown first) over the material preview thread it starts and stops, whose
// results its 10 ms timer hands to the pages. One window at a time; Enter does nothing, Escape and
// the close box end the thread before the window goes.
//
// The pages follow the scene whatever changed it (a word, an import, Undo, another page): the
// window reads the resource manager's notices and hands every message of the bus to its pages,
// which note what it tells them. The page on show catches up once per burst, on a single-shot
// timer at the next pass of the event loop (never sooner than kCatchUpMs after the last); a page
// behind it catches up when it is shown. A script or an import of thousands of changes costs the
// window a note for each and one refill of what is on show.
class CQorEditShader : public QDialog, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditShader";
    static constexpr const char* kCaption = "Shading Editor (Shaders/Materials/Textures)";
    enum Page : int32_t { kPageShaders = 0, kPageTextures = 1, kPageMaterials = 2, kPageSelector = 3, kPageCount = 4 };
    static constexpr const char* kPageTitles[kPageCount] = {"Shader Editor", "Texture Editor", "Material Editor",
                                                            "Material Selector"};
    static constexpr int kTimerMs = 10;
    // The large preview's size until the material page sets its own.
    static constexpr int32_t kLargePreviewSide = 256;
    // The shortest time between two catch-ups of the pages.
    static constexpr int kCatchUpMs = 20;
    // The resource lists a burst changed (resources of the kind added or removed).
    enum Lists : uint32_t { kMaterialList = 1, kShaderList = 2, kTextureList = 4 };

    // control: stands in for the preview thread (tests); none starts the real one.
    explicit CQorEditShader(QorGlobal& global, QWidget* parent = nullptr, QorMaterialPreviewControl* control = nullptr);
    ~CQorEditShader() override;

    // Show the object on its page and switch to it.
    void EditShader(QorShader* shader);
    void EditTexture(QorTexture* texture);
    void EditMaterial(QorMaterial* material);
    // The preview command rule, then the tab.
    void SelectPage(int32_t index);

    // The preview, as the pages command it.
    void SendPreviewCommand(int32_t command);
    int32_t GetPreviewState() const;
    void SetPreviewMaterial(int32_t id);
    // Rebuilds the preview scene from the editing state's options.
    void BuildPreviewScene();

    // The pages catch up once the burst is over; lists: what changed of the lists (Lists).
    void Follow(uint32_t lists = 0);
    // The page on show catches up with what it noted and the lists that changed, then the preview
    // renders what went stale there: the material page's large preview, the selector's thumbnails.
    void CatchUp();
    // The page catches up now, when anything changed since it last did (a page about to be shown).
    // Returns the preview command it asks for: kCommandLarge (the material page's current
    // material, set as the preview's) or kCommandStale (thumbnails), else kCommandNone.
    int32_t CatchUpPage(int32_t index);

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

    // --- State, for the pages and the tests ---
    QorGlobal& GetGlobal() const { return global_; }
    CQorEditShaderTabs* GetTabs() const { return tabs_; }
    CQorEditShaderSelector* GetSelector() const { return selector_; }
    CQorEditShaderShaders* GetShaders() const { return shaders_; }
    CQorEditShaderMaterials* GetMaterials() const { return materials_; }
    CQorEditShaderTextures* GetTextures() const { return textures_; }
    QWidget* GetPage(int32_t index) const;
    QTimer* GetTimer() const { return timer_; }
    QTimer* GetCatchUpTimer() const { return catchUp_; }
    QorMaterialPreviewHost* GetPreview() const { return preview_.get(); }
    // The large preview as the timer last copied it.
    const QImage& GetLargePreview() const { return largePreview_; }
    int32_t GetLargePreviewProgress() const { return progress_; }
    // Runs the timer's work now.
    void OnTimer();

    // Enter does nothing.
    void accept() override {}
    // Escape and the close box: stop the timer, end the thread, then close.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void StopPreview();
    // Stops the preview, leaves the bus and deletes the pages before the preview they command.
    void LetGo();
    // A resource manager notice: the list of its kind changed.
    void FollowResource(int32_t id, bool added);
    void NoteListedResources();

    QorGlobal& global_;
    std::unique_ptr<QorEngineRenderHost> host_;
    std::unique_ptr<QorMaterialPreviewHost> preview_;
    QorMaterialPreviewControl* control_ = nullptr;
    CQorEditShaderTabs* tabs_ = nullptr;
    CQorEditShaderSelector* selector_ = nullptr;
    CQorEditShaderShaders* shaders_ = nullptr;
    CQorEditShaderMaterials* materials_ = nullptr;
    CQorEditShaderTextures* textures_ = nullptr;
    QTimer* timer_ = nullptr;
    QTimer* catchUp_ = nullptr;
    // Per page: the lists changed since it last caught up, and whether anything changed at all.
    std::array<uint32_t, kPageCount> pageLists_{};
    uint32_t pagesDue_ = 0;
    std::chrono::steady_clock::time_point caughtUp_{};
    // The kind of every filed material, shader and texture, by id: a removal's notice names only
    // the id of what is already gone.
    std::unordered_map<int32_t, int32_t> listed_;
    QImage largePreview_;
    int32_t progress_ = 0;
    bool closing_ = false;
};
