// The channel tree's item model against the engine's listing and the editor's own tree, on the scene
// with a keyed track on each kind of owner: the same rows, texts, images and colours, with and without keyless
// channels; every channel found by its handle and back; the active channel's row alone bold; a
// channel's row taken out with the rows, expansion and selection of the others kept; and Qt's own
// checks of a model's answers.

// The engine's history headers name a field "slots", which Qt's headers make a keyword: first.
#include "commands/AnimationSceneFixture.h"

#include "editors/animation/CQorEditAnimation.h"
#include "editors/animation/QorChannelTreeModel.h"
#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QSignalSpy>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

namespace {

using commands_test::AnimationSceneFixture;

struct ModelRow {
    int depth = 0;
    std::string text;
    int image = 0;
    QRgb color = 0;
    bool bold = false;
    bool operator==(const ModelRow&) const = default;
};

void PrintTo(const ModelRow& r, std::ostream* out) {
    *out << r.depth << " '" << r.text << "' image " << r.image << " colour " << std::hex << r.color << std::dec
         << (r.bold ? " bold" : "");
}

void AppendModelRows(const QAbstractItemModel& model, const QModelIndex& parent, int depth,
                     std::vector<ModelRow>& rows) {
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex at = model.index(r, 0, parent);
        rows.push_back({depth, at.data().toString().toStdString(), at.data(QorChannelTreeModel::kImageRole).toInt(),
                        at.data(Qt::ForegroundRole).value<QBrush>().color().rgb(),
                        at.data(Qt::FontRole).value<QFont>().bold()});
        AppendModelRows(model, at, depth + 1, rows);
    }
}

// The listing's rows as the model should give them, with no row bold.
void AppendListedRows(const QorChannelTreeItem& item, int depth, std::vector<ModelRow>& rows) {
    rows.push_back({depth, item.text, item.image,
                    QColor(static_cast<int>(item.color & 0xFF), static_cast<int>((item.color >> 8) & 0xFF),
                           static_cast<int>((item.color >> 16) & 0xFF))
                        .rgb(),
                    false});
    for (const QorChannelTreeItem& child : item.children)
        AppendListedRows(child, depth + 1, rows);
}

// Takes the channel out of the listing; false when it is not there.
bool EraseChannel(QorChannelTreeItem& item, const QorChannelHandle& channel) {
    for (auto it = item.children.begin(); it != item.children.end(); ++it) {
        if (it->isChannel && it->handle == channel) {
            item.children.erase(it);
            return true;
        }
        if (EraseChannel(*it, channel))
            return true;
    }
    return false;
}

std::vector<ModelRow> ModelRows(const QAbstractItemModel& model) {
    std::vector<ModelRow> rows;
    AppendModelRows(model, {}, 0, rows);
    return rows;
}

void AppendChannels(const QorChannelTreeItem& item, std::vector<QorChannelHandle>& channels) {
    if (item.isChannel)
        channels.push_back(item.handle);
    for (const QorChannelTreeItem& child : item.children)
        AppendChannels(child, channels);
}

// The model checker's complaints, which it gives as warnings.
std::vector<std::string> complaints;

void Collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        complaints.push_back(text.toStdString());
}

class ChannelTreeModel : public AnimationSceneFixture {
protected:
    ChannelTreeModel() {
        editor = std::make_unique<CQorEditAnimation>(global, engine.GetCommandTable());
        editor->show();
        QApplication::processEvents();
    }
    ~ChannelTreeModel() override { editor.reset(); }

    const QAbstractItemModel& Today() { return *editor->findChild<QTreeView*>("channelTree")->model(); }

    QorChannelTreeModel model{[](int32_t) { return QIcon(); }};
    std::unique_ptr<CQorEditAnimation> editor;
};

TEST_F(ChannelTreeModel, ListsTheRowsOfTheEditorsTree) {
    complaints.clear();
    const QtMessageHandler before = qInstallMessageHandler(Collect);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    for (const QorChannelTreeOptions options : {QorChannelTreeOptions{false, false}, QorChannelTreeOptions{false, true},
                                                QorChannelTreeOptions{true, false}}) {
        editor->SetTreeOptions(options);
        model.Reset(BuildChannelTree(global, options));
        const std::vector<ModelRow> rows = ModelRows(model);
        std::vector<ModelRow> listed;
        AppendListedRows(BuildChannelTree(global, options), 0, listed);
        EXPECT_EQ(rows, listed) << options.selectedItemsOnly << options.showInactiveMembers;
        EXPECT_EQ(rows, ModelRows(Today())) << options.selectedItemsOnly << options.showInactiveMembers;
        EXPECT_EQ(model.GetRowTotal(), static_cast<int>(rows.size()));
    }
    qInstallMessageHandler(before);
    EXPECT_TRUE(complaints.empty()) << ::testing::PrintToString(complaints);
}

