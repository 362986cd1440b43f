#pragma once

// The mouse camera over the stage. Offsets are in stage units and are
// added to the fixed offsets of the frame (-0.5 in y, -20 in z); the
// rotations are in degrees.
struct StageCamera {
    float m_zoom = 0;
    float m_panX = 0;
    float m_panY = 0;
    float m_rotX = 0.001f;
    float m_rotY = 0.001f;
};
