#pragma once

// The position of value × factor on a slider from minimum to maximum,
// rounded to the nearest, so that confirming an untouched dialog stores
// what was there. A value beyond the range, or not a number, shows at the
// nearer end.
int SliderPosition(double value, double factor, int minimum, int maximum);
