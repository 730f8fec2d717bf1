// The record forms of the polygonal editor's page operations that keep the mesh's numbering: Flip,
// Flatten and the group id, the vertices' lock, colour and mapping and the groups' settings keep
// only the elements they can change; "Group Select" keeps the faces' selection bits. Undo and Redo
// through each give back the saved bytes exactly, and on a large grid each record is a small
// fraction of a whole copy.

#include "PolyEditorFixture.h"

#include "core/QorMessageIds.h"
#include "core/QorResourceManager.h"
#include "modelling/polygonal/CQorEditEditorPolygonalGroups.h"
#include "modelling/polygonal/CQorEditEditorPolygonalVertices.h"
#include "scene/QorEditorHistory.h"
#include "scene/QorPolyElementUndo.h"
#include "scene/QorPolySelectionUndo.h"
#include "shading/QorMaterial.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorNumericEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace {

using namespace modelling_test;
using Editor = CQorEditEditorPolygonal;
using Groups = CQorEditEditorPolygonalGroups;
using Vertices = CQorEditEditorPolygonalVertices;
namespace PSel = QorPolyEditSelection;

enum class Form { kElements, kSelection };

// A wavy n x n grid of quads over -2 .. 2, centred on the origin, written into the edited surface:
// no rings, every vertex its own.
void BuildCentredWavyGrid(QorSurfacePolygonal& surface, int32_t n) {
    const int32_t side = n + 1;
    surface.AllocateMesh(side * side, 2 * n * n, n * n, 0, 0);
    for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i) {
            const double x = 4.0 * i / n - 2.0;
            const double y = 4.0 * j / n - 2.0;
            surface.GetVertices()[static_cast<size_t>(j * side + i)].Set(
                QorVector(x, y, 0.1 * std::sin(3 * x) * std::cos(3 * y), 1.0), QorVector(), 0, 0, 0);
        }
    int32_t t = 0;
    int32_t f = 0;
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) {
            const int32_t a = j * side + i;
            surface.GetTriangles()[static_cast<size_t>(t)].Set(a, a + 1, a + side + 1);
            surface.GetTriangles()[static_cast<size_t>(t + 1)].Set(a, a + side + 1, a + side);
            surface.GetFaces()[static_cast<size_t>(f++)].SetQuad(a, a + 1, a + side + 1, a + side, t, t + 1);
            t += 2;
        }
    surface.BuildEdges();
    surface.ComputeTriangleNormals();
    surface.ComputeVertexNormals();
}

class PolyRecordForms : public PolyEditor {
protected:
    struct Operation {
        const char* action;
        int32_t mode;
        Form form;
        std::function<void(std::mt19937&)> run;
    };

    PolyRecordForms() {
        for (const char* name : {"Brass", "Chalk", "Slate"}) {
            auto* material = new QorMaterial();
            material->SetName(QorString(name));
            global.GetBus().Send("test", QOR_MESSAGE_MATERIAL_ADDED, 0, global.GetResourceManager().Add(material));
        }
    }

