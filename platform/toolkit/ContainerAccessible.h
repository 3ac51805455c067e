#pragma once

namespace toolkit
{

// What a screen reader is told the window's containers are. Qt reads a QFrame as a frame, which
// screen readers take for a window, and any other plain widget as a filler they pass over: the
// command bar and the view were announced as windows of their own, the status bar was not found by
// the reader's command that reads it, and the main window itself was no window. A Panel is read as a
// panel, a StatusBar as a status bar, a bare QFrame (as Qt's file dialog has round its file list) as
// a panel too, and a window of the program's own made of a plain widget as a window.
class ContainerAccessible
{
  public:
    // Has every such widget described so from now on; the same at every call.
    static void Register();
};

} // namespace toolkit
