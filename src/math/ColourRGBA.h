#pragma once

// A colour with opacity, each component from 0 to 1.
struct ColourRGBA {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
};
