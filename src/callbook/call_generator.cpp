/*
 * Draws random calls for practice and supplies a country list that covers the same prefixes, both
 * from one table of call formats. A call starts with a weighted draw of a table row, which gives
 * the prefix, area digit and suffix; one further draw then decides whether it stays plain or gets
 * an addition such as /P, a visited country or another area digit. The country list is written out
 * as text in the country file's format and parsed from there. A prefix added to the table thus
 * reaches both the calls and the list. Rows without a header belong to the nearest header above,
 * so the order of the rows carries meaning.
 */
#include "callbook/call_generator.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace beeplo::callbook {

namespace {

// One format of calls of a country. The header is the country's header line
// in the country file's format (empty: the same country as the row before);
// the prefixes are the country's aliases in the table and what the generator
// draws from.
struct CallFormat {
  // The first row must have a header: there is no row before it to belong to, and the country text
  // would otherwise open with a comma.
  std::string_view header = "";
  // A prefix may hold its area digit already, as KL7 does; such a row leaves digits empty, or the
  // call would get a second digit.
  std::string_view prefixes = "";  // space-separated
  // Each character is equally likely. A row with area_portable needs at least two different digits
  // here, since another one is picked from the same string.
  std::string_view digits = "";    // area digits drawn after the prefix; "": it has one
  // At least 1 and not above suffix_max. The first letter is added whatever the length drawn, so 0
  // would still give one letter.
  std::uint8_t suffix_min = 2;     // letters after the digit
  // Included in the range: 2 and 3 give suffixes of two or three letters, equally often. A row
  // with suffix_min 3 gets three letters each time.
  std::uint8_t suffix_max = 3;
  // Counts against the sum of all weights, not against 100, so raising one row makes the others
  // rarer. A country with two rows, such as the USA with 70 and 45, is drawn with their sum.
  std::uint16_t weight = 1;            // relative frequency of the format
  // A row with a guest is also one of the countries that can be visited, drawn by the same weight.
  // Without a digit in it, the guest is put only before the call.
  std::string_view guest = "";         // what a visiting operator signs with ("" none)
  // Limits the first suffix letter alone; the letters after it come from the whole alphabet.
  std::string_view suffix_first = "";  // letters the suffix may start with ("" any)
  // Space-separated words, each an area digit followed by its zones. Each word is put after every
  // prefix of the row, so it suits only prefixes that do not hold their digit yet.
  std::string_view area_zones = "";    // zone overrides per area digit, for every prefix
  // Set only with digits filled: the other area is picked from them, and the count of choices is
  // their number less one.
  bool area_portable = false;          // K1ABC/4 is drawn
};

// After the digit, the CQ zone stands in parentheses and the ITU zone in brackets. Digits 1 to 4
// are left out and so keep the zones of the header, 05 and 08. Both rows of the USA share the
// string, so their prefixes get the same areas.
constexpr std::string_view kUsaAreas = "0(4)[7] 5(4)[7] 6(3)[6] 7(3)[6] 8(4)[8] 9(4)[8]";

// Zones, continents, positions and offsets as Debian's country file has them.
constexpr std::array kFormats = {
    // North America
    CallFormat{.header = "United States of America: 05: 08: NA: 37.60: 91.87: 5.0: K:",
               .prefixes = "K W N",
               .digits = "0123456789",
               .weight = 70,
               .guest = "W4",
               .area_zones = kUsaAreas,
               .area_portable = true},
    CallFormat{.prefixes = "AA AB AC AD AE AF AG AI AJ AK KA KB KC KD KE KF KI KJ KK KM KN KO KQ "
                           "KR KS KT KU KV KW KX KY KZ NA NB NC ND NE NF NG NI NJ NK NM NN NO NQ "
                           "NR NS NT NU NV NW NX NY NZ WA WB WC WD WE WF WG WI WJ WK WM WN WO WQ "
                           "WR WS WT WU WV WW WX WY WZ",
               .digits = "0123456789",
               .suffix_min = 1,
               .weight = 45,
               .area_zones = kUsaAreas,
               .area_portable = true},
    CallFormat{.header = "Canada: 05: 09: NA: 44.35: 78.75: 5.0: VE:",
               .prefixes = "VE VA",
               .digits = "1234567",
               .weight = 14,
               .guest = "VE3",
               .area_zones = "2[4] 3(4)[4] 4(4)[3] 5(4)[3] 6(4)[2] 7(3)[2] 8(1)[3]",
               .area_portable = true},
    CallFormat{.header = "Alaska: 01: 01: NA: 61.40: 148.87: 8.0: KL:",
               .prefixes = "KL7 AL7 NL7 WL7",
               .weight = 3,
               .guest = "KL7"},
    CallFormat{.header = "Mexico: 06: 10: NA: 21.32: 100.23: 6.0: XE:",
               .prefixes = "XE",
               .digits = "123",
               .weight = 4},
    CallFormat{.header = "Cuba: 08: 11: NA: 21.50: 80.00: 5.0: CM:",
               .prefixes = "CO CM CL",
               .digits = "12345678",
               .weight = 2},
    CallFormat{.header = "Puerto Rico: 08: 11: NA: 18.18: 66.55: 4.0: KP4:",
               .prefixes = "KP4 NP4 WP4",
               .weight = 3,
               .guest = "KP4"},
    // Europe
    CallFormat{.header = "Fed. Rep. of Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:",
               .prefixes = "DL DJ DK DF DG DH DB DC DD DO DM",
               .digits = "0123456789",
               .weight = 60,
               .guest = "DL"},
    CallFormat{.header = "England: 14: 27: EU: 52.77: 1.47: 0.0: G:",
               .prefixes = "G M",
               .digits = "012345678",
               .weight = 30,
               .guest = "G"},
    CallFormat{.prefixes = "2E", .digits = "01", .suffix_min = 3, .weight = 5},
    CallFormat{.header = "Scotland: 14: 27: EU: 56.82: 4.18: 0.0: GM:",
               .prefixes = "GM MM",
               .digits = "012345678",
               .weight = 5,
               .guest = "GM"},
    CallFormat{.header = "Ireland: 14: 27: EU: 53.13: 8.02: 0.0: EI:",
               .prefixes = "EI",
               .digits = "23456789",
               .weight = 3,
               .guest = "EI"},
    CallFormat{.header = "France: 14: 27: EU: 46.00: -2.00: -1.0: F:",
               .prefixes = "F",
               .digits = "123456789",
               .weight = 25,
               .guest = "F"},
    CallFormat{.header = "Belgium: 14: 27: EU: 50.70: -4.85: -1.0: ON:",
               .prefixes = "ON OO OR OT",
               .digits = "123456789",
               .weight = 8,
               .guest = "ON"},
    CallFormat{.header = "Netherlands: 14: 27: EU: 52.28: -5.47: -1.0: PA:",
               .prefixes = "PA PB PD PE PH",
               .digits = "0123456789",
               .weight = 10,
               .guest = "PA"},
    CallFormat{.header = "Switzerland: 14: 28: EU: 46.87: -8.12: -1.0: HB:",
               .prefixes = "HB9 HB3",
               .weight = 5,
               .guest = "HB9"},
    CallFormat{.header = "Austria: 15: 28: EU: 47.33: -13.33: -1.0: OE:",
               .prefixes = "OE",
               .digits = "123456789",
               .weight = 5,
               .guest = "OE"},
    CallFormat{.header = "Italy: 15: 28: EU: 42.82: -12.58: -1.0: I:",
               .prefixes = "I IK IZ IW IU",
               .digits = "12345678",
               .weight = 25,
               .guest = "I"},
    CallFormat{.header = "Spain: 14: 37: EU: 40.32: 3.43: -1.0: EA:",
               .prefixes = "EA EB EC",
               .digits = "123457",
               .weight = 15,
               .guest = "EA"},
    CallFormat{.header = "Portugal: 14: 37: EU: 39.50: 8.00: 0.0: CT:",
               .prefixes = "CT CS",
               .digits = "1257",
               .weight = 4,
               .guest = "CT"},
    CallFormat{.header = "Czech Republic: 15: 28: EU: 50.00: -16.00: -1.0: OK:",
               .prefixes = "OK OL",
               .digits = "12",
               .weight = 10,
               .guest = "OK"},
    CallFormat{.header = "Slovak Republic: 15: 28: EU: 49.00: -20.00: -1.0: OM:",
               .prefixes = "OM",
               .digits = "12345678",
               .weight = 4,
               .guest = "OM"},
    CallFormat{.header = "Poland: 15: 28: EU: 52.28: -18.67: -1.0: SP:",
               .prefixes = "SP SQ SO SN",
               .digits = "123456789",
               .weight = 12,
               .guest = "SP"},
    CallFormat{.header = "Hungary: 15: 28: EU: 47.12: -19.28: -1.0: HA:",
               .prefixes = "HA HG",
               .digits = "123456789",
               .weight = 6,
               .guest = "HA"},
    CallFormat{.header = "Croatia: 15: 28: EU: 45.18: -15.30: -1.0: 9A:",
               .prefixes = "9A",
               .digits = "1234567",
               .suffix_min = 1,
               .weight = 5,
               .guest = "9A"},
    CallFormat{.header = "Slovenia: 15: 28: EU: 46.00: -14.00: -1.0: S5:",
               .prefixes = "S5",
               .digits = "0123456789",
               .suffix_min = 1,
               .weight = 5,
               .guest = "S5"},
    CallFormat{.header = "Serbia: 15: 28: EU: 44.00: -21.00: -1.0: YU:",
               .prefixes = "YU YT",
               .digits = "12345678",
               .weight = 4},
    CallFormat{.header = "Bulgaria: 20: 28: EU: 42.83: -25.08: -2.0: LZ:",
               .prefixes = "LZ",
               .digits = "12345",
               .weight = 5},
    CallFormat{.header = "Romania: 20: 28: EU: 45.78: -24.70: -2.0: YO:",
               .prefixes = "YO",
               .digits = "23456789",
               .weight = 6},
    CallFormat{.header = "Greece: 20: 28: EU: 39.78: -21.78: -2.0: SV:",
               .prefixes = "SV",
               .digits = "1234678",
               .weight = 4,
               .guest = "SV"},
    CallFormat{.header = "Denmark: 14: 18: EU: 56.00: -10.00: -1.0: OZ:",
               .prefixes = "OZ OU OV",
               .digits = "123456789",
               .weight = 5,
               .guest = "OZ"},
    CallFormat{.header = "Norway: 14: 18: EU: 61.00: -9.00: -1.0: LA:",
               .prefixes = "LA LB",
               .digits = "123456789",
               .weight = 5,
               .guest = "LA"},
    CallFormat{.header = "Sweden: 14: 18: EU: 58.90: -15.33: -1.0: SM:",
               .prefixes = "SM SA SE SK SL",
               .digits = "01234567",
               .weight = 8,
               .guest = "SM"},
    CallFormat{.header = "Finland: 15: 18: EU: 61.38: -24.82: -2.0: OH:",
               .prefixes = "OH OG OF",
               .digits = "123456789",
               .weight = 8,
               .guest = "OH"},
    CallFormat{.header = "Estonia: 15: 29: EU: 59.00: -25.00: -2.0: ES:",
               .prefixes = "ES",
               .digits = "12345678",
               .weight = 2},
    CallFormat{.header = "Latvia: 15: 29: EU: 57.03: -24.65: -2.0: YL:",
               .prefixes = "YL",
               .digits = "23",
               .weight = 2},
    CallFormat{.header = "Lithuania: 15: 29: EU: 55.45: -23.63: -2.0: LY:",
               .prefixes = "LY",
               .digits = "12345",
               .weight = 3},
    CallFormat{.header = "Ukraine: 16: 29: EU: 50.00: -30.00: -2.0: UR:",
               .prefixes = "UR UT UX UY US UZ",
               .digits = "12345678",
               .weight = 10},
    CallFormat{.header = "European Russia: 16: 29: EU: 53.65: -41.37: -4.0: UA:",
               .prefixes = "UA RA RK RN RU RV RW RX RZ R",
               .digits = "367",
               .weight = 20},
    // Asia
    CallFormat{.header = "Asiatic Russia: 17: 30: AS: 55.88: -84.08: -7.0: UA9:",
               .prefixes = "UA9 RA9 RK9 RN9 RU9 RV9 RW9 RX9 RZ9 R9",
               .weight = 6,
               .suffix_first = "ABCDELMNQR"},
    CallFormat{.header = "Israel: 20: 39: AS: 31.32: -34.82: -2.0: 4X:",
               .prefixes = "4X 4Z",
               .digits = "123456",
               .weight = 3},
    CallFormat{.header = "Asiatic Turkey: 20: 39: AS: 39.18: -35.65: -2.0: TA:",
               .prefixes = "TA TC YM",
               .digits = "23456789",
               .weight = 3},
    CallFormat{.header = "India: 22: 41: AS: 22.50: -77.58: -5.5: VU:",
               .prefixes = "VU",
               .digits = "23",
               .weight = 3},
    CallFormat{.header = "China: 24: 44: AS: 36.00: -102.00: -8.0: BY:",
               .prefixes = "BY BG BH BD BA BI",
               .digits = "145",
               .weight = 6},
    CallFormat{.header = "Taiwan: 24: 44: AS: 23.72: -120.88: -8.0: BV:",
               .prefixes = "BV BX BM BU",
               .digits = "12345678",
               .weight = 2},
    CallFormat{.header = "Republic of Korea: 25: 44: AS: 36.23: -127.90: -9.0: HL:",
               .prefixes = "HL DS 6K 6L",
               .digits = "12345",
               .weight = 5},
    CallFormat{.header = "Japan: 25: 45: AS: 36.40: -138.38: -9.0: JA:",
               .prefixes = "JA JE JF JG JH JI JJ JK JL JM JN JO JP JQ JR JS 7K 7L 7M 7N",
               .digits = "0123456789",
               .weight = 45,
               .guest = "JA1",
               .area_portable = true},
    CallFormat{.header = "Thailand: 26: 49: AS: 12.60: -99.70: -7.0: HS:",
               .prefixes = "HS E2",
               .digits = "0123456789",
               .weight = 2},
    // Oceania
    CallFormat{.header = "Philippines: 27: 50: OC: 13.00: -122.00: -8.0: DU:",
               .prefixes = "DU DV DW DX DY DZ",
               .digits = "123456789",
               .weight = 3},
    CallFormat{.header = "Indonesia: 28: 51: OC: -7.30: -109.88: -7.0: YB:",
               .prefixes = "YB YC",
               .digits = "0123456789",
               .weight = 4,
               .area_zones = "0[54] 1[54] 2[54] 3[54] 4[54] 5[54] 6[54] 7[54] 8[54]"},
    CallFormat{.header = "Australia: 30: 59: OC: -23.70: -132.33: -10.0: VK:",
               .prefixes = "VK",
               .digits = "12345678",
               .weight = 8,
               .guest = "VK2",
               .area_zones = "4[55] 6(29)[58] 8(29)[55]",
               .area_portable = true},
    CallFormat{.header = "Hawaii: 31: 61: OC: 21.12: 157.48: 10.0: KH6:",
               .prefixes = "KH6 AH6 NH6 WH6",
               .weight = 3,
               .guest = "KH6"},
    CallFormat{.header = "New Zealand: 32: 60: OC: -39.03: -174.47: -12.0: ZL:",
               .prefixes = "ZL ZM",
               .digits = "1234",
               .weight = 4,
               .guest = "ZL"},
    // South America
    CallFormat{.header = "Colombia: 09: 12: SA: 5.00: 74.00: 5.0: HK:",
               .prefixes = "HK HJ",
               .digits = "1234567",
               .weight = 3},
    CallFormat{.header = "Venezuela: 09: 12: SA: 8.00: 66.00: 4.5: YV:",
               .prefixes = "YV",
               .digits = "123456789",
               .weight = 2},
    CallFormat{.header = "Peru: 10: 12: SA: -10.00: 76.00: 5.0: OA:",
               .prefixes = "OA",
               .digits = "123456789",
               .weight = 2},
    CallFormat{.header = "Brazil: 11: 15: SA: -10.00: 53.00: 3.0: PY:",
               .prefixes = "PY PU PP PR PS",
               .digits = "12345",
               .weight = 10,
               .guest = "PY"},
    CallFormat{.header = "Chile: 12: 14: SA: -30.00: 71.00: 4.0: CE:",
               .prefixes = "CE CA CB CD XQ",
               .digits = "123456",
               .weight = 3},
    CallFormat{.header = "Argentina: 13: 14: SA: -32.50: 62.13: 3.0: LU:",
               .prefixes = "LU LW",
               .digits = "123456789",
               .weight = 6,
               .guest = "LU",
               .suffix_first = "ABCDEFGHIJKLMNOPQRSTU"},
    CallFormat{.header = "Uruguay: 13: 14: SA: -33.00: 56.00: 3.0: CX:",
               .prefixes = "CX",
               .digits = "123456789",
               .weight = 2},
    // Africa
    CallFormat{.header = "Canary Islands: 33: 36: AF: 28.32: 15.85: 0.0: EA8:",
               .prefixes = "EA8 EB8 EC8",
               .weight = 4,
               .guest = "EA8"},
    CallFormat{.header = "Morocco: 33: 37: AF: 32.00: 5.00: 0.0: CN:",
               .prefixes = "CN",
               .digits = "23456789",
               .weight = 2},
    CallFormat{.header = "Egypt: 34: 38: AF: 26.28: -28.60: -2.0: SU:",
               .prefixes = "SU",
               .digits = "123456789",
               .weight = 1},
    CallFormat{.header = "Kenya: 37: 48: AF: 0.32: -38.15: -3.0: 5Z:",
               .prefixes = "5Z",
               .digits = "4",
               .weight = 1},
    CallFormat{.header = "South Africa: 38: 57: AF: -29.07: -22.63: -2.0: ZS:",
               .prefixes = "ZS ZR ZT ZU",
               .digits = "123456",
               .weight = 4,
               .guest = "ZS"},
};

// Forms, per 1000 calls.
constexpr std::uint32_t kPortable = 30;     // K1ABC/P
// The forms take up consecutive stretches of one draw from 0 to 999: 0 to 29 is /P, 30 to 41 is
// /M, 42 to 46 is /QRP. Together the six rates come to 88, which leaves 912 plain calls; the sum
// must not pass 1000.
constexpr std::uint32_t kMobile = 12;       // K1ABC/M
constexpr std::uint32_t kLowPower = 5;      // K1ABC/QRP
// An upper limit: when the visited country drawn is the operator's own, the call stays plain.
constexpr std::uint32_t kGuestBefore = 25;  // DL/K1ABC
// Also covers guests without a digit, which are then put before the call after all.
constexpr std::uint32_t kGuestAfter = 8;    // DL1ABC/KH6
// Holds for rows with area_portable; for the others this share goes to plain calls.
constexpr std::uint32_t kOtherArea = 8;     // K1ABC/4

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Counts the words that word() can return: valid indexes run from 0 to the count less one.
std::size_t word_count(std::string_view words) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // A word is counted at its first character, so several spaces in a row, or spaces at either
    // end, add nothing.
    if (words[i] != ' ' && (i == 0 || words[i - 1] == ' ')) ++count;
  }
  return count;
}