    Vertices& VPage() { return *editor->GetVerticesPage(); }
    Groups& GPage() { return *editor->GetGroupsPage(); }
    void Mode(int32_t kind) {
        bridge->elementMode = kind;
        editor->UpdateAfterEdit(Editor::kSelectionChanged);
    }
    // Types into a number field of a page and leaves it.
    static void Type(CQorNumericEdit* edit, const std::string& text) {
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(text));
        edit->Commit();
        QApplication::processEvents();
    }
    // A whole or half number from -32 to 31.5, typed exactly.
    static std::string Halves(std::mt19937& random) {
        return std::to_string(static_cast<int>(random() % 64) - 32) + "." +
               std::to_string(static_cast<int>(random() % 2) * 5);
    }
    std::string TopUndo() {
        const QorHistoryRecord* record = global.GetHistory().GetUndoAt(0);
        return record != nullptr ? record->GetString(0).ToStdString() : std::string();
    }
    // What the side bar's Editors page does for an open editor once the history performed a record.
    void UndoAndShow() {
        global.GetHistory().Undo();
        editor->UpdateAfterEdit(QorEditorHistory::GetRefreshFlags(*global.GetHistory().GetRedoAt(0)));
    }
    void RedoAndShow() {
        global.GetHistory().Redo();
        editor->UpdateAfterEdit(QorEditorHistory::GetRefreshFlags(*global.GetHistory().GetUndoAt(0)));
    }

    // Every operation of this form, on the selection of its mode, with seeded values.
    std::vector<Operation> Operations() {
        const auto flip = [this](std::mt19937&) { editor->FlipSelectedFaces(); };
        const auto flatten = [this](std::mt19937&) { editor->FlattenSelectedFaces(); };
        const auto group = [this](std::mt19937& random) {
            editor->SetSelectedFacesGroup(static_cast<int32_t>(random() % 6));
        };
        const auto lock = [this](std::mt19937&) {
            QTest::mouseClick(VPage().GetCheck(Vertices::kLocked), Qt::LeftButton);
        };
        const auto colour = [this](std::mt19937& random) {
            const QorColor color(static_cast<float>(random() % 8) / 8.0f, static_cast<float>(random() % 8) / 8.0f, 0.5f,
                                 1.0f);
            QorModalRunner::ScopedHandler ok([color](QDialog& dialog) {
                if (auto* picker = dynamic_cast<CQorEditColorPicker*>(&dialog))
                    picker->SetColor(color);
                return static_cast<int>(QDialog::Accepted);
            });
            QTest::mouseClick(VPage().GetButton(Vertices::kChangeColor), Qt::LeftButton);
        };
        const auto mapping = [this](int32_t field) {
            return [this, field](std::mt19937& random) {
                Type(VPage().GetEdit(Vertices::kChannel), std::to_string(random() % 4));
                Type(VPage().GetEdit(field), Halves(random));
            };
        };
        const auto shading = [this](std::mt19937& random) {
            Type(GPage().GetEdit(Groups::kGroup), std::to_string(random() % 64));
            QCheckBox& box = *GPage().GetCheck(Groups::kShading);
            QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2));
        };
        const auto material = [this](std::mt19937& random) {
            Type(GPage().GetEdit(Groups::kGroup), std::to_string(random() % 64));
            QComboBox& list = *GPage().GetMaterialList();
            list.setCurrentIndex(1 + static_cast<int>(random() % static_cast<uint32_t>(list.count() - 1)));
        };
        const auto select = [this](std::mt19937& random) {
            Type(GPage().GetEdit(Groups::kGroup), std::to_string(random() % 4));
            bridge->selectionOperation = static_cast<int32_t>(random() % 4);
            QTest::mouseClick(GPage().GetButton(Groups::kSelectFaces), Qt::LeftButton);
            bridge->selectionOperation = PSel::kSet;
        };
        return {
            {"Flip Normals", PSel::kFaces, Form::kElements, flip},
            {"Flatten", PSel::kFaces, Form::kElements, flatten},
            {"Update Group ID", PSel::kFaces, Form::kElements, group},
            {"Subdivision Lock Vertices", PSel::kVertices, Form::kElements, lock},
            {"Update Vertices Colors", PSel::kVertices, Form::kElements, colour},
            {"Update Vertices U Mapping", PSel::kVertices, Form::kElements, mapping(Vertices::kU)},
            {"Update Vertices V Mapping", PSel::kVertices, Form::kElements, mapping(Vertices::kV)},
            {"Update Vertices W Mapping", PSel::kVertices, Form::kElements, mapping(Vertices::kW)},
            {"Group Shading Change", PSel::kFaces, Form::kElements, shading},
            {"Group Material Change", PSel::kFaces, Form::kElements, material},
            {"Group Select", PSel::kFaces, Form::kSelection, select},
        };
    }

    // Seeded state of the fixture's surface: every vertex moved by a function of its position (so
    // ring members stay together), random groups, lock flags, colours and mapping, and a random
    // selection of the mode's elements; the editor shows it.
    void Seed(std::mt19937& random, int32_t mode) {
        QorSurfacePolygonal& s = *Surface();
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const double a = unit(random);
        const double b = unit(random);
        for (QorPolyVertex& v : s.GetVertices()) {
            const QorVector p = v.position;
            // Each coordinate by the product of the other two: no face stays planar.
            v.position = QorVector(p.x + 0.1 * std::sin(a * 7 * p.y * p.z), p.y + 0.1 * std::sin(b * 5 * p.z * p.x),
                                   p.z + 0.1 * std::sin((a + b) * 3 * p.x * p.y), 1.0);
            if (random() % 3 == 0)
                v.flags |= QorPolyVertex::kFlagSubdivisionLock;
            v.color = QorColor(static_cast<float>(random() % 4) / 4.0f, 0.25f, 0.75f, 1.0f);
            v.uvw[random() % 4].u = static_cast<float>(random() % 16) / 16.0f;
        }
        for (QorPolyFace& f : s.GetFaces())
            f.group = static_cast<int32_t>(random() % 4);
        for (int32_t g = 0; g < QorSurfacePolygonal::kGroupCount; g += 1 + static_cast<int32_t>(random() % 5))
            s.GetGroup(g)->flags = static_cast<int32_t>(random() % 3);
        editor->UpdateAfterEdit(Editor::kTopologyChanged);
        bridge->elementMode = mode;
        for (int32_t k = 1; k <= 4; ++k)
            PSel::ApplyToAll(s, k, PSel::kUnselectAll);
        const int32_t count = mode == PSel::kFaces ? s.GetFaceCount() : s.GetVertexCount();
        PSel::ApplyToElement(s, mode, static_cast<int32_t>(random() % static_cast<uint32_t>(count)), PSel::kAdd, true);
        for (int32_t i = 0; i < count; ++i)
            if (random() % 3 == 0)
                PSel::ApplyToElement(s, mode, i, PSel::kAdd, true);
        editor->UpdateAfterEdit(Editor::kSelectionChanged);
    }

    static bool HasForm(const QorHistoryRecord& record, Form form) {
        return form == Form::kElements ? QorPolyElementUndo::GetCopy(record) != nullptr
                                       : QorPolySelectionUndo::IsRecord(record);
    }
};

