// The animation editor's channel model listed anew with each allocation of the program's own code failing
// in turn, a view showing it: the reset the view hears begins and ends together, and the model lists the
// rows it listed or the new ones, never a mix.

#include "FailingAllocations.h"

#include "editors/animation/QorChannelTreeModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeView>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace {

using editor_allocation_failure::Armed;

// "All" over nodes, each with a transform of so many tracks.
QorChannelTreeItem Listing(const std::vector<std::string>& nodes, int32_t tracks) {
    QorChannelTreeItem root;
    root.text = "All";
    root.image = QorChannelTreeItem::kImageAll;
    for (size_t n = 0; n < nodes.size(); ++n) {
        QorChannelTreeItem node;
        node.text = nodes[n];
        // Ids follow the position in the list, so id 1 is "Sphere" in the old listing and "Cone"
        // in the new one.
        node.nodeId = static_cast<int32_t>(n);
        QorChannelTreeItem xform;
        xform.text = "XForm";
        xform.image = QorChannelTreeItem::kImageXForm;
        for (int32_t t = 0; t < tracks; ++t) {
            QorChannelTreeItem track;
            track.text = "Track " + std::to_string(t);
            track.isChannel = true;
            track.handle = {QorChannelHandle::kXForm, static_cast<int32_t>(n), -1, -1, t};
            xform.children.push_back(std::move(track));
        }
        node.children.push_back(std::move(xform));
        root.children.push_back(std::move(node));
    }
    return root;
}

// Every row's text with its depth, parents before children, as the model answers.
std::vector<std::string> Rows(const QAbstractItemModel& model, const QModelIndex& parent = {}, int depth = 0) {
    std::vector<std::string> rows;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex at = model.index(r, 0, parent);
        rows.push_back(std::to_string(depth) + " " + at.data().toString().toStdString());
        // The recursion asks the model for rowCount and index at every level, so a half-built tree
        // would show as missing or foreign rows.
        for (std::string& row : Rows(model, at, depth + 1))
            rows.push_back(std::move(row));
    }
    return rows;
}

TEST(ChannelTreeResetRunningOut, BeginsAndEndsTheResetTogetherAndListsTheOldRowsOrTheNew) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    // Declared before the view, so the view is destroyed first and never outlives its model.
    QorChannelTreeModel model([](int32_t) { return QIcon(); });
    QTreeView view;
    view.setModel(&model);
    view.show();
    int begun = 0;
    int ended = 0;
    QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, [&begun] { ++begun; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&ended] { ++ended; });

    const auto old = [] { return Listing({"Box", "Sphere"}, 3); };
    const auto fresh = [] { return Listing({"Box", "Cone", "Torus"}, 4); };
    model.Reset(old());
    const std::vector<std::string> oldRows = Rows(model);
    model.Reset(fresh());
    const std::vector<std::string> newRows = Rows(model);
    // If both listings read alike, the check for old or new rows would prove nothing.
    ASSERT_NE(oldRows, newRows);

    int64_t total = 0;
    {
        model.Reset(old());
        // Built before arming, so only the allocations inside Reset are counted, not those of the
        // listing itself.
        QorChannelTreeItem listing = fresh();
        // Zero refuses no allocation and only counts them; the loop below then refuses numbers 1
        // to total in turn.
        const Armed armed(0);
        model.Reset(std::move(listing));
        total = Armed::Count();
    }
    ASSERT_GT(total, 0);
    int refused = 0;
    for (int64_t k = 1; k <= total; ++k) {
        model.Reset(old());
        // Expanded rows give the view state of its own that depends on the model's indexes when
        // the reset comes.
        view.expandAll();
        QApplication::processEvents();
        // Cleared after the setup, whose own Reset also sends both signals.
        begun = ended = 0;
        QorChannelTreeItem listing = fresh();
        bool ranOut = false;
        try {
            const Armed armed(k);
            model.Reset(std::move(listing));
        } catch (const std::bad_alloc&) {
            // Set only when the exception reaches the caller. A refusal dealt with inside the call
            // must leave the complete new listing.
            ranOut = true;
            ++refused;
        }
        EXPECT_EQ(begun, ended) << "allocation " << k << " of " << total << " failing";
        const std::vector<std::string> rows = Rows(model);
        EXPECT_EQ(rows, ranOut ? oldRows : newRows) << "allocation " << k << " of " << total << " failing";
        // Two nodes of three tracks make 6, three nodes of four make 12.
        EXPECT_EQ(model.GetChannelCount(), ranOut ? 6 : 12) << "allocation " << k;
        // Looks up the last track of node 1 by its handle, so the lookup has to agree with the
        // rows; track 3 exists in the new listing alone.
        EXPECT_TRUE(model.IndexOf({QorChannelHandle::kXForm, 1, -1, -1, ranOut ? 2 : 3}).isValid())
            << "allocation " << k;
        // Lets the view lay out and paint from the model after the refusal, where a stale index
        // would show.
        QApplication::processEvents();
    }
    // At least one refusal must have come through as an exception, or the old-rows branch was
    // never tried.
    EXPECT_GT(refused, 0);
}

} // namespace