// Returns the word with index n, counted from 0, as a view into the given text, with no copy made.
// An index past the last word gives an empty view.
std::string_view word(std::string_view words, std::size_t n) {
  std::size_t start = 0;
  for (;;) {
    while (start < words.size() && words[start] == ' ') ++start;
    // The last word has no space after it; find then returns npos, and the minimum cuts it to the
    // end of the text.
    const std::size_t end = std::min(words.find(' ', start), words.size());
    // The test sees n before it is lowered: for n = 1 the first word is passed over and the second
    // returned.
    if (n-- == 0) return words.substr(start, end - start);
    start = end;
  }
}

// The country a format belongs to: the index of the format with its header.
std::size_t country_of(std::size_t format) {
  while (format > 0 && kFormats[format].header.empty()) --format;
  // The row for 2E has no header, so the walk goes up to England's. A country's rows must
  // therefore stay together, with the header on the first.
  return format;
}

// Sums the weights that format_draw() walks through. Both must leave out the same rows.
constexpr std::uint32_t total_weight(bool guests_only) {
  std::uint32_t total = 0;
  for (const CallFormat& format : kFormats) {
    if (!guests_only || !format.guest.empty()) total += format.weight;
  }
  return total;
}

// Picks a row with a chance proportional to its weight: a number below the total is reduced by
// each weight passed until it falls inside one. With 70, 45 and 14 at the head of the table, a
// draw of 120 becomes 50, then 5, and lands on the third row, Canada.
std::size_t format_draw(CallRandom& random, bool guests_only) {
  std::uint32_t left = random.below(total_weight(guests_only));
  for (std::size_t i = 0;; ++i) {
    // The same condition as in total_weight(). If this one skipped more rows, the number left
    // could outlast the table, and the loop has no other end.
    if (guests_only && kFormats[i].guest.empty()) continue;
    if (left < kFormats[i].weight) return i;
    left -= kFormats[i].weight;
  }
}

