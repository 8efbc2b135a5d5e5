#pragma once

// The window sizes the zoom buttons step through: 80, 100, 120, 140 and
// 200 % of the base width, as far as they fit between the smallest and the
// largest window width the host allows.
struct ZoomSteps
{
    bool canZoomIn = false;
    bool canZoomOut = false;
    float smaller = 100.0f; // percent
    float larger = 100.0f;  // percent
};

// The neighbours of the size nearest to `currentPercent` (the nearest itself
// at either end); without any fitting size {false, false, 100, 100}.
ZoomSteps zoomSteps(int currentPercent, unsigned minWidth, unsigned maxWidth, unsigned baseWidth);
