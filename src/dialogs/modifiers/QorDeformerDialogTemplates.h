#pragma once

#include "dialogs/framework/QorParameterDialogTemplate.h"

// The controls of the nine deformer dialogs, top to bottom, with the parameters they bind and the
// steps of their gliders.
namespace QorDeformerDialogTemplates {

extern const QorParameterDialogTemplate kBend;
extern const QorParameterDialogTemplate kSkew;
extern const QorParameterDialogTemplate kStretch;
extern const QorParameterDialogTemplate kTaper;
extern const QorParameterDialogTemplate kTwist;
extern const QorParameterDialogTemplate kSqueeze;
extern const QorParameterDialogTemplate kXForm;
extern const QorParameterDialogTemplate kMirror;
extern const QorParameterDialogTemplate kNoise;

} // namespace QorDeformerDialogTemplates
