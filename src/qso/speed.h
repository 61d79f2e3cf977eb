// The speeds of the simulated station: the steps of the send-speed menu
// (6 to 45 wpm), the steps a QRS or QRQ takes, and how a courteous operator
// follows a far slower one.
#pragma once

#include <array>

namespace beeplo::qso {

// The steps of the station's speed changes (QRS, QRQ, a second caller's
// own speed), one per item of the send-speed menu (item = index + 1); the
// station starts at any whole wpm of their range.
inline constexpr std::array<int, 16> speed_steps_wpm = {6,  8,  10, 12, 14, 16, 18, 20,
                                                        22, 24, 26, 28, 30, 35, 40, 45};

// A speed within the steps' range (6 to 45 wpm), otherwise as it is.
int speed_clamped(int wpm);
// The step nearest to a speed (the lower one of two equally near).
int speed_step_nearest(double wpm);
// The 1-based item of the send-speed menu for a speed (its nearest step).
int speed_menu_item(double wpm);
// After "QRS": about a quarter slower, at least one step, not below 6 wpm.
int speed_slower(int wpm);
// After "QRQ": about a quarter faster, at least one step, not above 45 wpm.
int speed_faster(int wpm);

// An operator who keys below this share of the station's speed keys "far
// slower", and the station comes down to the operator's speed.
inline constexpr double speed_follow_share = 0.7;
// The station's speed for its next over: the step nearest to the operator's
// speed when the operator keys far slower, otherwise unchanged. An
// operator's speed of 0 or less is unknown (typed overs).
int speed_courteous(int station_wpm, double operator_wpm);

// Words per minute of a Morse unit (the dot) of this many milliseconds, by
// the word PARIS of 50 units: 1200 / unit.
double wpm_of_unit_ms(double unit_ms);

}  // namespace beeplo::qso
