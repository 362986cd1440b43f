#include "TextSliders.h"

#include <cmath>

namespace {

int nearestPosition(double value, double factor, int minimum, int maximum)
{
    const double position = std::round(value * factor);
    // Compared before converting: a huge value or NaN has no int.
    if (!(position >= minimum))
        return minimum;
    if (position > maximum)
        return maximum;
    return static_cast<int>(position);
}

}

int TextColourPosition(float component)
{
    return nearestPosition(component, 100, 0, kTextColourMaximum);
}

float TextColourFromPosition(int position)
{
    return static_cast<float>(position) / 100.0f;
}

int FadeSpeedPosition(float fadeStep)
{
    return nearestPosition(fadeStep, 50, kFadeSpeedMinimum, kFadeSpeedMaximum);
}

float FadeStepFromPosition(int position)
{
    return static_cast<float>(position) / 50.0f;
}
