#pragma once

#include "core/QorString.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class QorHistoryManager;
class QorHistoryRecord;
class QorMessageManager;
class QorModifierCtrCollapsed;
class QorObject;
class QorResource;
class QorSurfaceInfo;
class QorSurfaceInfoList;
class QorSurfaceSelection;
class QorSurfaceToolDescriptor;
class QorWorldNode;

// Where the surface tools record their undo steps and announce their changes. The global engine
// object installs its own; either may be null (nothing is recorded or announced).
struct QorSurfaceToolContext {
    QorHistoryManager* history = nullptr;
    QorMessageManager* bus = nullptr;
};

// A tool of the side bar's Surfaces page: it acts on the records selected there for one node. The
// surface tools panel makes one tool of every registered descriptor when it opens for a node, asks
// each whether it applies to the selection and shows the page of each that does.
class QorSurfaceTool {
public:
    static constexpr int32_t kBroadcastParam = 255;

    // The records' owner is the node the tool works on.
    QorSurfaceTool(QorSurfaceInfoList* records, QorSurfaceSelection* selection,
                   const QorSurfaceToolDescriptor* descriptor);
    QorSurfaceTool(const QorSurfaceTool&) = delete;
    QorSurfaceTool& operator=(const QorSurfaceTool&) = delete;
    virtual ~QorSurfaceTool() = default;

    // Whether the tool applies to the selected records on a node that is (not) editable; false in
    // the base.
    virtual bool IsAvailable(const QorSurfaceSelection* selected, bool editable);
    // The class the page of the tool is made for.
    virtual const char* GetClassName() const = 0;

    QorSurfaceInfoList* GetSurfaceInfos() const { return records_; }
    QorSurfaceSelection* GetSelection() const { return selection_; }
    const QorSurfaceToolDescriptor* GetDescriptor() const { return descriptor_; }
    // The descriptor's category, kept for the pages; nothing in the engine reads it.
    int32_t GetCategory() const { return category_; }
    // The node the records belong to, or null.
    QorWorldNode* GetNode() const;
    bool IsExpanded() const { return expanded_; }
    void SetExpanded(bool expanded) { expanded_ = expanded; }

    // The editable flag: the node's stack is not empty and its first entry is the editable
    // resource constructor.
    static bool IsEditable(const QorWorldNode& node);
    // The resource the editable constructor holds (an Object or a Curves resource), or null.
    static QorResource* GetEditableResource(const QorWorldNode& node);
    // That resource when it is an Object (resource kind 3), else null.
    static QorObject* GetEditableObject(const QorWorldNode& node);
    // Evaluates the node's stack after a step that only took surfaces out of its editable Object,
    // put back surfaces the history kept, or changed those of the record ids: the result hands on
    // its copies of every other surface instead of copying them again.
    static void EvaluateKeepingCopies(QorWorldNode& node, std::unordered_set<int32_t> changedRecordIds);

    // Installs where every tool records and sends; returns the one it replaces.
    static QorSurfaceToolContext SetContext(const QorSurfaceToolContext& context);
    static QorSurfaceToolContext GetContext();

protected:
    int32_t GetSelectedCount() const;
    // Null outside the selection.
    QorSurfaceInfo* GetSelected(int index) const;
    // The ids of the selected records, copied: the operations that remove records shrink the very
    // list the selection points into.
    std::vector<int32_t> CopySelectedIds() const;
    // Whether every record of the selection is of the surface kind (and there is at least one).
    static bool AllOfKind(const QorSurfaceSelection* selected, int32_t kind);
    QorModifierCtrCollapsed* GetEditableConstructor() const;
    void Push(QorHistoryRecord* record) const;
    void Send(const char* sender, int32_t id, int32_t param) const;
    void Rebuild() const;
    void UpdateSurfaceList() const;
    // Evaluates the node's stack again.
    void EvaluateNode() const;

private:
    QorSurfaceInfoList* records_;
    QorSurfaceSelection* selection_;
    const QorSurfaceToolDescriptor* descriptor_;
    int32_t category_ = 0;
    bool expanded_ = false;
};
