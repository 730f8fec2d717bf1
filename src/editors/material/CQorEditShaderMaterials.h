#pragma once

#include "core/QorMessageClient.h"
#include "core/QorString.h"
#include "ui/controls/CQorEditDialog.h"

#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CQorEditShader;
class CQorEditShaderInputDialog;
class CQorGliderControl;
class CQorImagePreview;
class CQorParameterEdit;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class QorHistoryRecord;
class QorMaterial;
class QorMaterialData;
class QorMaterialViewportBuild;
class QorResourceManager;

// The "Material Editor" page: the current material's four shader slots with the chosen slot's
// inputs, its properties, media sampling and subsurface values, the large preview with its
// options, the material list and .yvm files, the viewport preview the 3D views draw and the
// POV-Ray text. Every change of a material is one undo step that the shader undo agent carries
// out; the page refills itself from the agent's messages. The material is held by id.
class CQorEditShaderMaterials : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditShaderMaterials";
    enum Control : int32_t {
        // Slots.
        kSlotRadioDisplacement = 1880,
        kSlotRadioSurface = 1881,
        kSlotRadioMedia = 2479,
        kSlotRadioGi = 2519,
        kSlotListDisplacement = 2476,
        kSlotListSurface = 2477,
        kSlotListMedia = 2478,
        kSlotListGi = 1460,
        kInputFrame = 1691,
        // Properties.
        kIorEdit = 2492,
        kIorGlider = 2711,
        kComputeAmbient = 1720,
        kGlowSwatch = 2647,
        kGlowButton = 1875,
        kGlowEdit = 1614,
        kGlowGlider = 1611,
        kSubsurfaceEnabled = 1722,
        kSubsurfaceSwatch = 2632,
        kSubsurfaceButton = 2633,
        kTranslucencyEdit = 1851,
        kTranslucencyGlider = 2712,
        kAnisotropyEdit = 1852,
        kAnisotropyGlider = 2713,
        kMaxErrorEdit = 2634,
        kMaxErrorGlider = 2714,
        // Media sampling: edit, "-", "+".
        kMediaDistance = 2493,
        kMediaDistanceDown = 2501,
        kMediaDistanceUp = 1463,
        kMediaRange = 2494,
        kMediaRangeDown = 1465,
        kMediaRangeUp = 1466,
        kMediaJitter = 2496,
        kMediaJitterDown = 1467,
        kMediaJitterUp = 1664,
        kMediaAaLevel = 2495,
        kMediaAaLevelDown = 1464,
        kMediaAaLevelUp = 1449,
        kMediaAaThreshold = 2497,
        kMediaAaThresholdDown = 1665,
        kMediaAaThresholdUp = 1666,
        kMediaDensity = 2544,
        kMediaDensityDown = 2545,
        kMediaDensityUp = 1670,
        // Large preview.
        kPreviewImage = 1013,
        kPreviewProgress = 1690,
        kPreviewMaterial = 1002,
        kKey = 1701,
        // Material list and files.
        kMaterialList = 1295,
        kMaterialName = 1684,
        kLoadMaterial = 2483,
        kSaveMaterial = 1668,
        kNewMaterial = 1697,
        kCopyMaterial = 1698,
        kDeleteMaterial = 1667,
        // Viewport preview.
        kViewportImage = 1853,
        kUseColor = 1816,
        kUseTexture = 1815,
        kViewportSwatch = 1844,
        kPickColor = 1003,
        kViewportTexture = 1845,
        kViewportResolution = 1846,
        kUpdate = 1669,
        kUpdateAll = 2541,
        kViewportProgress = 1854,
        // POV-Ray.
        kGeneratePov = 2291,
        kPovText = 2290,
    };
    static constexpr std::array<int32_t, 4> kSlotRadios = {kSlotRadioDisplacement, kSlotRadioSurface, kSlotRadioMedia,
                                                           kSlotRadioGi};
    static constexpr std::array<int32_t, 4> kSlotLists = {kSlotListDisplacement, kSlotListSurface, kSlotListMedia,
                                                          kSlotListGi};
    static constexpr std::array<int32_t, 8> kObjectRadios = {1183, 1184, 1185, 1186, 2872, 2873, 2874, 2875};
    // Show background, two lights, ambient light, UVW mapping, anti-aliasing, half size, media.
    static constexpr std::array<int32_t, 7> kOptionChecks = {1146, 1147, 1144, 1714, 1145, 1721, 2277};
    static constexpr const char* kCannotOpen = "The material file couln't not be open.";
    static constexpr const char* kWrongType = "Incorrect file type.";
    static constexpr const char* kFilter = "YVM Files (*.yvm)|*.yvm|All Files (*.*)|*.*||";
    static constexpr const char* kDefaultTexture = " * Default *";
    static constexpr const char* kCanceled = "Operation canceled.";
    static constexpr std::array<const char*, 4> kStaleShader = {
        "The displacement shader has been modified since it was last compiled. Please recompile the shader.",
        "The surface shader has been modified since it was last compiled. Please recompile the shader.",
        "The media shader has been modified since it was last compiled. Please recompile the shader.",
        "The GI shader has been modified since it was last compiled. Please recompile the shader.",
    };

    CQorEditShaderMaterials(CQorEditShader& host, QWidget* parent = nullptr);
    ~CQorEditShaderMaterials() override;

    // Stops the preview, makes the material current (null: none), shows it and starts its large
    // preview (or marks the preview stale without one).
    void SetMaterial(QorMaterial* material);
    void RefreshFromMaterial(QorMaterial* material);
    void RefillShaderLists();
    void RefillMaterialList();
    void RefillPreviewTextureList();
    void RefreshViewportPreview();
    void BuildInputPanel();
    // The record of a property change, not yet filed: the material and a copy of its block.
    QorHistoryRecord* OpenPropertiesUndo();

    // The work of the controls.
    void ChooseSlot(int32_t slot);
    void ChooseShader(int32_t slot);
    // A commit of the control of the id: that field alone is read.
    void OnPropertyEdit(int32_t id);
    void OnGlider(int32_t glider, int code);
    void ChooseColor(bool subsurface);
    void OnMediaEdit(int32_t edit);
    void StepMedia(int32_t edit, bool up);
    void Key();
    void PreviewMaterial();
    // A preview object's button (object) or an option's box (flag) clicked; -1 for the other.
    void OnPreviewOption(int32_t object, int32_t flag);
    void ChooseMaterial(int index);
    void RenameMaterial();
    void NewMaterial();
    void CopyMaterial();
    void DeleteMaterial();
    void SaveMaterial();
    void LoadMaterial();
    void SetViewportMode(int32_t mode);
    void PickViewportColor();
    // A viewport list chosen from: the resolution's, or the texture's.
    void OnViewportList(bool resolution);
    void UpdateViewportPreview();
    void UpdateAllViewportPreviews();
    // Builds the current material's viewport image off the interface thread; the pixels reach the
    // material on this thread when the build ends. Escape cancels between rows.
    void BuildViewportPreviewImage();
    void GeneratePovText();
    void OnPovTextEdited();
    // The POV-Ray texture of the viewport appearance: five lines for a colour, seven naming a .tga
    // image for a texture; the colour block when the texture is the default or gone.
    static std::vector<QorString> MakePovText(const QorMaterialData& data, const QorResourceManager& resources);

    // Shows what the window's notices and the messages of the burst changed (lists: the window's
    // Lists): the names of the materials and shaders changed, the current material's values; true
    // when the current material changed and its large preview is to be rendered.
    bool CatchUp(uint32_t lists);
    // The changed materials a catch-up looks up one by one; more fill the list again.
    static constexpr size_t kMostChanged = 16;

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

    // --- State, for the tests ---
    QWidget* GetControl(int32_t id) const;
    QorMaterial* GetCurrentMaterial() const;
    int32_t GetChosenSlot() const { return slot_; }
    CQorEditShaderInputDialog* GetInputPanel() const { return inputs_; }
    CQorImagePreview* GetPreviewImage() const { return preview_; }
    CQorImagePreview* GetViewportImage() const { return viewportImage_; }
    double GetMediaValue(int32_t edit) const;
    // Whether a viewport image build runs; WaitForBuild lets it end and hands its pixels over.
    bool IsBuilding() const { return building_ != nullptr; }
    void WaitForBuild();
    void CancelBuild();

