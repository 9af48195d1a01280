#pragma once

#include <cstdint>

#include "platform/graphics/color.h"

// The arithmetic of guide arm c's height, weight and body-mass index pages.

// A height read in whole inches, in centimetres.
double centimetresFromInches(std::int64_t totalInches);
// A weight read in whole pounds, in kilograms.
double kilogramsFromPounds(std::int64_t pounds);
// The whole number toward zero (175.26 -> 175); 0 for a value that is not finite.
std::int64_t wholeTowardZero(double value);
// Kilograms per square metre, from the exact (untruncated) height and weight.
double bodyMassIndex(double kilograms, double centimetres);

// The six classes of the result page, 0 "Moderate Thinness" to 5 "Obesity Class II"; each bound
// belongs to the higher class.
int bmiClassIndex(double bmi);
// The class's label (the strings table's key) and colour; a class outside 0...5 reads as the
// nearest one.
const char* bmiClassLabel(int index);
gfx::Color bmiClassColor(int index);

// The gauge's pointer, in radians from upright: the left end up to BMI 15, the right end from
// BMI 40, even in between. `progress` is (BMI - 15) / 25.
double bmiPointerAngle(double progress);
inline constexpr double kBmiGaugeEnd = 1.663196110724008;