char character_draw(CallRandom& random, std::string_view letters) {
  // Lets a row leave suffix_first empty to mean any letter.
  if (letters.empty()) letters = kLetters;
  return letters[random.below(static_cast<std::uint32_t>(letters.size()))];
}

// The call with its area digit kept apart, so that call_generate() need not search for it among
// the digits a prefix may hold, as in 7K1ABC.
struct HomeCall {
  std::string call;
  // Stays '\0' when the prefix brings its own digit; that equals none of the area digits.
  char digit = '\0';  // the area digit drawn, if any
};

// Builds prefix, area digit and suffix in the order they are sent. The order of the draws matters
// too: changing it gives other calls from the same random numbers.
HomeCall home_call_draw(const CallFormat& format, CallRandom& random) {
  HomeCall home;
  home.call =
      word(format.prefixes, random.below(static_cast<std::uint32_t>(word_count(format.prefixes))));
  if (!format.digits.empty()) {
    home.digit = character_draw(random, format.digits);
    home.call += home.digit;
  }
  // The 1 makes suffix_max reachable: for 2 and 3 the draw is below 2, giving 2 + 0 or 2 + 1. With
  // equal limits it is below 1 and adds nothing.
  const std::uint32_t length =
      format.suffix_min + random.below(format.suffix_max - format.suffix_min + 1u);
  home.call += character_draw(random, format.suffix_first);
  // Starts at 1 because the first letter is already in the call.
  for (std::uint32_t i = 1; i < length; ++i) home.call += character_draw(random, kLetters);
  return home;
}

