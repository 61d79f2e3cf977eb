#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cwchar>
#include <cwctype>
#include <set>

namespace beeplo::platform {
namespace {

// The upper half against the C library's own code page 437 table.
TEST(Cp437, UpperHalfMatchesTheSystemsCodePageTable) {
  // The byte order is named so that iconv writes no byte order mark and the four bytes land
  // directly in a char32_t on a little-endian machine.
  iconv_t convert = iconv_open("UTF-32LE", "IBM437");
  if (convert == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter";
  for (int b = 0x80; b <= 0xFF; ++b) {
    // iconv moves the pointers and lowers the counts, so they are set anew for each byte.
    char in = static_cast<char>(b);
    char32_t out = 0;
    char* in_p = &in;
    char* out_p = reinterpret_cast<char*>(&out);
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    ASSERT_NE(iconv(convert, &in_p, &in_left, &out_p, &out_left), static_cast<std::size_t>(-1));
    EXPECT_EQ(cp437_glyph(static_cast<std::uint8_t>(b)), out) << "byte " << b;
  }
  iconv_close(convert);
}

TEST(Cp437, EveryByteIsOnePrintableColumnAndNoneIsAControlCharacter) {
  // wcwidth depends on LC_CTYPE and needs a UTF-8 locale for these glyphs; the "C" locale is put
  // back at the end.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t g = cp437_glyph(static_cast<std::uint8_t>(b));
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "byte " << b << " is a control";
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(g)), 1) << "byte " << b;
    // Byte 0x00 shows as a space, just like 0x20, so it is left out of the uniqueness check.
    if (b != 0x00) {
      EXPECT_TRUE(seen.insert(g).second) << "byte " << b << " shares its glyph";
    }
  }
  EXPECT_EQ(cp437_glyph(0x00), U' ');
  EXPECT_EQ(cp437_glyph(0x1B), U'\u2190');
  EXPECT_EQ(cp437_glyph(0x07), U'\u2022');
  EXPECT_EQ(cp437_glyph(0x7F), U'\u2302');
  EXPECT_EQ(cp437_glyph('A'), U'A');
  std::setlocale(LC_CTYPE, "C");
}

TEST(Cp437, TypedCharactersMapBackOnlyWhereTheCodePageHasThem) {
  // Since 0x00 and 0x20 share the space, starting here also fixes that a typed space becomes 0x20.
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;
    EXPECT_EQ(cp437_from_unicode(cp437_glyph(static_cast<std::uint8_t>(b))), b) << "byte " << b;
  }
  EXPECT_EQ(cp437_from_unicode(U'\u00A3'), 0x9C);  // £
  EXPECT_EQ(cp437_from_unicode(U'\u00E9'), 0x82);  // é
  EXPECT_EQ(cp437_from_unicode(U'\u20AC'), std::nullopt) << "€ is not in the code page";
  EXPECT_EQ(cp437_from_unicode(U'\u263A'), std::nullopt) << "control glyphs are not typed";
  EXPECT_EQ(cp437_from_unicode(0x1B), std::nullopt);
  EXPECT_EQ(cp437_from_unicode(0x7F), std::nullopt);
  EXPECT_EQ(cp437_from_unicode(0x85), std::nullopt) << "C1 control";
}

TEST(Cp437, AsciiStandInsArePrintable) {
  for (int b = 0; b < 256; ++b) {
    const char c = cp437_ascii(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b;
  }
  EXPECT_EQ(cp437_ascii(0xC9), '+');  // ╔
  EXPECT_EQ(cp437_ascii(0xCD), '-');  // ═
  EXPECT_EQ(cp437_ascii(0xBA), '|');  // ║
  EXPECT_EQ(cp437_ascii(0xDB), '#');  // █
  EXPECT_EQ(cp437_ascii(0x1B), '?');
  EXPECT_EQ(cp437_ascii('q'), 'q');
}

TEST(Cp437, TypedTextBecomesUtf8ForFileNames) {
  // The literal is split because a hex escape takes in all hex digits that follow: "\x9C5" would
  // be read as one number.
  EXPECT_EQ(cp437_to_utf8("gr\x81n \x9C"
                          "5.txt"),
            "gr\u00FCn \u00A35.txt");
  EXPECT_EQ(cp437_to_utf8("\xB0\xFF"), "\u2591\u00A0") << "three bytes and two";
  EXPECT_EQ(cp437_to_utf8(std::string("a\tb\x7F", 4)), std::string("a\tb\x7F", 4))
      << "below 0x80 as it is";
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string utf8 = cp437_to_utf8(std::string(1, static_cast<char>(b)));
    std::u32string decoded;
    // Decodes by hand: the lead byte gives 5 bits in a two-byte sequence and 4 in a three-byte
    // one, each later byte 6. For C3 BC that is 3 x 64 + 0x3C = 0xFC.
    char32_t c = static_cast<unsigned char>(utf8[0]) & (utf8.size() == 2 ? 0x1F : 0x0F);
    for (std::size_t i = 1; i < utf8.size(); ++i) c = (c << 6) | (utf8[i] & 0x3F);
    EXPECT_EQ(c, cp437_glyph(static_cast<std::uint8_t>(b))) << "byte " << b;
  }
}

}  // namespace
}  // namespace beeplo::platform
