/*
 * Holds a panel or a window frame within given bounds by clamping its corner, and the window by
 * shrinking it first.
 */
#include "window/Placement.h"

#include <algorithm>

namespace window {

QPoint keptInside(QPoint wanted, QSize panel, int titleHeight, QSize workspace) {
  const int x = std::clamp(wanted.x(), 0, std::max(0, workspace.width() - panel.width()));
  const int y = std::clamp(wanted.y(), 0, std::max(0, workspace.height() - titleHeight));
  return {x, y};
}

Fitted fittedToScreen(const QRect& frame, QSize client, const QRect& available) {
  const QSize decoration = frame.size() - client;
  const QSize fittedClient = client.boundedTo(available.size() - decoration);
  const QSize fittedFrame = fittedClient + decoration;
  // The bounded frame never exceeds `available`, so the upper limit is never below the lower;
  // right() is the last column, hence the + 1.
  const int x =
      std::clamp(frame.x(), available.left(), available.right() + 1 - fittedFrame.width());
  const int y =
      std::clamp(frame.y(), available.top(), available.bottom() + 1 - fittedFrame.height());
  return {fittedClient, {x, y}};
}

}  // namespace window
