// Filled rectangles held back in batches of one colour.
#include "fills.h"

#include <algorithm>
#include <utility>

namespace x11 {

namespace {

int right_of(const xcb_rectangle_t& r) { return r.x + r.width; }
int bottom_of(const xcb_rectangle_t& r) { return r.y + r.height; }

bool overlap(const xcb_rectangle_t& a, const xcb_rectangle_t& b) {
  return a.x < right_of(b) && b.x < right_of(a) && a.y < bottom_of(b) && b.y < bottom_of(a);
}

bool holds(const xcb_rectangle_t& outer, const xcb_rectangle_t& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && right_of(inner) <= right_of(outer) &&
         bottom_of(inner) <= bottom_of(outer);
}

bool overlaps_any(const FillBatch& batch, const xcb_rectangle_t& area) {
  return std::any_of(batch.rects.begin(), batch.rects.end(),
                     [&](const xcb_rectangle_t& r) { return overlap(r, area); });
}

}  // namespace

void FillBatches::drop_fills_within(const xcb_rectangle_t& area) {
  for (FillBatch& batch : batches_) {
    size_t before = batch.rects.size();
    std::erase_if(batch.rects, [&](const xcb_rectangle_t& r) { return holds(area, r); });
    fill_count_ -= before - batch.rects.size();
  }
  std::erase_if(batches_, [](const FillBatch& batch) { return batch.rects.empty(); });
}

void FillBatches::add(const xcb_rectangle_t& area, uint32_t pixel) {
  drop_fills_within(area);
  ++fill_count_;
  for (auto batch = batches_.rbegin(); batch != batches_.rend(); ++batch) {
    if (batch->pixel == pixel) {
      batch->rects.push_back(area);
      return;
    }
    if (overlaps_any(*batch, area)) break;
  }
  batches_.push_back({pixel, {area}});
}

std::vector<FillBatch> FillBatches::take() {
  fill_count_ = 0;
  return std::exchange(batches_, {});
}

}  // namespace x11
