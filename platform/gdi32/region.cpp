// Region arithmetic on lists of disjoint rectangles: a union keeps only the
// pieces of a new rectangle that no kept one covers, so the pieces never overlap.
#include "region.h"

#include <algorithm>
#include <cstdint>

namespace {

// What lies of `from` outside `cut`: up to four bands, above, below, left and right of it.
void append_difference(const RECT& from, const RECT& cut, std::vector<RECT>& out) {
  RECT common = intersection(from, cut);
  if (rect_is_empty(common)) {
    out.push_back(from);
    return;
  }
  RECT pieces[] = {{from.left, from.top, from.right, common.top},
                   {from.left, common.bottom, from.right, from.bottom},
                   {from.left, common.top, common.left, common.bottom},
                   {common.right, common.top, from.right, common.bottom}};
  for (const RECT& piece : pieces)
    if (!rect_is_empty(piece)) out.push_back(piece);
}

}  // namespace

LONG wrapping_add(LONG a, LONG b) { return static_cast<LONG>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
LONG wrapping_sub(LONG a, LONG b) { return static_cast<LONG>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

bool rect_is_empty(const RECT& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

RECT intersection(const RECT& a, const RECT& b) {
  RECT common{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
  return rect_is_empty(common) ? RECT{} : common;
}

RECT offset_rect(const RECT& rect, LONG dx, LONG dy) {
  return {wrapping_add(rect.left, dx), wrapping_add(rect.top, dy), wrapping_add(rect.right, dx),
          wrapping_add(rect.bottom, dy)};
}

RECT Region::bounds() const {
  if (rects_.empty()) return {};
  RECT box = rects_.front();
  for (const RECT& rect : rects_)
    box = {std::min(box.left, rect.left), std::min(box.top, rect.top), std::max(box.right, rect.right),
           std::max(box.bottom, rect.bottom)};
  return box;
}

bool Region::overlaps(const RECT& rect) const {
  return std::any_of(rects_.begin(), rects_.end(),
                     [&](const RECT& piece) { return !rect_is_empty(intersection(piece, rect)); });
}

void Region::add(const RECT& rect) {
  if (rect_is_empty(rect)) return;
  std::vector<RECT> fresh{rect};
  for (const RECT& kept : rects_) {
    std::vector<RECT> rest;
    for (const RECT& piece : fresh) append_difference(piece, kept, rest);
    fresh = std::move(rest);
  }
  rects_.insert(rects_.end(), fresh.begin(), fresh.end());
}

void Region::subtract(const RECT& rect) {
  std::vector<RECT> rest;
  for (const RECT& piece : rects_) append_difference(piece, rect, rest);
  rects_ = std::move(rest);
}

void Region::offset(LONG dx, LONG dy) {
  for (RECT& rect : rects_) rect = offset_rect(rect, dx, dy);
}

bool Region::merge_beyond(size_t limit) {
  if (rects_.size() <= limit) return false;
  rects_ = {bounds()};
  return true;
}
