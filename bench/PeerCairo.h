// Drawing helpers of the peers that print straight with Cairo and Pango.
#pragma once

#include <pango/pangocairo.h>

#include <string>

namespace velt::bench {

// A cell's text as a report draws it: black, clipped to the cell, the
// layout's top left at (x + dx, y + dy).
inline void ShowClippedText(cairo_t* cr, PangoLayout* l, const std::string& text, double x, double y, double w,
                            double h, double dx, double dy) {
  pango_layout_set_text(l, text.c_str(), -1);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, x + dx, y + dy);
  pango_cairo_show_layout(cr, l);
  cairo_restore(cr);
}

// Whether a text's ink reaches past its rectangle when its layout's top left
// is at (x + dx, y + dy): the texts a plain loop has to clip.
inline bool InkOver(PangoLayout* l, const std::string& text, double x, double y, double w, double h, double dx,
                    double dy) {
  pango_layout_set_text(l, text.c_str(), -1);
  PangoRectangle ink;
  pango_layout_get_pixel_extents(l, &ink, nullptr);
  const double left = x + dx + ink.x, top = y + dy + ink.y;
  return left < x || top < y || left + ink.width > x + w || top + ink.height > y + h;
}

// A cell's text as a plain Cairo + Pango loop draws it: black, shown as it
// is, and clipped only when Clip says so.
inline void ShowText(cairo_t* cr, PangoLayout* l, const std::string& text, double x, double y, double w, double h,
                     double dx, double dy, bool Clip) {
  if (Clip) return ShowClippedText(cr, l, text, x, y, w, h, dx, dy);
  pango_layout_set_text(l, text.c_str(), -1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, x + dx, y + dy);
  pango_cairo_show_layout(cr, l);
}

}  // namespace velt::bench
