#pragma once

// Where a logo's points lie on the stage in one frame: the box round
// them, its sides along the stage's axes, in stage units.
struct PlacedBox {
    double min[3] = {1, 1, 1};
    double max[3] = {0, 0, 0};
    // No points: min above max.
    bool empty() const { return min[0] > max[0]; }
};
