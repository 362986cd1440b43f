/*
 * Converts degrees to radians as a fraction of a turn, and interpolates linearly.
 */
#include "MathUtil.h"

float DegToRad(float degrees)
{
    return degrees / 360.0f * 2.0f * 3.14159265358979f;
}

float Lerp(float a, float b, float t)
{
    return (b - a) * t + a;
}
