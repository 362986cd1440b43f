#include "SliderPosition.h"

#include <cmath>

int SliderPosition(double value, double factor, int minimum, int maximum)
{
    const double position = std::round(value * factor);
    // Compared before converting: a huge value or NaN has no int.
    if (!(position >= minimum))
        return minimum;
    if (position > maximum)
        return maximum;
    return static_cast<int>(position);
}
