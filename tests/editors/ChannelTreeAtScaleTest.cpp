// The animation editor's channel tree at a few hundred keyed channels, worked as a user works it:
// the rows, their texts, images, colours and order against the engine's channel listing; the
// channels a click, a Ctrl or Shift click and the arrow keys choose, as the curve view draws them;
// a double click making one active; keys reaching the editor's words; no menu on a right click; and
// the tree built again by a filter word. The tree is read through its item model only, so the
// same cases hold whatever makes its rows.

// The engine's history headers name a field "slots", which Qt's headers make a keyword: first.
#include "commands/AnimationSceneFixture.h"

#include "command/QorScriptManager.h"
#include "command/QorScriptProcessor.h"
#include "editors/animation/CQorEditAnimation.h"
#include "scene/QorNodeProperties.h"
#include "support/UserInput.h"
#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace user = vantor_test::user;
using commands_test::AnimationSceneFixture;
using View = QorCurveView;

constexpr int kKeyed = 300;

// One row as the user sees it.
struct ChannelRowText {
    int depth = 0;
    std::string text;
    int image = 0;
    // 0x00BBGGRR for channel rows, -1 for the others.
    int64_t color = -1;
    bool operator==(const ChannelRowText&) const = default;
};

void PrintTo(const ChannelRowText& r, std::ostream* out) {
    *out << r.depth << " '" << r.text << "' image " << r.image << " colour " << r.color;
}

std::string KeyedName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "Keyed %03d", i);
    return name;
}

class ChannelTreeAtScale : public AnimationSceneFixture {
protected:
    ChannelTreeAtScale() {
        QorWorld* world = global.GetWorld();
        tracks.resize(kKeyed);
        // Made out of name order, so that the tree's sort has work to do.
        for (int n = 0; n < kKeyed; ++n) {
            const int i = (n * 7) % kKeyed;
            auto* node = new QorWorldNode(world, world->GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf,
                                          3, new QorNodeProperties());
            node->SetName(QorString(KeyedName(i).c_str()));
            world->GetRoot()->AddChild(node);
            tracks[i] = node->GetTransform().GetAt(0);
            Key(tracks[i], {{0, static_cast<double>(i)}, {10, static_cast<double>(i + 1)}});
        }
        editor = std::make_unique<CQorEditAnimation>(global, engine.GetCommandTable());
        editor->resize(900, 600);
        EXPECT_TRUE(user::Activate(editor.get()));
        global.GetScriptManager().GetProcessor().SetAnimationEditorQuery([this] { return editor != nullptr; });
    }
    ~ChannelTreeAtScale() override {
        global.GetScriptManager().GetProcessor().SetAnimationEditorQuery(nullptr);
        editor.reset();
    }

    QTreeView& Tree() { return *editor->findChild<QTreeView*>("channelTree"); }
    const QAbstractItemModel& Model() { return *Tree().model(); }