// Looks anywhere in the text, so 9A and S5 count as having a digit just as KH6 does.
bool has_digit(std::string_view text) {
  return text.find_first_of("0123456789") != std::string_view::npos;
}

}  // namespace

// Draws the home call first, then its form. The form is found by subtraction: each rate that does
// not match is taken off, so that the next test starts at 0 again. For 50, the steps leave 20, 8
// and 3, which falls among the guests and, being below 25, puts the guest's prefix first.
std::string call_generate(CallRandom& random) {
  const std::size_t format_index = format_draw(random, false);
  const CallFormat& format = kFormats[format_index];
  HomeCall home = home_call_draw(format, random);
  std::uint32_t form = random.below(1000);

  if (form < kPortable) return home.call + "/P";
  form -= kPortable;
  if (form < kMobile) return home.call + "/M";
  form -= kMobile;
  if (form < kLowPower) return home.call + "/QRP";
  form -= kLowPower;
  if (form < kGuestBefore + kGuestAfter) {
    const std::size_t guest_index = format_draw(random, true);
    // Compares countries, not rows: a call with the prefix AA comes from the second row and the
    // guest W4 from the first, yet both are the USA. Nothing is drawn again; the call simply stays
    // plain.
    if (country_of(guest_index) == country_of(format_index)) return home.call;
    const std::string_view guest = kFormats[guest_index].guest;
    // A guest's prefix after the call needs its digit, or it reads as an
    // indicator such as /P.
    if (form < kGuestBefore || !has_digit(guest)) return std::string(guest) + "/" + home.call;
    // Reached with form from 25 to 32 and a digit in the guest, as in DL1ABC/KH6.
    return home.call + "/" + std::string(guest);
  }
  form -= kGuestBefore + kGuestAfter;
  if (form < kOtherArea && format.area_portable) {
    // Another of the country's area digits.
    const auto others = static_cast<std::uint32_t>(format.digits.size() - 1);
    // The last digit is left out of the draw and stands in for the home digit. In Canada, with 1
    // to 7 and a call from area 3, the draw is from 1 to 6 and a 3 becomes 7, so each of the six
    // other areas is equally likely, with no second draw.
    char area = format.digits[random.below(others)];
    // When the home digit is itself the last one, it cannot have been drawn, and this never
    // applies.
    if (area == home.digit) area = format.digits.back();
    return home.call + "/" + area;
  }
  return home.call;
}

