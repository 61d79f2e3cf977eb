/*
 * Finds sixel images in a terminal's byte stream and replays them onto one growing canvas that
 * stores a register number per pixel. paint cuts out each complete image and hands its parameters
 * and data to image, which steps through the data and draws through set. Pixels and colour
 * registers carry over from one image to the next, while position and selected register start
 * again at 0.
 */
#include "support/sixel_decoder.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace beeplo::testing {

namespace {

// The numbers of "n;n;n" from the start of text; `used` is how far it went.
std::vector<int> numbers(std::string_view text, std::size_t& used) {
  std::vector<int> values;
  std::size_t i = 0;
  bool any = false;
  int value = 0;
  while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ';')) {
    if (text[i] == ';') {
      values.push_back(any ? value : 0);
      value = 0;
      any = false;
    } else {
      value = value * 10 + (text[i] - '0');
      any = true;
    }
    ++i;
  }
  // A number missing after a last ';' counts as 0: "1;" gives 1, 0 and ";5" gives 0, 5, while text
  // that starts with neither digit nor ';' gives an empty list.
  if (any || (i > 0 && text[i - 1] == ';')) values.push_back(value);
  used = i;
  return values;
}

}  // namespace

int SixelCanvas::paint(std::string_view bytes) {
  int painted = 0;
  for (std::size_t at = bytes.find("\x1bP"); at != std::string_view::npos;
       at = bytes.find("\x1bP", at)) {
    const std::size_t end = bytes.find("\x1b\\", at);
    // An image without its terminator is neither painted nor counted.
    if (end == std::string_view::npos) break;  // not complete yet
    const std::string_view body = bytes.substr(at + 2, end - at - 2);
    at = end + 2;
    const std::size_t q = body.find('q');
    if (q == std::string_view::npos) continue;
    bool parameters_only = true;
    for (std::size_t i = 0; i < q; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(body[i])) && body[i] != ';') {
        parameters_only = false;
      }
    }
    // Only digits and ';' may stand before the 'q'; a body such as "$q" is skipped uncounted.
    if (!parameters_only) continue;  // another device control string
    image(body.substr(0, q), body.substr(q + 1));
    ++painted;
  }
  return painted;
}

int SixelCanvas::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return untouched;
  return pixels_[static_cast<std::size_t>(y * width_ + x)];
}

SixelCanvas::Rgb SixelCanvas::colour(int reg) const {
  return registers_.at(static_cast<std::size_t>(reg));
}

void SixelCanvas::set(int x, int y, int reg) {
  if (x >= width_ || y >= height_) grow(x + 1, y + 1);
  pixels_[static_cast<std::size_t>(y * width_ + x)] = reg;
}

void SixelCanvas::grow(int width, int height) {
  if (width > width_ || height > height_) {
    const int new_width = std::max(width_, width);
    const int new_height = std::max(height_, height);
    std::vector<int> grown(static_cast<std::size_t>(new_width * new_height), untouched);
    // A new width moves every row's start, so pixels are copied row by row: going from 2 to 4
    // columns, pixel (0, 1) moves from index 2 to 4.
    for (int row = 0; row < height_; ++row) {
      for (int column = 0; column < width_; ++column) {
        grown[static_cast<std::size_t>(row * new_width + column)] =
            pixels_[static_cast<std::size_t>(row * width_ + column)];
      }
    }
    pixels_ = std::move(grown);
    width_ = new_width;
    height_ = new_height;
  }
}

void SixelCanvas::image(std::string_view parameters, std::string_view data) {
  std::size_t used = 0;
  const std::vector<int> p = numbers(parameters, used);
  const bool transparent = p.size() >= 2 && p[1] == 1;
  int x = 0;
  int y = 0;
  int reg = 0;
  for (std::size_t i = 0; i < data.size();) {
    const char c = data[i];
    if (c == '"') {
      const std::vector<int> raster = numbers(data.substr(i + 1), used);
      i += 1 + used;
      if (raster.size() >= 4) {
        declared_width_ = raster[2];
        declared_height_ = raster[3];
        grow(declared_width_, declared_height_);
        // An opaque image first covers its declared area with register 0, wiping what earlier
        // images left there; a transparent one only makes room.
        if (!transparent) {
          for (int row = 0; row < declared_height_; ++row) {
            for (int column = 0; column < declared_width_; ++column) set(column, row, 0);
          }
        }
      }
    } else if (c == '#') {
      const std::vector<int> colour = numbers(data.substr(i + 1), used);
      i += 1 + used;
      if (colour.empty()) throw std::runtime_error("sixel: # without a register");
      reg = colour[0];
      // "#5" only selects register 5; "#5;2;100;0;0" also redefines it, as full red.
      if (colour.size() >= 5) {
        if (colour[1] != 2) throw std::runtime_error("sixel: only RGB colours are read");
        registers_.at(static_cast<std::size_t>(reg)) = {colour[2], colour[3], colour[4]};
      }
    } else if (c == '!') {
      const std::vector<int> count = numbers(data.substr(i + 1), used);
      i += 1 + used;
      if (count.size() != 1 || i >= data.size()) throw std::runtime_error("sixel: broken repeat");
      const char sixel = data[i++];
      for (int n = 0; n < count[0]; ++n, ++x) {
        for (int bit = 0; bit < 6; ++bit) {
          // A sixel is six pixels in a column, lowest bit on top: '@' less '?' is 1, the top pixel
          // alone, and '~' gives 63, all six. '?' sets none, yet x still advances.
          if (((sixel - '?') >> bit & 1) != 0) set(x, y + bit, reg);
        }
      }
    } else if (c == '$') {
      // Back to the left edge of the same six rows, so that another colour can be drawn over them.
      x = 0;
      ++i;
    } else if (c == '-') {
      x = 0;
      y += 6;
      ++i;
    } else if (c >= '?' && c <= '~') {
      for (int bit = 0; bit < 6; ++bit) {
        if (((c - '?') >> bit & 1) != 0) set(x, y + bit, reg);
      }
      ++x;
      ++i;
    } else {
      throw std::runtime_error(std::string("sixel: unexpected byte ") + c);
    }
  }
}

}  // namespace beeplo::testing
