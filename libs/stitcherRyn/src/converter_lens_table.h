// Inverse table of the converter-lens radius law, built once when the library
// loads: a normalised image radius turns into a ray angle with one
// multiplication, one rounding and one array read.
#pragma once

namespace stitcherRyn {

inline constexpr int kConverterLensTableSize = 130000;
inline constexpr double kConverterLensTableScale = 100000.0;

void buildConverterLensTable();

// Ray angle (radians) of a normalised radius q >= 0 (image radius / K').
// Radii beyond the table read its last entry.
double converterLensAngle(double q);

// The angle array and the built flag, for tests.
const double* converterLensAngles();
bool converterLensTableBuilt();

// Clears the table and its flag so a test can watch the load handler build it.
void clearConverterLensTableForTest();

}  // namespace stitcherRyn
