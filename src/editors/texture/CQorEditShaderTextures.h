#pragma once

#include "core/QorMessageClient.h"
#include "dialogs/textures/QorTexturePreviewWorker.h"
#include "textures/QorTextureThumbnailThread.h"
#include "ui/controls/CQorEditDialog.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CQorCheckButton;
class CQorEditShader;
class CQorGliderControl;
class CQorImagePreview;
class CQorParameterEdit;
class CQorSpinnerControl;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QScrollBar;
class QTimer;
class QWidget;
class QorGlobal;
class QorHistoryRecord;
class QorTexture;
class QorTextureDefinition;
class QorTextureDescriptor;
class QorToolTipHelper;

// The "Texture Editor" page of the shading editor: the scene's textures in a sorted list and in a
// scrolling two-column grid of thumbnails that the texture thread keeps up to date; new, copy,
// delete, rename, type, filter settings, quality presets and keys of the current texture, its
// type's parameter panel, .yvt files, a larger preview drawn off the interface thread, and the
// animated preview. Every change is one undo step that the shader undo agent carries out; the
// page refills itself from the agent's messages. Textures added, removed or renamed elsewhere (a
// word, an import, a scene opened) it notes, and shows once the burst is over (CatchUp). Textures
// are held by id.
class CQorEditShaderTextures : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditShaderTextures";
    enum Control : int32_t {
        kTextureList = 1167,
        kTextureName = 1725,
        kNewTexture = 1730,
        kCopyTexture = 1731,
        kKey = 1726,
        kDeleteTexture = 1729,
        kLoadTexture = 1727,
        kSaveTexture = 1728,
        kGrid = 2490,
        kGridScroll = 2491,
        kPreview = 1013,
        kPreviewButton = 1002,
        kProgress = 1690,
        kTextureType = 1057,
        kFilterType = 1742,
        kFilterSize = 2745,
        kFilterSizeGlider = 2744,
        kFilterSamples = 2743,
        kFilterSamplesGlider = 1745,
        kFilterQuality = 1460,
        kAcrossU = 1714,
        kAcrossV = 1720,
        kAcrossW = 1721,
        kTilePreview = 1743,
        kTileMultiplier = 1744,
        kTileSpinner = 2742,
        kAnimatedPreview = 2508,
        kDefinitionFrame = 1724,
    };
    // The key undo's page update, which the message table has no name for.
    static constexpr int32_t kMessageKeyUpdate = 0xA22;
    static constexpr int kTimerMs = 10;
    static constexpr int32_t kDefaultTiles = 2;
    static constexpr int32_t kMaxTiles = 16;
    static constexpr int32_t kPanelMargin = 5;
    static constexpr const char* kFilterTypes[5] = {"Off", "Box Filter", "Quadratic Filter", "Quartic Filter",
                                                    "Gaussian Filter"};
    // The quality presets: name, samples of a 2D and of a 3D texture.
    struct Quality {
        const char* name;
        int32_t samples2D;
        int32_t samples3D;
    };
    static constexpr Quality kQualities[6] = {{"Very Poor", 1, 1}, {"Poor", 4, 8},         {"Medium", 9, 27},
                                              {"High", 16, 64},    {"Very High", 25, 125}, {"Ultra High", 64, 216}};
    static constexpr const char* kCustom = "Custom";
    static constexpr const char* kCannotOpen = "The texture file couln't not be open.";
    static constexpr const char* kWrongType = "Incorrect file type.";
    static constexpr const char* kFilter = "YVT Files (*.yvt)|*.yvt|All Files (*.*)|*.*||";
    static constexpr const char* kCanceled = "Operation canceled.";
    // A .yvt file larger than this is not read.
    static constexpr int64_t kMaxFileSize = int64_t{1} << 30;

    // thread: false leaves the thumbnail thread unstarted (tests that draw thumbnails themselves).
    CQorEditShaderTextures(CQorEditShader& host, QWidget* parent = nullptr, bool thread = true);
    ~CQorEditShaderTextures() override;

    // The one way the current texture changes; null for none.
    void SelectTexture(QorTexture* texture);

    // The work of the controls.
    void NewTexture();
    void CopyTexture();
    void DeleteTexture();
    void RenameTexture();
    void ChangeType(int index);
    // Commits the filter control of the id alone.
    void ChangeFilter(int32_t source);
    void ChangeQuality(int index);
    void KeyTexture();
    void ChangeTiles();
    void LoadTexture();
    void SaveTexture();
    void OpenAnimatedPreview();
    // "Preview": starts the larger preview on the worker; the timer finishes it.
    void RenderPreview();

    // The grid.
    void DrawThumbnails();
    void UpdateGridScroll();
    void UpdateGridTips();
    // Scroll-bar actions (QAbstractSlider::SliderAction) and the wheel (its delta's sign).
    void ScrollGrid(int action);
    void WheelGrid(int delta);
    // The pointer over the grid at a point in the grid control's coordinates; a click selects.
    void HoverGrid(int x, int y);
    void ClickGrid();

    // The list, the grid's tips and the name field once the window's notices of the burst named
    // textures (lists: the window's Lists) or a texture changed.
    void CatchUp(uint32_t lists);

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

    // --- State, for the host and the tests ---
    QWidget* GetControl(int32_t id) const;
    QorTexture* GetCurrentTexture() const;
    int32_t GetTileMultiplier() const { return tiles_; }
    int32_t GetScrollPosition() const { return scrollPosition_; }
    int32_t GetScrollMaximum() const { return scrollMaximum_; }
    int32_t GetPageHeight() const { return pageHeight_; }
    int32_t GetHoveredId() const { return hoveredId_; }
    QorToolTipHelper* GetGridTips() const { return gridTips_; }
    // The texture id of each grid tip, in the helper's order.
    const std::vector<int32_t>& GetGridTipTextures() const { return tipTextures_; }
    QWidget* GetDefinitionPanel() const { return panel_; }
    QorTextureThumbnailThread& GetThumbnailThread() { return thread_; }
    bool IsRendering() const { return renderStage_ != 0; }
    // Runs the timer's work now.
    void OnTimer();