// Writes the table as a country file: a header line for each country, then its aliases separated
// by commas, and a semicolon at the end.
std::string built_in_country_text() {
  std::string text;
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    const CallFormat& format = kFormats[i];
    if (!format.header.empty()) {
      // The semicolon closes the country before, which is known to be complete only when the next
      // header comes; the first has none before it.
      if (i > 0) text += ";\n";
      text += format.header;
      text += "\n    ";
    } else {
      // A row without a header goes on with the alias list of the country above, so 2E follows
      // England's G and M after a comma.
      text += ",\n    ";
    }
    const std::size_t prefixes = word_count(format.prefixes);
    const std::size_t areas = word_count(format.area_zones);
    for (std::size_t p = 0; p < prefixes; ++p) {
      const std::string_view prefix = word(format.prefixes, p);
      if (p > 0) text += ',';
      text += prefix;
      // Each prefix stands first by itself, then once more for each area with its own zones:
      // Canada's list begins VE,VE2[4],VE3(4)[4] and later repeats this with VA.
      for (std::size_t a = 0; a < areas; ++a) {
        text += ',';
        text += prefix;
        text += word(format.area_zones, a);
      }
    }
  }
  // Closes the last country, which no further header follows.
  text += ";\n";
  return text;
}

// The text is built and parsed on the first call only; later calls return the same list, and the
// reference stays valid until the program's statics are destroyed.
const CountryList& built_in_countries() {
  static const CountryList countries = CountryList::parse(built_in_country_text());
  return countries;
}

}  // namespace beeplo::callbook
