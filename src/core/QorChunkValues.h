#pragma once

#include "core/QorChunk.h"
#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"

// The engine's value types in their stored forms: a vector as four doubles x, y, z, w; a matrix
// as sixteen doubles row by row; a colour as four floats r, g, b, a. The Finite readers take a
// stored NaN or infinity for damage, for records whose values feed matrices and bounds.
namespace QorChunk {

int WriteVector(uint8_t* buffer, int offset, const QorVector& v);
int WriteMatrix(uint8_t* buffer, int offset, const QorMatrix& matrix);
int WriteColor(uint8_t* buffer, int offset, const QorColor& c);

int ReadVector(const QorLoadBuffer& buffer, int offset, QorVector& v);
int ReadColor(const QorLoadBuffer& buffer, int offset, QorColor& c);

int ReadFiniteDouble(const QorLoadBuffer& buffer, int offset, double& value);
int ReadFiniteVector(const QorLoadBuffer& buffer, int offset, QorVector& v);
int ReadFiniteMatrix(const QorLoadBuffer& buffer, int offset, QorMatrix& matrix);
int ReadFiniteColor(const QorLoadBuffer& buffer, int offset, QorColor& c);

} // namespace QorChunk