protected:
    void DoDataExchange(QorControlExchange& exchange) override;
    void OnOK() override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    QWidget* BuildSlots();
    QWidget* BuildProperties();
    QWidget* BuildMedia();
    QWidget* BuildSubsurface();
    QWidget* BuildPreview();
    QWidget* BuildMaterialGroup();
    QWidget* BuildViewportGroup();
    QWidget* BuildPovGroup();
    void Bind(QorMaterial* material);
    void ShowValues();
    // The visible resources of the kind, as the sorted lists take them: name and id.
    std::vector<std::pair<QString, QVariant>> Named(int32_t kind) const;
    // Each of the four slot lists shows the slot's shader, or none when it is missing.
    void SelectSlotShaders(const QorMaterialData& data);
    // A page without a material: its value controls empty, its slots without shaders.
    void ShowNoValues();
    // The page's copies of the media values taken from the current material.
    void TakeMediaValues();
    // Whether the control holds a value the user gave it: a check box, or an edit typed in.
    bool Typed(int32_t id) const;
    void EnableAll(bool on);
    void PaintSwatches();
    // Files the record when the material differs from its copy; otherwise drops it.
    bool FinishUndo(QorHistoryRecord* record);
    void Pause();
    void Send(int32_t id, intptr_t data);
    void SendChanged();
    void StartLargePreview();
    void PollBuild();
    void HandOver();
    void FinishBuild();

    CQorEditShader& host_;
    std::map<int32_t, QWidget*> controls_;
    std::vector<CQorParameterEdit*> propertyEdits_;
    std::vector<CQorGliderControl*> gliders_;
    std::array<QComboBox*, 4> slotLists_{};
    QButtonGroup* slotGroup_ = nullptr;
    QButtonGroup* objectGroup_ = nullptr;
    QButtonGroup* viewportMode_ = nullptr;
    QComboBox* materials_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* textures_ = nullptr;
    QComboBox* resolution_ = nullptr;
    QPlainTextEdit* pov_ = nullptr;
    CQorImagePreview* preview_ = nullptr;
    CQorImagePreview* viewportImage_ = nullptr;
    CQorImagePreview* viewportSwatch_ = nullptr;
    CQorImagePreview* glowSwatch_ = nullptr;
    CQorImagePreview* subsurfaceSwatch_ = nullptr;
    QProgressBar* previewProgress_ = nullptr;
    QProgressBar* viewportProgress_ = nullptr;
    QWidget* inputFrame_ = nullptr;
    CQorEditShaderInputDialog* inputs_ = nullptr;
    QTimer* buildTimer_ = nullptr;

    int32_t currentId_ = -1;
    // The current material changed since its large preview was asked for.
    bool largeDue_ = false;
    // The materials changed in the burst, whose names the list shows again; past kMostChanged the
    // whole list is filled again. A shader changed: the slot lists and the current material.
    std::vector<int32_t> changed_;
    bool listDue_ = false;
    bool shadersDue_ = false;
    std::array<int32_t, 4> slotShaders_{-1, -1, -1, -1};
    int32_t slot_ = 1;
    double mediaDistance_ = 1.0;
    double mediaRange_ = 100.0;
    double mediaJitter_ = 0.1;
    int32_t mediaAaLevel_ = 4;
    double mediaAaThreshold_ = 0.1;
    double mediaDensity_ = 1.0;
    QorHistoryRecord* gesture_ = nullptr;
    std::unique_ptr<QorMaterialViewportBuild> building_;
    qint64 largeKey_ = 0;
    bool filling_ = false;
};