// Each operation on seeded cubes (rings of three at the corners) and grids: one record of its
// form, Undo gives back the bytes before, Redo those after, Undo again the first ones; an
// operation that changed nothing left no record and no change.
TEST_F(PolyRecordForms, SeededOperationsUndoAndRedoToTheSavedBytesInTheirRecordForm) {
    for (const Operation& op : Operations()) {
        int recorded = 0;
        for (int fixture = 0; fixture < 2; ++fixture) {
            for (uint32_t seed = 1; seed <= 3; ++seed) {
                SCOPED_TRACE(testing::Message() << op.action << (fixture == 0 ? " cube" : " grid") << " seed " << seed);
                if (fixture == 0)
                    BuildUnitCube(*Surface());
                else
                    BuildCentredWavyGrid(*Surface(), 4);
                std::mt19937 random(seed * 7919u + static_cast<uint32_t>(fixture));
                Seed(random, op.mode);
                const std::vector<uint8_t> before = Saved();
                const int undos = Undos();
                op.run(random);
                if (Undos() == undos) {
                    EXPECT_EQ(Saved(), before) << "a change without a record";
                    continue;
                }
                ASSERT_EQ(Undos(), undos + 1);
                ++recorded;
                EXPECT_EQ(TopUndo(), op.action);
                EXPECT_TRUE(HasForm(*global.GetHistory().GetUndoAt(0), op.form));
                const std::vector<uint8_t> after = Saved();
                EXPECT_NE(after, before);
                UndoAndShow();
                EXPECT_EQ(Saved(), before);
                RedoAndShow();
                EXPECT_EQ(Saved(), after);
                EXPECT_TRUE(HasForm(*global.GetHistory().GetUndoAt(0), op.form)) << "the counter keeps the form";
                UndoAndShow();
                EXPECT_EQ(Saved(), before);
            }
        }
        EXPECT_GE(recorded, 4) << op.action;
    }
}

// On a 150 x 150 grid (22,801 vertices) with ten elements selected, every record holds a small
// fraction of what a whole copy would; the selection record holds one bit per face.
TEST_F(PolyRecordForms, RecordsOnALargeGridHoldFarLessThanAWholeCopy) {
    BuildCentredWavyGrid(*Surface(), 150);
    editor->UpdateAfterEdit(Editor::kTopologyChanged);
    const int64_t whole = Surface()->GetSaveSize(0);
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.action);
        QorSurfacePolygonal& s = *Surface();
        bridge->elementMode = op.mode;
        for (int32_t k = 1; k <= 4; ++k)
            PSel::ApplyToAll(s, k, PSel::kUnselectAll);
        // Ten neighbouring faces of one row, or ten vertices of one row.
        for (int32_t i = 0; i < 10; ++i)
            PSel::ApplyToElement(s, op.mode, 75 * 151 + 70 + i, PSel::kAdd, true);
        for (QorPolyFace& f : s.GetFaces())
            f.group = 0;
        s.GetFaces()[5].group = 3;
        editor->UpdateAfterEdit(Editor::kSelectionChanged);
        const int undos = Undos();
        // Seeded values until one changes something (a group or value may be the one there).
        for (uint32_t seed = 1; seed <= 20 && Undos() == undos; ++seed) {
            std::mt19937 random(seed);
            op.run(random);
        }
        ASSERT_EQ(Undos(), undos + 1);
        const QorHistoryRecord& record = *global.GetHistory().GetUndoAt(0);
        ASSERT_TRUE(HasForm(record, op.form));
        if (op.form == Form::kElements) {
            const int64_t held = QorPolyElementUndo::GetCopy(record)->GetHeldBytes();
            EXPECT_LT(held * 100, whole) << held << " of " << whole;
        } else {
            // Three bits for each element of the five lists, in 32-bit words.
            const int64_t held = int64_t{record.GetIntCount()} * 4;
            const int64_t elements = int64_t{s.GetVertexCount()} + s.GetTriangleEdgeCount() + s.GetFaceEdgeCount() +
                                     s.GetTriangleCount() + s.GetFaceCount() + 64;
            EXPECT_LE(held, (elements * 3 + 31) / 32 * 4 + 64);
            EXPECT_LT(held * 100, whole);
        }
    }
}

} // namespace
