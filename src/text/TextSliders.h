#pragma once

// How the text dialogs' sliders show a text block's values and what their
// positions store back. A slider shows value × factor rounded to the
// nearest position, so that confirming an untouched dialog stores what
// was there; a value beyond the slider's range shows at the nearer end.
// Whole-number fields (point size, pan speed, sentence time) show as they
// are.

// Text dialog: each colour component 0 to 1 in hundredths.
inline constexpr int kTextColourMaximum = 100;
int TextColourPosition(float component);
float TextColourFromPosition(int position);

// Text dialog: point size 0 to 50 (0 draws at 1), pan speed 0 to 30
// pixels a frame.
inline constexpr int kPointSizeMaximum = 50;
inline constexpr int kPanSpeedMaximum = 30;

// Fade dialog: the fade step in fiftieths, from 0.04 (the default) to 1.
inline constexpr int kFadeSpeedMinimum = 2;
inline constexpr int kFadeSpeedMaximum = 50;
int FadeSpeedPosition(float fadeStep);
float FadeStepFromPosition(int position);

// Fade dialog: frames a single line stays, 4 to 500.
inline constexpr int kSentenceTimeMinimum = 4;
inline constexpr int kSentenceTimeMaximum = 500;