protected:
    void DoDataExchange(QorControlExchange& exchange) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();
    QorGlobal& Global() const;
    void FillTextureList();
    // The current texture's name into the name field, unless the user is typing there.
    void ShowTextureName();
    void UpdateTextureControls(QorTexture* texture);
    void ShowDefinitionPanel(QorTextureDefinition* definition);
    void DeletePanel();
    void UpdateQualityList();
    void BindFilter(QorTexture* texture);
    // Thumbnail commands 2 and 3; the running preview is stopped with the first.
    void Stop();
    void Start();
    // A record for the texture with a copy of its filter block, and the record filed only when the
    // filter's settings changed since (taken either way).
    QorHistoryRecord* OpenFilterRecord(QorTexture& texture) const;
    void FinishFilterRecord(QorHistoryRecord* record);
    void AddTexture(QorTexture* texture, int32_t kind, const char* description, const QorString& named);
    void RefreshGrid();
    void FinishPreview(bool canceled);
    void Send(int32_t id, intptr_t data);
    void Enable(int32_t id, bool on);
    const QorTextureDescriptor* SelectedDescriptor() const;

    CQorEditShader& host_;
    std::map<int32_t, QWidget*> controls_;
    QComboBox* textures_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* types_ = nullptr;
    QComboBox* filterTypes_ = nullptr;
    QComboBox* qualities_ = nullptr;
    CQorParameterEdit* sizeEdit_ = nullptr;
    CQorParameterEdit* samplesEdit_ = nullptr;
    CQorGliderControl* sizeGlider_ = nullptr;
    CQorGliderControl* samplesGlider_ = nullptr;
    std::array<CQorCheckButton*, 3> across_{};
    QCheckBox* tilePreview_ = nullptr;
    QLineEdit* tileEdit_ = nullptr;
    CQorSpinnerControl* tileSpinner_ = nullptr;
    CQorImagePreview* grid_ = nullptr;
    QScrollBar* gridScroll_ = nullptr;
    CQorImagePreview* preview_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QWidget* frame_ = nullptr;
    QWidget* panel_ = nullptr;
    // The definition type the panel was made for.
    int32_t panelType_ = 0;
    QorToolTipHelper* gridTips_ = nullptr;
    QTimer* timer_ = nullptr;

    int32_t currentId_ = -1;
    int32_t tiles_ = kDefaultTiles;
    int32_t scrollPosition_ = 0;
    int32_t scrollMaximum_ = 0;
    int32_t pageHeight_ = 0;
    int32_t gridOffset_ = 0;
    int32_t hoveredId_ = -1;
    std::vector<int32_t> tipTextures_;
    bool filling_ = false;
    // A texture changed in the burst: the names are shown again at the catch-up.
    bool namesDue_ = false;
    // The record a filter glider's gesture opened: a press at the glider's limit changes nothing.
    std::unique_ptr<QorHistoryRecord> filterGesture_;

    QorTextureThumbnailThread thread_;
    // The larger preview: 1 drawing the preview, 2 drawing the thumbnail; 0 idle.
    QorTexturePreviewWorker worker_;
    int32_t renderStage_ = 0;
    QorTexture* rendered_ = nullptr;
    uint32_t renderMarks_ = 0;
    std::vector<uint32_t> renderPixels_;
    int32_t renderWidth_ = 0;
    int32_t renderHeight_ = 0;
};
