#pragma once

// Solves the n × n system A·x = b by Gauss-Jordan elimination with full pivoting, in place:
// rows holds n pointers to rows of n doubles. On success returns true, b holds the solution
// and the matrix its inverse. A singular system (a pivot of exactly 0, a column with no usable
// pivot) returns false, leaving both partly transformed. Meant for the small systems of curve
// fitting. n = 0 succeeds with nothing to do; a negative n fails.
bool SolveLinearSystem(double** rows, double* b, int n);
