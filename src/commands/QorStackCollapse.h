#pragma once

class QorGlobal;
class QorString;
class QorWorldNode;

// The collapse of a node's transformation stack, shared by the "trCollapse" and "trCollapseAll"
// words and the Editors page's collapse prompt.
namespace QorStackCollapse {

// Folds the node's stack up to its current transformation (all: the whole stack) into one
// editable-object constructor and pushes the record that undoes it (kind 26), after the fold.
// False, with no record and nothing changed, when a transformation yields no result or reports
// that it cannot build what it is asked (the stack posts "Failed to collapse transformations!";
// refusal, when given, receives the transformation's own text), or there is nothing to fold.
bool CollapseStack(QorGlobal& global, QorWorldNode& node, bool all, QorString* refusal = nullptr);

} // namespace QorStackCollapse
