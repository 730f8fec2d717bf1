/*
 * Gives the abstract descriptor of a texture type its out-of-line virtual destructor.
 */
#include "textures/QorTextureDescriptor.h"

QorTextureDescriptor::~QorTextureDescriptor() = default;
