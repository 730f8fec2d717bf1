#pragma once

class QorResourceParameters;
class QorTexture;
class QorTextureDefinition;

// An undo step of a shading resource gives back only what its edit changed. A part is one field,
// the keys of one track, one material value's component, a shader slot whose shader or list of
// values changed, a shader's input or its source; a texture type's own settings beside its tracks
// count as one part. Each part where the state before the edit ("from") and the state right after
// it ("edited") differ is written into the live object from "from"; every other part keeps what the
// live object holds now, which a word, an import or another window may have set since the edit.
namespace QorChangedParts {

// A copy of a parameter block for an undo record: its Clone, and for material data the keys of its
// values too, which a material's copy leaves out but an undo must compare and give back.
QorResourceParameters* Copy(const QorResourceParameters& block);

// Material data, shader data or a texture filter, all three of one class. False, with nothing
// written, when nothing differs or the classes do not match.
bool WriteBlock(QorResourceParameters& live, const QorResourceParameters& from, const QorResourceParameters& edited);

// A texture definition: the definition to install in the owner (the caller owns it), or null when
// nothing differs. Definitions of another type than the live one, or with other tables of tracks,
// give a copy of "from" whole.
QorTextureDefinition* MergeDefinition(QorTexture* owner, QorTextureDefinition& live, QorTextureDefinition& from,
                                      QorTextureDefinition& edited);

} // namespace QorChangedParts
