/*
 * Solves a square linear system in place by Gauss-Jordan elimination with full pivoting. On
 * success b holds the solution and rows the inverse of the matrix. Each pass moves a pivot onto
 * the diagonal, scales its row and clears its column elsewhere; the row swaps are finally undone
 * as column swaps. A false return can leave both partly changed.
 */
#include "core/QorLinearSystem.h"

#include <cmath>
#include <utility>
#include <vector>

// An n of 0 succeeds without touching rows or b.
bool SolveLinearSystem(double** rows, double* b, int n) {
    if (n < 0)
        return false;
    std::vector<int> pivotUses(n, 0);
    std::vector<int> pivotRow(n, 0);
    std::vector<int> pivotColumn(n, 0);

    for (int pass = 0; pass < n; ++pass) {
        double largest = 0.0;
        int row = -1;
        int column = -1;
        for (int j = 0; j < n; ++j) {
            // Row j has had its pivot, because pivots are swapped onto the diagonal.
            if (pivotUses[j] == 1)
                continue;
            for (int k = 0; k < n; ++k) {
                if (pivotUses[k] > 1)
                    return false;
                // Ties go to the later element.
                if (pivotUses[k] == 0 && std::fabs(rows[j][k]) >= largest) {
                    largest = std::fabs(rows[j][k]);
                    row = j;
                    column = k;
                }
            }
        }
        // Only values that are not numbers leave no candidate.
        if (column < 0)
            return false;
        ++pivotUses[column];

        if (row != column) {
            // Contents, not pointers: the caller may read the inverse through its own storage.
            for (int k = 0; k < n; ++k)
                std::swap(rows[row][k], rows[column][k]);
            std::swap(b[row], b[column]);
        }
        pivotRow[pass] = row;
        pivotColumn[pass] = column;

        double* pivotLine = rows[column];
        // The pivot is the largest value left, so zero here means the matrix is singular.
        if (pivotLine[column] == 0.0)
            return false;
        const double reciprocal = 1.0 / pivotLine[column];
        // Set to 1 before scaling so that it ends as the reciprocal, the inverse's entry: 4 with b
        // 8 becomes 0.25 with b 2.
        pivotLine[column] = 1.0;
        for (int k = 0; k < n; ++k)
            pivotLine[k] *= reciprocal;
        b[column] *= reciprocal;

        for (int other = 0; other < n; ++other) {
            if (other == column)
                continue;
            double* line = rows[other];
            const double factor = line[column];
            // Zeroed after factor is saved, so the subtraction leaves the inverse's entry here.
            line[column] = 0.0;
            for (int k = 0; k < n; ++k)
                line[k] -= pivotLine[k] * factor;
            b[other] -= b[column] * factor;
        }
    }

    // Last swap first, because later swaps acted on already swapped rows. b needs no such step:
    // swapping equations does not reorder the unknowns.
    for (int pass = n - 1; pass >= 0; --pass) {
        if (pivotRow[pass] == pivotColumn[pass])
            continue;
        for (int k = 0; k < n; ++k)
            std::swap(rows[k][pivotRow[pass]], rows[k][pivotColumn[pass]]);
    }
    return true;
}
