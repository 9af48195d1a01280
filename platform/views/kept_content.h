#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/views/layer.h"

namespace views {

// What the layers that keep their drawn content (Layer::setKeepsDrawnContent: scrolled lists)
// drew in the last frame of one screen, so that when a layer's bounds' origin moved up or down
// by whole pixels (a scroll) the next frame moves those rows and draws again only the bands of
// rows that changed or came into view. The pixels come out as when everything is drawn: a band
// is cut at whole rows as the layer's own clip is, and what samples a picture at other than one
// pixel to one is drawn again wherever the rows moved. Kept for one frame: content not drawn in
// a frame is let go at its end.
class KeptContent {
 public:
  KeptContent();
  ~KeptContent();
  KeptContent(const KeptContent&) = delete;
  KeptContent& operator=(const KeptContent&) = delete;

  // The pixels drawn anew into kept content during the last frame.
  std::size_t pixelsDrawn() const { return drawn_; }
  // How many layers' content is kept.
  std::size_t size() const { return entries_.size(); }

  // For the renderer: a frame's start and end, and one layer's tree drawn from what was kept
  // into `cr`, whose user space is the layer's own. False when it cannot be (the layer is to be
  // drawn as usual).
  void beginFrame();
  void endFrame();
  bool draw(cairo_t* cr, const Layer& layer);

 private:
  struct Entry;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::uint64_t period_ = 0;
  std::size_t drawn_ = 0;
};

}  // namespace views
