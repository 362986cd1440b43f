#include "CoverageRaster.h"

#include <algorithm>
#include <cmath>
#include <utility>

void CoverageRaster::reset(int left, int bottom, int width, int height)
{
    m_left = left;
    m_bottom = bottom;
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_cells.assign(stride() * static_cast<std::size_t>(m_height), 0.0f);
}

void CoverageRaster::addEdge(double x0, double y0, double x1, double y1)
{
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    x0 -= m_left;
    x1 -= m_left;
    y0 -= m_bottom;
    y1 -= m_bottom;
    if (y0 == y1)
        return;
    // Upward edges add, downward ones take away.
    double direction = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        direction = -1;
    }
    if (y1 <= 0 || y0 >= m_height)
        return;
    const double slope = (x1 - x0) / (y1 - y0);
    // Bounded before they become whole numbers, however far the edge goes.
    const int first = static_cast<int>(std::max(0.0, std::floor(y0)));
    const int last = static_cast<int>(std::min(m_height - 1.0, std::ceil(y1) - 1));
    for (int y = first; y <= last; ++y) {
        const double ya = std::max(y0, static_cast<double>(y));
        const double yb = std::min(y1, y + 1.0);
        if (yb > ya)
            addSpan(y, x0 + (ya - y0) * slope, x0 + (yb - y0) * slope, (yb - ya) * direction);
    }
}

void CoverageRaster::addSpan(int y, double xa, double xb, double height)
{
    const double left = std::min(xa, xb);
    const double right = std::max(xa, xb);
    if (left >= m_width)
        return;
    // The area right of the span, from the row's start to x, over the
    // row's height: nothing left of the span, the part of a triangle
    // within it, and all of the span's height beyond it. A pixel from i to
    // i + 1 gets height times (area(i + 1) - area(i)).
    const double middle = (left + right) / 2;
    const double across = right - left;
    const auto area = [&](double x) {
        if (x <= left)
            return 0.0;
        if (x >= right)
            return x - middle;
        return (x - left) * (x - left) / (2 * across);
    };
    float* cells = m_cells.data() + static_cast<std::size_t>(y) * stride();
    // Pixels wholly left of the span get nothing, and those left of the
    // region are the region's first: its running sum starts from them.
    const int first = static_cast<int>(std::max(0.0, std::floor(left)));
    const int last = static_cast<int>(std::clamp(std::floor(right), -1.0, static_cast<double>(m_width)));
    double before = 0;
    double atFirst = area(first);
    for (int i = first; i <= last; ++i) {
        const double atNext = area(i + 1.0);
        const double covered = height * (atNext - atFirst);
        cells[i] += static_cast<float>(covered - before);
        before = covered;
        atFirst = atNext;
    }
    // Every pixel past the span is covered by its whole height.
    cells[last + 1] += static_cast<float>(height - before);
}

void CoverageRaster::resolve(Rule rule)
{
    for (int y = 0; y < m_height; ++y) {
        float* cells = m_cells.data() + static_cast<std::size_t>(y) * stride();
        float sum = 0;
        for (int x = 0; x < m_width; ++x) {
            sum += cells[x];
            float coverage = std::fabs(sum);
            if (rule == Rule::EvenOdd && coverage > 1) {
                coverage = std::fmod(coverage, 2.0f);
                if (coverage > 1)
                    coverage = 2 - coverage;
            }
            cells[x] = coverage;
        }
    }
}
