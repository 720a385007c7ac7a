#pragma once

// Where the window and its panels may go: a panel keeps its title bar inside the workspace, and
// the window fits the screen. Plain rectangle arithmetic, apart from any widget.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace window {

// The place nearest `wanted` for a panel of `panel` size whose title bar takes the top
// `titleHeight` pixels, with the title bar inside a workspace of size `workspace`. A panel wider
// than the workspace keeps its left end in, one taller keeps its top.
QPoint keptInside(QPoint wanted, QSize panel, int titleHeight, QSize workspace);

// The window's frame `frame` moved and, where it must be, shrunk to lie inside `available`, the
// screen's free area; `client` is the part of the frame that is the window's own (the frame less
// the desktop's decoration). Returns the new client size and the frame's new top-left corner.
struct Fitted {
  QSize client;
  QPoint frameTopLeft;
};
Fitted fittedToScreen(const QRect& frame, QSize client, const QRect& available);

}  // namespace window
