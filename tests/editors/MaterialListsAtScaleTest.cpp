// The shading editor's two material lists at a few hundred materials, worked as a user works them:
// the Materials page's list (names in text order) and the Material Selector's list (resource
// order), their rows and texts against the engine's materials, and the material a click into the
// list, the End, Home and arrow keys choose, as the editor's current material. The lists are read
// through their item models only, so the same cases hold whatever makes their rows.

// The engine's history headers name a field "slots", which Qt's headers make a keyword: first.
#include "commands/CommandsTestSupport.h"

#include "core/QorResourceManager.h"
#include "editors/material/CQorEditShaderMaterials.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderSelector.h"
#include "raster/QorMaterialPreview.h"
#include "render/QorMaterialPreviewHost.h"
#include "shading/QorMaterial.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "support/UserInput.h"
#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace user = vantor_test::user;

constexpr int kMaterials = 300;

class IdlePreview : public QorMaterialPreviewControl {
public:
    void SendPreviewCommand(int32_t) override {}
    int32_t GetPreviewState() const override { return QorMaterialPreviewJob::kStateIdle; }
    void SetPreviewMaterial(int32_t) override {}
    void BuildPreviewScene(const QorPreviewOptions&) override {}
};

struct ListRow {
    std::string text;
    int32_t id = -1;
    bool operator==(const ListRow&) const = default;
};

void PrintTo(const ListRow& r, std::ostream* out) {
    *out << "'" << r.text << "' " << r.id;
}

