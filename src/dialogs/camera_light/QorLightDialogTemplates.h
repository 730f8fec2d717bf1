#pragma once

#include "dialogs/framework/QorParameterDialogTemplate.h"

#include <cstdint>

class QorLight;
class QorModifier;

// The four pages of the light dialog, top to bottom: the light's tracks with their gliders, its
// plain settings and its lists.
namespace QorLightDialogTemplates {

extern const QorParameterDialogTemplate kGeneral;
extern const QorParameterDialogTemplate kSpotDir;
extern const QorParameterDialogTemplate kArea;
extern const QorParameterDialogTemplate kGI;

// The light of a light constructor; null for any other object.
QorLight* LightOf(QorModifier* object);

// Which controls a light type enables, page by page; a control not listed is always enabled.
struct Enabling {
    int32_t id;
    // Bit t set: enabled for light type t (0 ambient .. 5 sky).
    uint8_t types;
};
extern const Enabling kGeneralEnabling[9];
extern const Enabling kSpotDirEnabling[9];
extern const Enabling kAreaEnabling[7];
extern const Enabling kGIEnabling[5];

} // namespace QorLightDialogTemplates
