#pragma once

class QorResourceManager;

// What the views draw a material with: its viewport preview mode, colour and pixels, read from
// the materials of the resources. The application installs it at start-up, so the views draw the
// materials' previews whether or not the shading editor was ever opened; null uninstalls it.
namespace QorMaterialPreviewLookup {
void Install(QorResourceManager* resources);
} // namespace QorMaterialPreviewLookup
