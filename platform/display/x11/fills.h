// Filled rectangles held back and sent in as few requests as painting them
// in order allows, and whether a fill reaches every pixel of a surface.
// Plain geometry on XCB's rectangle type: nothing here talks to the server.
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace x11 {

struct FillBatch {
  uint32_t pixel;
  std::vector<xcb_rectangle_t> rects;
};

// Fills of one drawable under one clip, kept in batches of one colour each.
// A fill joins the latest batch of its colour when no batch after that one
// overlaps it, and a fill that a later one holds whole is dropped: painting
// the batches one after another leaves the pixels that painting the fills in
// the order they came would.
class FillBatches {
 public:
  void add(const xcb_rectangle_t& area, uint32_t pixel);
  bool empty() const { return batches_.empty(); }
  size_t fill_count() const { return fill_count_; }
  // The batches in the order to paint them; none are left here.
  std::vector<FillBatch> take();

 private:
  void drop_fills_within(const xcb_rectangle_t& area);

  std::vector<FillBatch> batches_;
  size_t fill_count_ = 0;
};

// Whether painting `area` under `clip` (none: unclipped) reaches every pixel
// of a surface of `width` x `height` but those of `hole`, where a child window
// shows instead.
bool paints_whole(const xcb_rectangle_t& area, const std::optional<std::vector<xcb_rectangle_t>>& clip, int width,
                  int height, std::optional<xcb_rectangle_t> hole);

}  // namespace x11
