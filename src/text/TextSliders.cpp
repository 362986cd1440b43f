/*
 * Maps colour components and fade steps to slider positions through SliderPosition with factors
 * 100 and 50, and divides positions back by the same factors.
 */
#include "TextSliders.h"

#include "SliderPosition.h"

int TextColourPosition(float component)
{
    return SliderPosition(component, 100, 0, kTextColourMaximum);
}

float TextColourFromPosition(int position)
{
    return static_cast<float>(position) / 100.0f;
}

int FadeSpeedPosition(float fadeStep)
{
    return SliderPosition(fadeStep, 50, kFadeSpeedMinimum, kFadeSpeedMaximum);
}

float FadeStepFromPosition(int position)
{
    return static_cast<float>(position) / 50.0f;
}
