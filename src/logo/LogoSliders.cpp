/*
 * Converts each logo value to a slider position and back. The forward direction multiplies by a
 * factor, rounds and clamps through SliderPosition, and the reverse divides by the same factor.
 * Signed ranges are shifted so that zero sits mid-slider.
 */
#include "LogoSliders.h"

int ScalePosition(float scale)
{
    return SliderPosition(scale, 10, 0, kScaleMaximum);
}

float ScaleFromPosition(int position)
{
    return static_cast<float>(position) / 10.0f;
}

int ColourPosition(float component)
{
    return SliderPosition(component, 100, 0, kColourMaximum);
}

float ColourFromPosition(int position)
{
    return static_cast<float>(position) / 100.0f;
}

int HeightPosition(double height)
{
    return SliderPosition(height, 1, 0, kHeightMaximum);
}

double HeightFromPosition(int position)
{
    return position;
}

int OutlineWidthPosition(float outlineWidth)
{
    return SliderPosition(outlineWidth, 1, 0, kOutlineWidthMaximum);
}

float OutlineWidthFromPosition(int position)
{
    return static_cast<float>(position);
}

int SpinSpeedPosition(float speed)
{
    // Shifted by 10, so speed -3.4 gives round(6.6) = 7, which stores back as -3.
    return SliderPosition(static_cast<double>(speed) + 10, 1, 0, kSpinSpeedMaximum);
}

float SpinSpeedFromPosition(int position)
{
    return static_cast<float>(position - 10);
}

int PivotOffsetPosition(int offset)
{
    return SliderPosition(static_cast<double>(offset) + 100, 1, 0, kPivotOffsetMaximum);
}

int PivotOffsetFromPosition(int position)
{
    return position - 100;
}
