// The practice history drawn as bar charts in cells, so that the learner
// looks rather than reads (the copy check's H):
//
//   rows 6 to 13   the accuracy of the last 36 practices, oldest left, one
//                  bar of two columns each, in half cells (16 steps of
//                  6.25 %), the 90 % a lesson needs as a dotted line
//   row 14         the first and the last practice shown, the last's
//                  speed and lesson
//   rows 16 to 21  the accuracy of each character over the last 10
//                  practices, in the course's order, one bar each
//   row 22         the characters under their bars
//
// Bars are block characters: green from 90 %, yellow from 70 %, red below,
// where the terminal has colours (without, the blocks alone tell it).
#pragma once

#include <vector>

#include "trainer/practice_history.h"

namespace beeplo {

// Practices and characters in the charts.
inline constexpr std::size_t history_chart_practices = 36;
inline constexpr std::size_t history_chart_sessions = 10;

// The history screen over the whole screen.
void history_draw(const std::vector<PracticeRecord>& records);
// history_draw of trainer.history (read first) until Escape or Enter.
void history_screen();

}  // namespace beeplo
