/*
 * Describes the constraint dialogs as data: dialog class, engine class, a number, a title and the
 * rows from top to bottom. The dialog classes pass these templates to the parameter dialog
 * framework, and the engine class string is what Create compares when it looks for a dialog.
 * Control ids tie the rows to the code, so changing one here means changing the matching constant
 * in the dialog class.
 */
#include "dialogs/constraints/QorConstrainDialogTemplates.h"

namespace QorConstrainDialogTemplates {

using namespace QorParameterDialogRows;

// One row for each axis; the ids 2823 to 2825 pair with 2826 to 2828 in the same order.
const QorParameterDialogTemplate kLockPosition{"CQorEditConstrainLockPosition",
                                               "QorConstrainLockPosition",
                                               438,
                                               "Lock Position",
                                               {Edit(2823, "Position X", "Position X", 2826, 0.01),
                                                Edit(2824, "Position Y", "Position Y", 2827, 0.01),
                                                Edit(2825, "Position Z", "Position Z", 2828, 0.01)}};

// The fourth arguments do not follow the row order: the translations use 1534, 1538 and 1537. Keep
// each pair as it stands instead of counting up. Ids have meaning within one dialog only, as 1007
// is Translate Z here and the weight field in the midpoint dialog.
const QorParameterDialogTemplate kLockXForm{"CQorEditConstrainLockXForm",
                                            "QorConstrainLockXForm",
                                            439,
                                            "Lock XForm",
                                            {Edit(1005, "Translate X", "Translate X", 1534, 0.01),
                                             Edit(1006, "Translate Y", "Translate Y", 1538, 0.01),
                                             Edit(1007, "Translate Z", "Translate Z", 1537, 0.01),
                                             Edit(1202, "Rotate X", "Rotate X", 1535, 0.1),
                                             Edit(1203, "Rotate Y", "Rotate Y", 1536, 0.1),
                                             Edit(1204, "Rotate Z", "Rotate Z", 1541, 0.1),
                                             Edit(1205, "Scale X", "Scale X", 1542, 0.01),
                                             Edit(1206, "Scale Y", "Scale Y", 1539, 0.01),
                                             Edit(1207, "Scale Z", "Scale Z", 1540, 0.01)}};

// Ids 1460 and 1002 repeat the list and pick ids of CQorEditConstrainCurve::kSource. If the list
// id differed, the lookup of the combo would fail and the dialog could not show its target.
const QorParameterDialogTemplate kCurve{"CQorEditConstrainCurve",
                                        "QorConstrainCurve",
                                        440,
                                        "Curve Follow",
                                        {Edit(2829, "Position on Curve %", "Position", 2830, 1.0),
                                         Group("Source Curve"), SourceList(1460, ""), Button(1002, "Pick..."),
                                         EndGroup()}};

// Group and EndGroup bracket the source rows in a flat list, so they must stay paired when rows
// are added or moved.
const QorParameterDialogTemplate kNodeOffset{"CQorEditConstrainNodeOffset",
                                             "QorConstrainNodeOffset",
                                             441,
                                             "Node Offset",
                                             {Edit(2833, "Offset X", "Offset X", 2836, 0.01),
                                              Edit(2834, "Offset Y", "Offset Y", 2837, 0.01),
                                              Edit(2835, "Offset Z", "Offset Z", 2838, 0.01),
                                              Check(1714, "Use Local Coordinates", "Local Offset"),
                                              Group("Source Node"), SourceList(2831, ""), Button(2832, "Pick..."),
                                              EndGroup()}};

// The source ids 2831 and 2832 are the same as in the node offset dialog. The two dialogs' picks
// are told apart by pick mode, 0x1102 here and 0x1101 there, not by control id.
const QorParameterDialogTemplate kNodeDistance{"CQorEditConstrainNodeDistance",
                                               "QorConstrainNodeDistance",
                                               442,
                                               "Node Distance",
                                               {Edit(2014, "Distance", "Distance", 2004, 0.01), Group("Source Node"),
                                                SourceList(2831, ""), Button(2832, "Pick..."), EndGroup()}};

// The weighted list, its remove button and the weight row follow the add row; the dialog builds
// them itself.
const QorParameterDialogTemplate kNodeAverage{"CQorEditConstrainNodeAverage",
                                              "QorConstrainNodeAverage",
                                              443,
                                              "Nodes Midpoint",
                                              {Group("Add Node"), SourceList(2846, ""), Button(2847, "Pick..."),
                                               EndGroup()}};

} // namespace QorConstrainDialogTemplates