    static int64_t ColorOf(const QorController& track) {
        return static_cast<int64_t>(
            QorChannelTreeItem::PackColor(track.GetColor().r, track.GetColor().g, track.GetColor().b));
    }
    // Every row of the tree, open or not, depth first.
    std::vector<ChannelRowText> Rows() {
        std::vector<ChannelRowText> rows;
        AppendRows(QModelIndex(), 0, rows);
        return rows;
    }
    void AppendRows(const QModelIndex& parent, int depth, std::vector<ChannelRowText>& rows) {
        for (int r = 0; r < Model().rowCount(parent); ++r) {
            const QModelIndex index = Model().index(r, 0, parent);
            ChannelRowText row{depth, index.data(Qt::DisplayRole).toString().toStdString(),
                               index.data(CQorEditAnimation::kImageRole).toInt()};
            const bool channel = row.image == QorChannelTreeItem::kImageChannelOther ||
                                 (row.image >= QorChannelTreeItem::kImageChannelBool &&
                                  row.image <= QorChannelTreeItem::kImageChannelReal);
            if (channel) {
                const QColor c = index.data(Qt::ForegroundRole).value<QBrush>().color();
                row.color = static_cast<int64_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
            }
            rows.push_back(std::move(row));
            AppendRows(index, depth + 1, rows);
        }
    }
    // The engine's listing of the same channels, as rows.
    static void AppendListed(const QorChannelTreeItem& item, int depth, std::vector<ChannelRowText>& rows) {
        rows.push_back({depth, item.text, item.image, item.isChannel ? static_cast<int64_t>(item.color) : -1});
        for (const QorChannelTreeItem& child : item.children)
            AppendListed(child, depth + 1, rows);
    }
    std::vector<ChannelRowText> Listed(const QorChannelTreeOptions& options = {}) {
        std::vector<ChannelRowText> rows;
        AppendListed(BuildChannelTree(global, options), 0, rows);
        return rows;
    }
    // The texts of the items the listing selects: the nodes selected in the scene.
    static void AppendSelected(const QorChannelTreeItem& item, std::vector<std::string>& texts) {
        if (item.selected)
            texts.push_back(item.text);
        for (const QorChannelTreeItem& child : item.children)
            AppendSelected(child, texts);
    }
    std::vector<std::string> ListedSelected(const QorChannelTreeOptions& options = {}) {
        std::vector<std::string> texts;
        AppendSelected(BuildChannelTree(global, options), texts);
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // The row reached by the texts from the top.
    QModelIndex At(const std::vector<std::string>& path) {
        QModelIndex at;
        for (const std::string& text : path) {
            QModelIndex next;
            for (int r = 0; r < Model().rowCount(at) && !next.isValid(); ++r) {
                const QModelIndex child = Model().index(r, 0, at);
                if (child.data().toString().toStdString() == text)
                    next = child;
            }
            EXPECT_TRUE(next.isValid()) << text;
            if (!next.isValid())
                return {};
            at = next;
        }
        return at;
    }
    std::string Root() const { return global.GetWorld()->GetRoot()->GetName().ToStdString(); }
    QModelIndex NodeRow(int i) { return At({"All", Root(), KeyedName(i)}); }
    QModelIndex ChannelRow(int i) {
        const QModelIndex xform = At({"All", Root(), KeyedName(i), "XForm"});
        return Model().index(0, 0, xform);
    }

    // The row brought into sight, then clicked at window coordinates.
    void ClickRow(const QModelIndex& index, Qt::KeyboardModifiers modifiers = {},
                  Qt::MouseButton button = Qt::LeftButton) {
        Tree().scrollTo(index);
        QApplication::processEvents();
        user::Click(Tree().viewport(), button, modifiers, Tree().visualRect(index).center());
        QApplication::processEvents();
    }
    void DoubleClickRow(const QModelIndex& index) {
        ClickRow(index);
        user::DoubleClick(Tree().viewport(), Qt::LeftButton, {}, Tree().visualRect(index).center());
        QApplication::processEvents();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        user::Key(editor.get(), key, modifiers);
        QApplication::processEvents();
    }
    using AnimationSceneFixture::Key;
    // Opens the node's branch and its "XForm" with the keyboard, as a user would.
    void OpenByKeys(int i) {
        ClickRow(NodeRow(i));
        Key(Qt::Key_Right);
        Key(Qt::Key_Down);
        Key(Qt::Key_Right);
    }

    // The tracks the curve view draws keys of.
    std::set<const QorController*> Drawn() {
        std::set<const QorController*> drawn;
        for (const View::HitRecord& hit : editor->GetView().GetHits())
            if (hit.kind == View::kHitKey)
                drawn.insert(editor->Resolve(hit.channel));
        return drawn;
    }
    std::vector<std::string> SelectedTexts() {
        std::vector<std::string> texts;
        for (const QModelIndex& index : Tree().selectionModel()->selectedIndexes())
            texts.push_back(index.data().toString().toStdString());
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    std::vector<QorController*> tracks;
    std::unique_ptr<CQorEditAnimation> editor;
};

TEST_F(ChannelTreeAtScale, RowsTextsImagesColoursAndOrderAreTheEnginesListing) {
    const std::vector<ChannelRowText> rows = Rows();
    ASSERT_EQ(rows, Listed());

    // The keyed nodes in name order under the scene's root, each with its one keyed channel under
    // "XForm" in the channel's colour.
    const QModelIndex root = At({"All", Root()});
    ASSERT_TRUE(root.isValid());
    std::vector<std::string> keyed;
    for (int r = 0; r < Model().rowCount(root); ++r) {
        const std::string text = Model().index(r, 0, root).data().toString().toStdString();
        if (text.rfind("Keyed ", 0) == 0)
            keyed.push_back(text);
    }
    ASSERT_EQ(keyed.size(), static_cast<size_t>(kKeyed));
    EXPECT_TRUE(std::is_sorted(keyed.begin(), keyed.end()));
    for (int i : {0, 149, kKeyed - 1}) {
        const QModelIndex channel = ChannelRow(i);
        ASSERT_TRUE(channel.isValid()) << i;
        EXPECT_EQ(channel.data().toString().toStdString(), tracks[i]->GetName().ToStdString());
        EXPECT_EQ(channel.data(CQorEditAnimation::kImageRole).toInt(), QorChannelTreeItem::kImageChannelReal);
        EXPECT_EQ(Model().rowCount(channel.parent()), 1) << i;
        EXPECT_FALSE(Tree().isExpanded(NodeRow(i))) << i;
    }
    EXPECT_TRUE(Tree().isExpanded(At({"All"})));
    EXPECT_TRUE(Tree().isExpanded(root));
    // The scene's selected nodes selected, no channel: no curve drawn.
    EXPECT_EQ(SelectedTexts(), ListedSelected());
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(ChannelTreeAtScale, ClicksAndKeysChooseTheChannelsDrawn) {
    // Arrow keys walk down into a node far down the list and select what they reach.
    OpenByKeys(250);
    ASSERT_TRUE(Tree().isExpanded(NodeRow(250)));
    ASSERT_TRUE(Tree().isExpanded(ChannelRow(250).parent()));
    EXPECT_EQ(SelectedTexts(), std::vector<std::string>{"XForm"});
    Key(Qt::Key_Down);
    EXPECT_EQ(Tree().currentIndex(), ChannelRow(250));
    // Keys select without a click; the view draws on the next click.
    ClickRow(ChannelRow(250));
    EXPECT_EQ(Drawn(), (std::set<const QorController*>{tracks[250]}));

    // Ctrl adds a second channel, and takes it away again.
    OpenByKeys(10);
    ClickRow(ChannelRow(250));
    ClickRow(ChannelRow(10), Qt::ControlModifier);
    EXPECT_EQ(Drawn(), (std::set<const QorController*>{tracks[10], tracks[250]}));
    ClickRow(ChannelRow(250), Qt::ControlModifier);
    EXPECT_EQ(Drawn(), (std::set<const QorController*>{tracks[10]}));

    // Shift selects the rows between, the node rows among them; only channels are drawn.
    ClickRow(ChannelRow(10));
    ClickRow(NodeRow(12), Qt::ShiftModifier);
    const std::string name = tracks[10]->GetName().ToStdString();
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{KeyedName(11), KeyedName(12), name}));
    EXPECT_EQ(Drawn(), (std::set<const QorController*>{tracks[10]}));

    // A double click makes the channel active, its row bold and its first key the fields' numbers.
    DoubleClickRow(ChannelRow(250));
    EXPECT_EQ(editor->GetSelectionKind(), View::kSelectChannel);
    EXPECT_EQ(editor->Resolve(editor->GetActiveChannel()), tracks[250]);
    EXPECT_TRUE(ChannelRow(250).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(ChannelRow(10).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(editor->GetTimeEdit()->text().toStdString(), "0");
    EXPECT_EQ(editor->GetValueEdit()->text().toStdString(), "250");
    // On a row that is not a channel it ends the active channel.
    DoubleClickRow(NodeRow(250));
    EXPECT_EQ(editor->GetSelectionKind(), View::kSelectNone);
    EXPECT_FALSE(ChannelRow(250).data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(ChannelTreeAtScale, KeysReachTheWordsAndARightClickOpensNoMenu) {
    ClickRow(NodeRow(200));
    QorScriptManager& scripts = global.GetScriptManager();
    const int before = scripts.GetHistoryCount();
    Key(Qt::Key_G);
    ASSERT_EQ(scripts.GetHistoryCount(), before + 1);
    EXPECT_EQ(scripts.GetHistoryEntry(scripts.GetHistoryCount() - 1)->command.ToStdString(),
              "AniEditor.showgrid -toggle");

    OpenByKeys(100);
    ClickRow(ChannelRow(100), {}, Qt::RightButton);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(Rows(), Listed());
}

TEST_F(ChannelTreeAtScale, AFilterWordBuildsTheTreeAgainWithNoChannelChosen) {
    OpenByKeys(42);
    ClickRow(ChannelRow(42));
    ASSERT_EQ(Drawn(), (std::set<const QorController*>{tracks[42]}));
    // Every track listed, keyless ones too.
    ASSERT_TRUE(Run("AniEditor.showinactivemembers -on").done);
    QApplication::processEvents();
    EXPECT_EQ(Rows(), Listed({false, true}));
    EXPECT_EQ(SelectedTexts(), ListedSelected({false, true}));
    EXPECT_GT(Model().rowCount(ChannelRow(42).parent()), 1);
    // A rebuilt tree starts closed and chooses no channel: the view draws none once asked again.
    EXPECT_FALSE(Tree().isExpanded(NodeRow(42)));
    ClickRow(NodeRow(42));
    EXPECT_TRUE(Drawn().empty());
    ASSERT_TRUE(Run("AniEditor.showinactivemembers -off").done);
    QApplication::processEvents();
    EXPECT_EQ(Rows(), Listed());
    EXPECT_EQ(SelectedTexts(), ListedSelected());
}

// Nodes made while the editor is open are listed once the event loop turns: a node is announced while
// it is made, before it has its place in the tree.
TEST_F(ChannelTreeAtScale, NodesMadeWhileOpenAreListedWithTheirChannels) {
    const std::vector<std::vector<std::string>> gestures = {
        {"create polycube \"Late\""},
        {"select \"Late\"", "copy"},
        {"select \"Late\"", "delete", "undo"},
        {"create polysphere \"Later\"", "undo", "redo"},
    };
    for (const std::vector<std::string>& words : gestures) {
        for (const std::string& word : words)
            ASSERT_TRUE(Run(word).done) << word;
        QApplication::processEvents();
        EXPECT_EQ(Rows(), Listed()) << words.back();
    }
    EXPECT_TRUE(At({"All", Root(), "Late"}).isValid());
    EXPECT_TRUE(At({"All", Root(), "Later"}).isValid());
}

} // namespace
