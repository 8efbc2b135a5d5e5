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
// How many swaps reached the current window. A swap leaves the back buffer's
// pixels undefined; a box copy leaves them as they were.
unsigned swapsMade();

// The current window's back buffer as a renderer last found it. A software
// rasteriser sizes its back buffer to the window at the first drawing after
// a swap and keeps that size until the next swap, whatever the window does
// meanwhile. Boxes put on the window from a buffer of another size land off
// their place, and a box beyond the buffer is an X error.
struct BackBuffer
{
    unsigned long window = 0;
    unsigned swapsWhenSized = 0;
    int width = 0, height = 0;
};
// At the start of every frame, before it draws anything into the window:
// whether the back buffer is width × height. When the window has taken that
// size since the last swap, a swap now (of the picture the window shows)
// lets the buffer follow it. The buffer's first drawing after a swap is
// made here, under the display lock. Asks the X server only when a swap or
// a new size calls for it.
bool sizeBackBuffer(BackBuffer& buffer, int width, int height);
// The current window's swap count goes: its context is closing.
void forgetWindow();
} // namespace QelWindowPresent