class MaterialListsAtScale : public commands_test::CommandsFixture {
protected:
    MaterialListsAtScale() {
        engine.GetShaderUndoAgent().JoinBus(&global.GetBus());
        // Made out of name order, so that the Materials page's sort has work to do.
        for (int n = 0; n < kMaterials; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "Mat %03d", (n * 7) % kMaterials);
            EXPECT_TRUE(Run(std::string("materials.create \"") + name + "\"").done) << name;
        }
        editor = std::make_unique<CQorEditShader>(global, nullptr, &preview);
        editor->resize(1600, 1000);
        EXPECT_TRUE(user::Activate(editor.get()));
    }
    ~MaterialListsAtScale() override {
        editor.reset();
        engine.GetShaderUndoAgent().JoinBus(nullptr);
    }

    QComboBox& PageList() {
        return *static_cast<QComboBox*>(editor->GetMaterials()->GetControl(CQorEditShaderMaterials::kMaterialList));
    }
    QComboBox& SelectorList() {
        return *static_cast<QComboBox*>(editor->GetSelector()->GetControl(CQorEditShaderSelector::kMaterialList));
    }
    static std::vector<ListRow> Rows(const QComboBox& list) {
        std::vector<ListRow> rows;
        const QAbstractItemModel& model = *list.model();
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex index = model.index(r, list.modelColumn());
            rows.push_back({index.data(Qt::DisplayRole).toString().toStdString(), index.data(Qt::UserRole).toInt()});
        }
        return rows;
    }
    // The engine's materials in resource order.
    std::vector<ListRow> Materials() {
        std::vector<ListRow> rows;
        for (const QorResource* r : global.GetResourceManager().GetVisible(QorResource::kMaterial))
            rows.push_back({r->GetName().ToStdString(), r->GetId()});
        return rows;
    }
    void Key(Qt::Key key) {
        user::Key(editor.get(), key);
        QApplication::processEvents();
    }
    // Opens the list's popup with a click at window coordinates, moves with the key and takes the row.
    void ChooseByKey(QComboBox& list, Qt::Key key, int times = 1) {
        user::Click(&list);
        ASSERT_TRUE(user::WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        for (int i = 0; i < times; ++i)
            Key(key);
        Key(Qt::Key_Return);
        ASSERT_TRUE(user::WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }

    // Opens the list's popup with a click, types the text and takes the row its search found.
    void ChooseByTyping(QComboBox& list, const char* text) {
        user::Click(&list);
        ASSERT_TRUE(user::WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        user::Type(editor.get(), QString::fromUtf8(text));
        QApplication::processEvents();
        Key(Qt::Key_Return);
        ASSERT_TRUE(user::WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }
    // The row the list's search by typing finds: the first from the one after the current row,
    // round past the end, whose text starts with the typed one.
    static size_t Found(const std::vector<ListRow>& rows, size_t current, const std::string& typed) {
        for (size_t step = 1; step <= rows.size(); ++step) {
            const size_t row = (current + step) % rows.size();
            if (rows[row].text.compare(0, typed.size(), typed) == 0)
                return row;
        }
        return current;
    }

    IdlePreview preview;
    std::unique_ptr<CQorEditShader> editor;
};

// Keys typed slower than the search's own interval start a new search; a loaded machine may. Each
// list is searched once: what was typed into it stays its search for the whole interval.
struct SlowTypist {
    SlowTypist() { QApplication::setKeyboardInputInterval(60000); }
    ~SlowTypist() { QApplication::setKeyboardInputInterval(interval); }
    SlowTypist(const SlowTypist&) = delete;
    SlowTypist& operator=(const SlowTypist&) = delete;
    int interval = QApplication::keyboardInputInterval();
};

TEST_F(MaterialListsAtScale, ThePagesListShowsEveryMaterialInTextOrderAndKeysChooseOne) {
    editor->SelectPage(CQorEditShader::kPageMaterials);
    QApplication::processEvents();
    std::vector<ListRow> sorted = Materials();
    ASSERT_EQ(sorted.size(), static_cast<size_t>(kMaterials));
    std::stable_sort(sorted.begin(), sorted.end(), [](const ListRow& a, const ListRow& b) { return a.text < b.text; });
    ASSERT_EQ(Rows(PageList()), sorted);

    ChooseByKey(PageList(), Qt::Key_End);
    ASSERT_NE(editor->GetMaterials()->GetCurrentMaterial(), nullptr);
    EXPECT_EQ(editor->GetMaterials()->GetCurrentMaterial()->GetId(), sorted.back().id);
    EXPECT_EQ(PageList().currentText().toStdString(), "Mat 299");
    ChooseByKey(PageList(), Qt::Key_Home);
    EXPECT_EQ(editor->GetMaterials()->GetCurrentMaterial()->GetId(), sorted.front().id);
    // Arrow keys in the open list walk it row by row.
    ChooseByKey(PageList(), Qt::Key_Down, 2);
    EXPECT_EQ(editor->GetMaterials()->GetCurrentMaterial()->GetId(), sorted[2].id);
    EXPECT_EQ(PageList().currentText().toStdString(), "Mat 002");
}

TEST_F(MaterialListsAtScale, TheSelectorsListShowsEveryMaterialInResourceOrderAndKeysChooseOne) {
    editor->SelectPage(CQorEditShader::kPageSelector);
    QApplication::processEvents();
    const std::vector<ListRow> materials = Materials();
    ASSERT_EQ(Rows(SelectorList()), materials);

    ChooseByKey(SelectorList(), Qt::Key_End);
    EXPECT_EQ(editor->GetSelector()->GetCurrentMaterialId(), materials.back().id);
    ChooseByKey(SelectorList(), Qt::Key_Home);
    EXPECT_EQ(editor->GetSelector()->GetCurrentMaterialId(), materials.front().id);
    Key(Qt::Key_Down);
    EXPECT_EQ(editor->GetSelector()->GetCurrentMaterialId(), materials[1].id);
    EXPECT_EQ(SelectorList().currentText().toStdString(), materials[1].text);
}

TEST_F(MaterialListsAtScale, ANameTypedIntoEitherOpenListChoosesTheMaterialItFinds) {
    const SlowTypist typist;
    editor->SelectPage(CQorEditShader::kPageMaterials);
    QApplication::processEvents();
    std::vector<ListRow> sorted = Materials();
    std::stable_sort(sorted.begin(), sorted.end(), [](const ListRow& a, const ListRow& b) { return a.text < b.text; });
    ChooseByKey(PageList(), Qt::Key_Home);
    ChooseByTyping(PageList(), "Mat 15");
    ASSERT_NE(editor->GetMaterials()->GetCurrentMaterial(), nullptr);
    EXPECT_EQ(editor->GetMaterials()->GetCurrentMaterial()->GetId(), sorted[150].id);
    EXPECT_EQ(PageList().currentText().toStdString(), "Mat 150");

    editor->SelectPage(CQorEditShader::kPageSelector);
    QApplication::processEvents();
    const std::vector<ListRow> materials = Materials();
    ChooseByKey(SelectorList(), Qt::Key_Home);
    ASSERT_EQ(editor->GetSelector()->GetCurrentMaterialId(), materials.front().id);
    const size_t found = Found(materials, 0, "Mat 15");
    ASSERT_NE(found, 0u);
    ChooseByTyping(SelectorList(), "Mat 15");
    EXPECT_EQ(SelectorList().currentText().toStdString(), materials[found].text);
    EXPECT_EQ(editor->GetSelector()->GetCurrentMaterialId(), materials[found].id);
}

} // namespace
