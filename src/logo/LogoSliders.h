#pragma once

// How the logo dialogs' sliders show a logo's values and what their
// positions store back. A slider shows value × factor rounded to the
// nearest position, so that confirming an untouched dialog stores what
// was there; a value beyond the slider's range (or not a number) shows at
// the nearer end.

#include "SliderPosition.h"

// Logo dialog: scale 0 to 5 in tenths.
inline constexpr int kScaleMaximum = 50;
int ScalePosition(float scale);
float ScaleFromPosition(int position);

// Logo dialog: each colour component 0 to 1 in hundredths.
inline constexpr int kColourMaximum = 100;
int ColourPosition(float component);
float ColourFromPosition(int position);

// Logo dialog: height and outline width in whole units.
inline constexpr int kHeightMaximum = 20;
int HeightPosition(double height);
double HeightFromPosition(int position);
inline constexpr int kOutlineWidthMaximum = 10;
int OutlineWidthPosition(float outlineWidth);
float OutlineWidthFromPosition(int position);

// Spin dialog: speeds -10 to 10 degrees a frame, no spin in the middle.
inline constexpr int kSpinSpeedMaximum = 20;
int SpinSpeedPosition(float speed);
float SpinSpeedFromPosition(int position);

// Spin dialog: pivot offsets -100 to 100 stage units, none in the middle.
inline constexpr int kPivotOffsetMaximum = 200;
int PivotOffsetPosition(int offset);
int PivotOffsetFromPosition(int position);
