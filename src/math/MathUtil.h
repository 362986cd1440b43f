#pragma once

float DegToRad(float degrees);

// (b - a) * t + a; t is not clamped, so values outside [0, 1] extrapolate.
float Lerp(float a, float b, float t);
