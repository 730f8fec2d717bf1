#pragma once

#include "core/QorMessageClient.h"
#include "editors/shader/QorSurfaceMaterialsModel.h"

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class CQorEditShader;
class CQorMaterialPaletteView;
class QComboBox;
class QLineEdit;
class QListWidget;
class QScrollBar;
class QModelIndex;
class QTreeView;
class QorComboRowsModel;
class QorMaterial;
class QorSurfaceInfo;
class QorToolTipHelper;
class QorWorldNode;

// The "Material Selector" page: the material list and the current material's shaders and
// textures with jumps to their pages; the scrolling palette of thumbnails; the preview options,
// which rebuild the preview scene; and the tree of every node's surfaces with their material and
// shaders, where the current material is assigned (one undo step) or acquired and a surface's
// mapping adjusted. Rows hold node and surface ids, never engine pointers.
class CQorEditShaderSelector : public QWidget, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditShaderSelector";
    static constexpr const char* kNone = "---";
    static constexpr const char* kAssignDescription = "Surface(s) Material Change";
    // Control ids.
    enum Control : int32_t {
        kMaterialList = 1295,
        kMaterialName = 1253,
        kEditMaterial = 1807,
        kShaderList = 1460,
        kEditShader = 1806,
        kTextureList = 1808,
        kEditTexture = 1809,
        kPalette = 1013,
        kPaletteScroll = 1723,
        kShowBackground = 1810,
        kTwoLights = 1720,
        kAmbientLight = 1722,
        kUvwMapping = 2887,
        kAntiAliasing = 1721,
        kMedia = 1714,
        kTree = 1812,
        kSelectMaterialSurfaces = 1841,
        kSelectAllSurfaces = 1676,
        kAcquireMaterial = 1814,
        kAssignMaterial = 1813,
        kAdjustMapping = 1842,
    };
    static constexpr int32_t kObjectRadios[8] = {1183, 1184, 1185, 1186, 2872, 2873, 2874, 2875};
    // Tree rows: the node id, and the surface record's id (-1 on a node row).
    static constexpr int kNodeRole = QorSurfaceMaterialsModel::kNodeRole;
    static constexpr int kSurfaceRole = QorSurfaceMaterialsModel::kSurfaceRole;
    // The changed materials a catch-up looks up one by one; more fill the list again.
    static constexpr size_t kMostRenamed = 16;

    CQorEditShaderSelector(CQorEditShader& host, QWidget* parent = nullptr);
    ~CQorEditShaderSelector() override;

    void FillMaterialList();
    // id -1: none.
    void ShowMaterial(int32_t materialId);
    void DrawPalette();
    void UpdatePaletteScroll();
    void UpdatePaletteTips();
    void FillTree();
    void UpdateSelectedSurfaces();
    void UpdateSurfaceButtons();

    // The palette's scroll moves: a signed step clamped to 0 .. r.
    void ScrollBy(int32_t move);
    void ScrollTo(int32_t position);

    // The buttons' work.
    void SelectMaterialSurfaces();
    void SelectAllSurfaces();
    void AcquireMaterial();
    void AssignMaterial();
    void AdjustMapping();
    // A preview object's button or an option's box clicked: that value into the editing state, then
    // the preview made again.
    void OnPreviewObject(int32_t object);
    void OnPreviewFlag(int32_t flag, bool on);
    void OnPreviewOption();

    // Shows what the messages and the window's notices of the burst changed; true when thumbnails
    // went stale and are to be rendered again.
    bool CatchUp(uint32_t lists);

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

    // --- State, for the tests ---
    QWidget* GetControl(int32_t id) const;
    QTreeView* GetTree() const { return tree_; }
    QorSurfaceMaterialsModel* GetTreeRows() const { return treeRows_; }
    CQorMaterialPaletteView* GetPaletteView() const { return palette_; }
    QScrollBar* GetScrollBar() const { return scroll_; }
    QorToolTipHelper* GetPaletteTips() const { return tips_; }
    int32_t GetCurrentMaterialId() const { return currentId_; }
    int32_t GetHoveredMaterialId() const { return hoveredId_; }
    int32_t GetSelectedTextureId() const { return selectedTextureId_; }
    // (node id, surface record id) of each selected surface row.
    const std::vector<std::pair<int32_t, int32_t>>& GetSelectedSurfaces() const { return selected_; }
    int32_t GetScrollPosition() const { return position_; }
    int32_t GetPaletteOffset() const { return offset_; }
    int32_t GetScrollRange() const { return range_; }
    int32_t GetPageSize() const { return page_; }
    // Column 0 of the surface row, or an invalid index.
    QModelIndex FindSurfaceRow(int32_t nodeId, int32_t surfaceId) const;

private:
    void Build();
    QorSurfaceMaterialsModel::Shown SurfaceColumns(const QorSurfaceInfo& info) const;
    QorMaterial* FindMaterial(int32_t id) const;
    QorSurfaceInfo* FindSurface(int32_t nodeId, int32_t surfaceId) const;
    std::vector<int32_t> MaterialIds() const;
    // A material changed in the burst: its name is shown again at the catch-up.
    void NoteChanged(int32_t materialId);
    void ShowNames();
    void OnTreeSelection(const std::vector<QModelIndex>& selectedNodes, bool nodeDeselected);
    void KeepSelectedRows();
    void OnPaletteMove(int x, int y);
    void OnPaletteClick();
    void OnScrollAction(int action);

    CQorEditShader& host_;
    std::map<int32_t, QWidget*> controls_;
    QComboBox* materials_ = nullptr;
    QorComboRowsModel* materialRows_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* shaders_ = nullptr;
    QListWidget* textures_ = nullptr;
    CQorMaterialPaletteView* palette_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QTreeView* tree_ = nullptr;
    QorSurfaceMaterialsModel* treeRows_ = nullptr;
    QorToolTipHelper* tips_ = nullptr;
    // The material of each palette tip, by tip index.
    std::vector<int32_t> tipMaterials_;

    int32_t currentId_ = -1;
    // Between the two announcements of a reset: the scene is being freed.
    bool sceneGoing_ = false;
    int32_t hoveredId_ = -1;
    int32_t selectedTextureId_ = -1;
    std::vector<std::pair<int32_t, int32_t>> selected_;
    int32_t position_ = 0;
    int32_t offset_ = 0;
    int32_t range_ = 0;
    int32_t page_ = 0;
    bool canScroll_ = false;
    bool filling_ = false;
    // What the messages of the burst left to catch up with: changed_ holds the materials changed
    // (their names shown again) while the list as a whole need not be filled again.
    std::vector<int32_t> changed_;
    bool treeDue_ = false;
    bool listDue_ = false;
    bool materialDue_ = false;
    bool thumbnailsDue_ = false;
    // The materials the palette was laid out for: the scroll range follows their count.
    int32_t laidOut_ = 0;
};
