#pragma once

// The editor's menu-open flag. A click outside an open popup menu only
// closes the menu: while a menu of the editor, a control's list or the
// preset browser's menu shows, the editor's hit test refuses every click,
// so that the click which dismisses it does not also work the control
// beneath. Message thread only.
class QelPopupMenuHandler
{
public:
    // The slot of every signal that tells of a menu opening (true) or
    // closing.
    void setMenuOpen(bool open) { menuOpen = open; }

    bool menuOpen = false;
};
