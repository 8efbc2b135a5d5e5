#pragma once

// How a frame reaches the window. JUCE's render loop swaps the whole window
// after every frame; under a software rasteriser that copy costs more than a
// frame that changed a few controls. A frame that changed nothing, or that
// put its few changed boxes on the window itself, leaves that swap out.
// Render thread, with the context current; on platforms without these means
// every call answers false and JUCE swaps as ever.
namespace QelWindowPresent
{
// Whether the window can take boxes of the back buffer on their own
// (GLX_MESA_copy_sub_buffer): asked once per context.
bool canPresentBoxes();
// Copies a box of the back buffer (x, y, width, height in device pixels, rows
// from the bottom) to the window. Only after canPresentBoxes answered true.
void presentBox(int x, int y, int width, int height);
// Leaves out the swap JUCE makes after this frame: the window already shows
// it. False where the swap cannot be left out: the frame must be swapped.
bool skipSwap();
// How many swaps of this render thread reached the window. A swap leaves the
// back buffer's pixels undefined; a box copy leaves them as they were.
unsigned swapsMade();
} // namespace QelWindowPresent
