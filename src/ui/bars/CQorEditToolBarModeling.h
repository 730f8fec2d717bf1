#pragma once

#include "core/QorMessageClient.h"
#include "ui/bars/CQorDialogToolBar.h"

#include <cstdint>
#include <vector>

class CQorNumericEdit;
class QLabel;
class QorGlobal;

// The modelling bar a surface or curves editor shows in place of the create buttons. It is a remote
// control: a click only sends the editor's request; which button looks pressed, what a counter
// shows and what is enabled all come back from the editor as messages, so the bar keeps no editor
// state. The sections' expanded bytes live in the editor's bridge, so a bar rebuilt at the next
// opening shows them as the user left them.
class CQorEditToolBarModeling : public CQorDialogToolBar, public QorMessageClient {
    Q_OBJECT
public:
    enum class Entry : int32_t {
        kButton, // sends request; stateId sets its pressed look
        kField,  // a read-only counter; stateId sets its value
        kSlash,  // the "/" between the selected count and the total
        kGap,
    };
    struct Row {
        int section;
        Entry entry;
        const char* tooltip; // buttons only
        const char* icon;    // buttons only
        int32_t request;
        int32_t stateId;
        int32_t enableId;
    };
    struct Table {
        const char* clientName;
        int32_t bridgeKind; // QorEditorBridge kind whose state holds the section bytes
        std::vector<const char*> sections;
        std::vector<Row> rows;
    };
    static const Table& CurvesTable();
    static const Table& NURBSTable();
    static const Table& PolyTable();

    static constexpr QSize kButtonSize{22, 22};
    static constexpr QSize kFieldSize{34, 18};

    // global is not owned and outlives the bar.
    CQorEditToolBarModeling(QorGlobal& global, const Table& table, QWidget* parent = nullptr);
    ~CQorEditToolBarModeling() override;

    const Table& GetTable() const { return table_; }
    // The control of a table row (null for gaps); rows index the table.
    QWidget* GetControl(int row) const;
    // The first button whose tooltip is the text; null when none has it.
    CQorPushButton* FindButton(const char* tooltip) const;
    // The fields in table order.
    int GetFieldCount() const { return static_cast<int>(fields_.size()); }
    CQorNumericEdit* GetField(int index) const;
    int32_t GetFieldValue(int index) const;

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override;

private:
    QorGlobal& global_;
    const Table& table_;
    // One per row, null for gaps.
    std::vector<QWidget*> controls_;
    std::vector<CQorNumericEdit*> fields_;
    // The fields' integers, stable in address: the edits are bound to them.
    std::vector<int32_t> values_;
};

class CQorEditToolBarModelingCurves : public CQorEditToolBarModeling {
    Q_OBJECT
public:
    explicit CQorEditToolBarModelingCurves(QorGlobal& global, QWidget* parent = nullptr)
        : CQorEditToolBarModeling(global, CurvesTable(), parent) {}
};

class CQorEditToolBarModelingNURBS : public CQorEditToolBarModeling {
    Q_OBJECT
public:
    explicit CQorEditToolBarModelingNURBS(QorGlobal& global, QWidget* parent = nullptr)
        : CQorEditToolBarModeling(global, NURBSTable(), parent) {}
};

class CQorEditToolBarModelingPoly : public CQorEditToolBarModeling {
    Q_OBJECT
public:
    explicit CQorEditToolBarModelingPoly(QorGlobal& global, QWidget* parent = nullptr)
        : CQorEditToolBarModeling(global, PolyTable(), parent) {}
};
