// A user's pointer for the host scripts, through XTest on $DISPLAY:
//   twl_x11_input pointer X Y                  the pointer to a screen point
//   twl_x11_input drag WINDOW X0 Y0 X1 Y1      a left-button drag between two
//                                              points of the window
// WINDOW as xwininfo prints it (0x...). Returns once the server has the
// events.

#include "tests/plugin/X11Client.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    Display* display = x11::sharedDisplay();
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const std::string command = argc > 1 ? argv[1] : "";
    const auto number = [&](int i) { return int(std::strtol(argv[i], nullptr, 0)); };
    int status = 0;
    if (command == "pointer" && argc == 4)
        x11::movePointer(display, number(2), number(3));
    else if (command == "drag" && argc == 7)
        x11::drag(display, Window(std::strtoul(argv[2], nullptr, 0)), number(3), number(4), number(5), number(6), 16);
    else
    {
        std::fprintf(stderr, "usage: %s pointer X Y | drag WINDOW X0 Y0 X1 Y1\n", argv[0]);
        status = 2;
    }
    return status;
}
