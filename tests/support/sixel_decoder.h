// Test support: a small decoder of sixel images, independent of the
// program's encoder, that paints every image of a terminal's output onto a
// canvas the way a terminal in sixel display mode would: each image from
// the top left corner, its colour registers defined as it goes, pixels it
// does not draw left as they were when its background is transparent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace beeplo::testing {

class SixelCanvas {
 public:
  // Never drawn.
  static constexpr int untouched = -1;

  // Paints every image (ESC P ... q ... ESC \) found in `bytes`; what lies
  // between them is skipped. The number of images painted.
  int paint(std::string_view bytes);

  int width() const { return width_; }
  int height() const { return height_; }
  // The colour register a pixel was last drawn in, or untouched.
  int at(int x, int y) const;
  // The colour register's colour, as the image defined it (percent RGB).
  struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
  };
  Rgb colour(int reg) const;
  // The size the last image declared in its raster attributes.
  int declared_width() const { return declared_width_; }
  int declared_height() const { return declared_height_; }

 private:
  void image(std::string_view parameters, std::string_view data);
  void set(int x, int y, int reg);
  void grow(int width, int height);

  int width_ = 0;
  int height_ = 0;
  std::vector<int> pixels_;
  std::vector<Rgb> registers_ = std::vector<Rgb>(256);
  int declared_width_ = 0;
  int declared_height_ = 0;
};

}  // namespace beeplo::testing