TEST_F(ChannelTreeModel, FindsEveryChannelAndShowsTheActiveOneBold) {
    model.Reset(BuildChannelTree(global, {false, true}));
    std::vector<QorChannelHandle> channels;
    AppendChannels(BuildChannelTree(global, {false, true}), channels);
    ASSERT_GT(channels.size(), 10u);
    for (const QorChannelHandle& channel : channels) {
        const QModelIndex at = model.IndexOf(channel);
        ASSERT_TRUE(at.isValid());
        EXPECT_EQ(model.ChannelOf(at), channel);
        EXPECT_EQ(model.ItemAt(at)->handle, channel);
    }
    EXPECT_EQ(model.ChannelOf(model.index(0, 0)).owner, QorChannelHandle::kNone);
    EXPECT_FALSE(model.IndexOf(QorChannelHandle{}).isValid());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.SetBoldChannel(channels[3]);
    model.SetBoldChannel(channels[5]);
    EXPECT_EQ(changed.count(), 3);
    int bold = 0;
    for (const ModelRow& row : ModelRows(model))
        bold += row.bold ? 1 : 0;
    EXPECT_EQ(bold, 1);
    EXPECT_TRUE(model.IndexOf(channels[5]).data(Qt::FontRole).value<QFont>().bold());
    // An unlisted channel makes no row bold; a rebuilt listing starts with none.
    model.SetBoldChannel(QorChannelHandle{});
    EXPECT_FALSE(model.IndexOf(channels[5]).data(Qt::FontRole).value<QFont>().bold());
    model.SetBoldChannel(channels[5]);
    model.Reset(BuildChannelTree(global, {false, true}));
    EXPECT_FALSE(model.IndexOf(channels[5]).data(Qt::FontRole).value<QFont>().bold());
}

// A channel whose keys are all gone leaves the editor's tree without a rebuild: its row goes, its
// later siblings move up, and what a view holds of the other rows (open branches, selection, the
// caret, the bold row) stays on them. First, middle and last of a parent's channels.
TEST_F(ChannelTreeModel, RemovesAChannelsRowAndKeepsTheOthers) {
    complaints.clear();
    const QtMessageHandler before = qInstallMessageHandler(Collect);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QTreeView view;
    view.setModel(&model);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const int which : {0, 3, -1}) {
        QorChannelTreeItem listing = BuildChannelTree(global, {false, true});
        model.Reset(listing);
        // A parent of several channels: the box's transform.
        std::vector<QorChannelHandle> channels;
        AppendChannels(listing, channels);
        QModelIndex xform;
        for (const QorChannelHandle& channel : channels) {
            const QModelIndex at = model.IndexOf(channel);
            if (model.rowCount(at.parent()) > 5 && at.parent().data().toString() == "XForm") {
                xform = at.parent();
                break;
            }
        }
        ASSERT_TRUE(xform.isValid());
        const int count = model.rowCount(xform);
        const int row = which >= 0 ? which : count - 1;
        const QorChannelHandle gone = model.ChannelOf(model.index(row, 0, xform));
        const QorChannelHandle next = row + 1 < count ? model.ChannelOf(model.index(row + 1, 0, xform)) : gone;
        const QorChannelHandle first = model.ChannelOf(model.index(row == 0 ? 1 : 0, 0, xform));
        for (QModelIndex at = xform; at.isValid(); at = at.parent())
            view.expand(at);
        view.selectionModel()->select(model.IndexOf(next), QItemSelectionModel::Select);
        view.selectionModel()->select(model.IndexOf(first), QItemSelectionModel::Select);
        view.selectionModel()->setCurrentIndex(model.IndexOf(next), QItemSelectionModel::NoUpdate);
        model.SetBoldChannel(next);
        const QPersistentModelIndex kept(model.IndexOf(next));

        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        ASSERT_TRUE(model.RemoveChannel(gone)) << which;
        EXPECT_FALSE(model.RemoveChannel(gone));
        EXPECT_EQ(removed.count(), 1);
        ASSERT_TRUE(EraseChannel(listing, gone));
        std::vector<ModelRow> expected;
        AppendListedRows(listing, 0, expected);
        std::vector<ModelRow> rows = ModelRows(model);
        // The bold row moved up with its channel; it goes with a channel removed while bold.
        int bold = 0;
        for (ModelRow& r : rows) {
            bold += r.bold ? 1 : 0;
            r.bold = false;
        }
        EXPECT_EQ(bold, next != gone ? 1 : 0);
        if (next != gone) {
            EXPECT_TRUE(model.IndexOf(next).data(Qt::FontRole).value<QFont>().bold());
        }
        EXPECT_EQ(rows, expected) << which;
        EXPECT_EQ(model.GetRowTotal(), static_cast<int>(expected.size()));
        EXPECT_EQ(model.GetChannelCount(), static_cast<int>(channels.size()) - 1);
        EXPECT_EQ(model.rowCount(xform), count - 1);
        EXPECT_FALSE(model.IndexOf(gone).isValid());
        for (const QorChannelHandle& channel : channels) {
            if (channel == gone)
                continue;
            const QModelIndex at = model.IndexOf(channel);
            ASSERT_TRUE(at.isValid());
            EXPECT_EQ(model.ChannelOf(at), channel);
            EXPECT_EQ(model.index(at.row(), 0, at.parent()), at);
        }
        EXPECT_TRUE(view.isExpanded(xform));
        EXPECT_TRUE(view.selectionModel()->isSelected(model.IndexOf(first)));
        if (next != gone) {
            EXPECT_EQ(QModelIndex(kept), model.IndexOf(next));
            EXPECT_TRUE(view.selectionModel()->isSelected(model.IndexOf(next)));
            EXPECT_EQ(view.currentIndex(), model.IndexOf(next));
        }
    }
    qInstallMessageHandler(before);
    EXPECT_TRUE(complaints.empty()) << ::testing::PrintToString(complaints);
}

} // namespace
