#pragma once

#include <cstdint>

// The supersampling factor of a view capture: 3 when the views got at least 8 samples, 2 at
// least 4, else 1 (and 1 whenever supersampling is not asked for).
int CaptureSupersampleFactor(int samples, bool supersample);

// Copies a capture drawn at (factor x width) x (factor x height) into width x height BGRA pixels,
// rows top to bottom without padding. The source is rows bottom to top (as read back from the
// GPU) of sourcePitch bytes. Factor 1 copies; 2 takes the mean of each 2 x 2 block (sum >> 2), 3
// of each 3 x 3 block (sum / 9), with alpha 255. False for a factor other than 1 to 3 or a size
// below 1.
bool CopyCapture(const uint8_t* source, int sourcePitch, int factor, int width, int height, uint8_t* destination);
