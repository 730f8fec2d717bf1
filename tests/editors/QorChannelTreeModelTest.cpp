// The channel tree's item model against the editor's tree of today, on the scene with a keyed track
// on each kind of owner: the same rows, texts, images and colours, with and without keyless
// channels; every channel found by its handle and back; the active channel's row alone bold; and
// Qt's own checks of a model's answers.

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

} // namespace
