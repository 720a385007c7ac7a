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

// Where the window goes to fit the screen: its own size (the frame less the desktop's decoration)
// and its frame's top-left corner.
struct Fitted {
  QSize client;
  QPoint frameTopLeft;
};

// The window's frame `frame`, whose own part is `client` in size, moved and where it must be
// shrunk to lie inside `available`, the screen's free area.
Fitted fittedToScreen(const QRect& frame, QSize client, const QRect& available);

}  // namespace window
