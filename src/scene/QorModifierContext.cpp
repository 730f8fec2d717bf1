/*
 * Takes over a stage's result and files it with the resource manager, making it the output that
 * the next filing replaces.
 */
#include "scene/QorModifierContext.h"

#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/QorObject.h"
#include "scene/QorWorldNode.h"

QorModifierContext::QorModifierContext(QorWorldNode* node, QorResourceManager* resources)
    : node_(node), resources_(resources), worldMatrix_(node != nullptr ? node->GetWorldMatrix() : MatrixIdentity()) {}

void QorModifierContext::SetResult(QorResource* result) {
    if (result == nullptr)
        return;
    if (resources_ == nullptr) {
        QorResourceManager::DestroyResource(result);
        return;
    }
    result->SetPersistent(false);
    // The old output's id is read before the swap; with no output, or when Replace reports
    // failure, the result is added instead.
    if (output_ == nullptr || !resources_->Replace(result, output_->GetId()))
        resources_->Add(result);
    if (result->GetKind() == QorResource::kObject)
        static_cast<QorObject*>(result)->LinkSurfacesToNode();
    output_ = result;
}
