/*
 * Checks the tables that turn characters into Morse code bytes and back, and those that turn menu
 * items into speeds. A code byte holds a leading 1 as a start mark, then one bit an element, first
 * element highest, with 1 for a dash. The marker makes the length readable from the byte alone,
 * which is what lets the tests decode it independently and search it in reverse.
 */
#include "morse/tables.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "settings/settings.h"

namespace beeplo {
namespace {

// The elements of a code byte as dots and dashes, first element first.
std::string elements_of(std::uint8_t code) {
  // Zero has no marker bit, so the search below would run past bit 0 without stopping.
  if (code == 0) return "";
  // Finds the marker: 0x05 is 101 in binary, so the marker is bit 2 and the bits after it, 0 and
  // 1, read ".-".
  int bit = 7;
  while ((code & (1 << bit)) == 0) --bit;
  std::string elements;
  for (--bit; bit >= 0; --bit) elements += (code & (1 << bit)) != 0 ? '-' : '.';
  return elements;
}

TEST(MorseTableTest, EveryCharacterKeysItsSignal) {
  struct Case {
    char character;
    const char* elements;
  };
  const Case cases[] = {
      {',', "--..--"}, {'-', "-....-"}, {'.', ".-.-.-"}, {'/', "-..-."}, {'0', "-----"},
      {'1', ".----"},  {'2', "..---"},  {'3', "...--"},  {'4', "....-"}, {'5', "....."},
      {'6', "-...."},  {'7', "--..."},  {'8', "---.."},  {'9', "----."}, {':', "---..."},
      {';', "...-."},  {'<', "-.-.-"},  {'=', "-...-"},  {'>', ".-.-."}, {'?', "..--.."},
      {'@', "...-.-"}, {'A', ".-"},     {'B', "-..."},   {'C', "-.-."},  {'D', "-.."},
      {'E', "."},      {'F', "..-."},   {'G', "--."},    {'H', "...."},  {'I', ".."},
      {'J', ".---"},   {'K', "-.-"},    {'L', ".-.."},   {'M', "--"},    {'N', "-."},
      {'O', "---"},    {'P', ".--."},   {'Q', "--.-"},   {'R', ".-."},   {'S', "..."},
      {'T', "-"},      {'U', "..-"},    {'V', "...-"},   {'W', ".--"},   {'X', "-..-"},
      {'Y', "-.--"},   {'Z', "--.."},   {'[', ""},
  };
  // The table runs from ',' to '[', 91 - 44 + 1 = 48 entries, so an added entry needs a case here
  // too.
  ASSERT_EQ(std::size(cases), morse_table.size());
  for (const Case& c : cases) {
    const auto character = static_cast<std::uint8_t>(c.character);
    EXPECT_EQ(elements_of(morse_code_of(character)), c.elements) << c.character;
    EXPECT_LE(std::string(c.elements).size(), 6u) << "the receiver holds at most 6 elements";
  }
  EXPECT_EQ(morse_code_of('E'), 0x02);
  EXPECT_EQ(morse_code_of('0'), 0x3f);
  EXPECT_EQ(morse_code_of('['), 0x00);
}

// '+' and '\\' lie just outside the two ends of the table. Lower case has no code either, so
// letters must be in upper case before the lookup.
TEST(MorseTableTest, CharactersOutsideTheTableHaveNoCode) {
  for (const int c :
       std::initializer_list<int>{0, 32, '+', '\\', ']', '^', '_', 'a', 'z', 0x7F, 0xFF}) {
    EXPECT_EQ(morse_code_of(static_cast<std::uint8_t>(c)), 0) << c;
  }
}

TEST(MorseTableTest, EveryCodeMapsBackToItsCharacter) {
  // Stops at 'Z', as the code 0 of '[' does not map back. Two characters sharing a code would fail
  // here, since a search can give only one of them.
  for (int c = ','; c <= 'Z'; ++c) {
    const std::uint8_t code = morse_code_of(static_cast<std::uint8_t>(c));
    EXPECT_EQ(morse_character_of(code), c) << static_cast<char>(c);
    EXPECT_EQ(morse_table_search(code), static_cast<std::size_t>(c - ',')) << static_cast<char>(c);
  }
  // 0x45 is 1000101 in binary: after the marker, "...-.-".
  EXPECT_EQ(morse_character_of(0x45), '@');
  EXPECT_EQ(morse_character_of(0x22), ';');
}

TEST(MorseTableTest, CodesWithoutACharacterStopTheSearchAtTheLastEntry) {
  // 0 is the code of '[', which is never produced. 0x01 has no elements,
  // 0x13 is ..--, 0x7F six dashes, 0x80 seven dots, 0xFF seven dashes: no
  // character has them.
  for (const int code : {0x00, 0x01, 0x13, 0x7F, 0x80, 0xFF}) {
    // 47 is the index of '[', the last entry, so this index alone does not mean that a character
    // was found.
    EXPECT_EQ(morse_table_search(static_cast<std::uint8_t>(code)), 47u) << code;
    EXPECT_EQ(morse_character_of(static_cast<std::uint8_t>(code)), 0) << code;
  }
}

TEST(SpeedTableTest, MenuItemsCountFromOne) {
  EXPECT_EQ(send_speed_value(1), 170);
  EXPECT_EQ(send_speed_value(16), 24);
  EXPECT_EQ(receive_speed_value(1), 0) << "automatic";
  EXPECT_EQ(receive_speed_value(10), 12);
  EXPECT_EQ(telegraph_speed_value(1), 9);
  EXPECT_EQ(telegraph_speed_value(6), 2);
}

// The record holds both the menu item and its value, so a change of one default needs the other
// changed with it.
TEST(SpeedTableTest, TheDefaultSettingsAgreeWithTheTables) {
  const SettingsRecord& d = settings_default_values;
  EXPECT_EQ(send_speed_value(d.send_speed_item), d.send_unit_factor);
  EXPECT_EQ(receive_speed_value(d.receive_speed_item), d.receive_fixed_unit);
  EXPECT_EQ(telegraph_speed_value(d.telegraph_speed_item), d.telegraph_factor);
}

TEST(SpeedTableTest, SlowerItemsHaveLongerUnits) {
  for (std::size_t i = 1; i < send_speed_table.size(); ++i) {
    EXPECT_LT(send_speed_table[i], send_speed_table[i - 1]) << i;
  }
  // Starts at 2, because entry 0 is the 0 for automatic and the first fixed unit is larger than
  // that.
  for (std::size_t i = 2; i < receive_speed_table.size(); ++i) {
    EXPECT_LT(receive_speed_table[i], receive_speed_table[i - 1]) << i;
  }
  for (std::size_t i = 1; i < telegraph_speed_table.size(); ++i) {
    EXPECT_LT(telegraph_speed_table[i], telegraph_speed_table[i - 1]) << i;
  }
}

}  // namespace
}  // namespace beeplo
