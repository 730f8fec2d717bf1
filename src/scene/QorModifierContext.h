#pragma once

#include "core/QorMatrix.h"
#include "core/QorString.h"

class QorResource;
class QorResourceManager;
class QorWorldNode;

// What one stage of an evaluation receives: the node's world matrix, the previous stage's result
// (null for entry 0) and the entry's result of the previous evaluation (null when it has none).
// Built on the caller's stack for one evaluation; it holds no references.
class QorModifierContext {
public:
    QorModifierContext(QorWorldNode* node, QorResourceManager* resources);

    const QorMatrix& GetWorldMatrix() const { return worldMatrix_; }
    QorWorldNode* GetNode() const { return node_; }
    QorResource* GetInput() const { return input_; }
    void SetInput(QorResource* input) { input_ = input; }
    QorResource* GetOutput() const { return output_; }
    void SetOutput(QorResource* output) { output_ = output; }

    // Files a stage's result: not persistent, under the output's id when there is an output
    // (replace) or under a new id, an Object's surfaces linked to the node; it becomes the output.
    // Without a resource manager the result cannot be filed and is destroyed, leaving the output.
    void SetResult(QorResource* result);

    // A stage that cannot build what its parameters ask (a plane of too many segments) files an
    // empty result all the same and says why here: a collapse must not fold that empty result in
    // place of the stage. The first text stays.
    void ReportCannotBuild(const QorString& text) {
        if (cannotBuild_.IsEmpty())
            cannotBuild_ = text;
    }
    // Empty while every stage built what it was asked.
    const QorString& GetCannotBuild() const { return cannotBuild_; }

private:
    QorWorldNode* node_;
    QorResourceManager* resources_;
    QorMatrix worldMatrix_;
    QorResource* input_ = nullptr;
    QorResource* output_ = nullptr;
    QorString cannotBuild_;
};
