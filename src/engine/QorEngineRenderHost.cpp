/*
 * Passes a render's calls on to the global object, with fallback values where a record is absent.
 */
#include "engine/QorEngineRenderHost.h"

#include "core/QorConfigRecords.h"
#include "core/QorStructAnimation.h"
#include "engine/QorGlobal.h"

// Blocks while another state holds the word, but returns at once if it already equals the
// requested state or marks a crash.
void QorEngineRenderHost::WaitAndSetBusyState(int32_t state) {
    global_.WaitAndSetBusyState(state);
}

// Replaces the word without waiting, unless it marks a crash.
void QorEngineRenderHost::SetBusyState(int32_t state) {
    global_.SetBusyState(state);
}

bool QorEngineRenderHost::IsSelected(int32_t nodeId) const {
    return global_.GetSelection().IsSelected(nodeId);
}

double QorEngineRenderHost::GetCurrentTime() const {
    return global_.GetAnimation() != nullptr ? global_.GetAnimation()->GetCurrentTime() : 0.0;
}

double QorEngineRenderHost::GetFarDistance() const {
    return global_.GetPreferences() != nullptr ? global_.GetPreferences()->maxSceneSize : 10000.0;
}

int32_t QorEngineRenderHost::GetBusyState() const {
    return global_.GetBusyState();
}
