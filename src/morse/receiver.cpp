#include "morse/receiver.h"

#include "machine/key_line.h"
#include "machine/sounder.h"
#include "morse/morse_state.h"
#include "morse/tables.h"
#include "screen/keyboard.h"
#include "screen/output_pane.h"
#include "settings/settings.h"

namespace beeplo {

namespace {

constexpr std::uint8_t pending_escape = 27;
constexpr std::uint8_t pending_f1 = 187;
constexpr std::uint8_t pending_no_keying = 255;
constexpr std::uint16_t statistics_shortest_dot = 8;    // dots above this count
constexpr std::uint16_t statistics_longest_dash = 350;  // dashes below this count
constexpr std::uint16_t unit_lowest = 8;
constexpr std::uint16_t unit_highest = 100;
constexpr std::uint16_t unit_fallback = 17;
// The idle count after a word stops once it is above the limit: never, for
// this one.
constexpr std::uint16_t idle_limit_unreachable = 0xFFFF;
// The elements of one character kept for morse.received_elements.
constexpr std::uint8_t kept_elements_max = 16;

constexpr std::uint16_t product16(unsigned a, unsigned b) {
  return static_cast<std::uint16_t>(a * b);
}

bool stops_receiving(std::uint8_t pending) {
  return pending == pending_escape || pending == pending_no_keying || pending == pending_f1;
}

// The character of an assembled code: '#' when morse_table has none,
// letters in lower case.
std::uint8_t decoded_character(std::uint8_t code) {
  const std::size_t index = morse_table_search(code);
  if (index == morse_table.size() - 1) return '#';
  auto c = static_cast<std::uint8_t>(morse_table_first + index);
  if (c > 64) c |= 0x20;
  return c;
}

// While a trainer keeps an over: the keys typed meanwhile, at once.
void keys_during_over() {
  if (morse.receive_keep == 0 || morse.receive_key_hook == nullptr) return;
  for (std::uint16_t k; (k = key_poll()) != 0;) {
    const auto code = static_cast<std::uint8_t>(k);
    if (code == pending_escape || code == pending_f1) {
      morse.pending_key = code;
      return;
    }
    morse.receive_key_hook(code);
  }
}

}  // namespace

void receive_estimate(std::uint16_t dot_count, std::uint16_t dot_sum, std::uint16_t dash_count,
                      std::uint16_t dash_sum) {
  const auto mean_dot = static_cast<std::uint16_t>(dot_count == 0 ? 0 : dot_sum / dot_count);
  const auto mean_dash = static_cast<std::uint16_t>(dash_count == 0 ? 0 : dash_sum / dash_count);
  const bool both = mean_dot != 0 && mean_dash != 0;
  std::uint16_t unit = 0;
  if (mean_dot == 0) {
    unit = mean_dash / 3;
  } else if (mean_dash == 0) {
    unit = mean_dot;
  } else {
    unit = static_cast<std::uint16_t>((mean_dot + mean_dash) / 4);
  }
  if (unit < unit_lowest || unit > unit_highest) unit = unit_fallback;
  settings.receive_unit = unit;
  if (both) settings.receive_idle_limit = product16(morse.receive_idle_factor, unit);
}

void receive_run(std::uint16_t first_wait_factor, std::uint8_t echo) {
  // A trainer's over starts with the key already down, and the machine
  // switched the tone on at its edge: then only the divisor is loaded, so
  // that the tone is not broken for a sample.
  if (key_line_down(modem_status_read())) {
    platform::machine().tone_divisor_set(sidetone_divisor);
  } else {
    tone_set(sidetone_divisor);
  }
  const KeySidetone key_sidetone;
  morse.pending_key = 0;
  if (settings.receive_idle_limit == 0 || settings.receive_idle_limit == idle_limit_unreachable) {
    settings.receive_idle_limit = product16(morse.receive_idle_factor, settings.receive_unit);
  }
  std::uint16_t gap = 0;
  std::uint16_t down_before = morse.receive_down_before;
  morse.receive_down_before = 0;
  for (;;) {
    if (gap >= settings.receive_idle_limit || stops_receiving(morse.pending_key)) return;

    // Wait for keying, polling the keyboard once a sample.
    const std::uint16_t wait_limit = product16(first_wait_factor, settings.receive_unit);
    std::uint16_t wait = 0;
    for (;;) {
      if (wait == wait_limit) break;
      // Samples with the key up and nothing typed change only the count.
      if (morse.pending_key == 0) {
        wait = static_cast<std::uint16_t>(
            wait + key_samples_asleep(static_cast<std::uint16_t>(wait_limit - wait), key_ready));
        if (wait == wait_limit) break;
      }
      if (key_is_down() == 1) break;
      if (morse.pending_key == pending_escape || morse.pending_key == pending_f1) break;
      morse.pending_key = static_cast<std::uint8_t>(key_poll());
      ++wait;
    }
    if (morse.pending_key == pending_escape || morse.pending_key == pending_f1) continue;
    if (wait == wait_limit) {
      morse.pending_key = pending_no_keying;
      continue;
    }

    // One character: its elements and the gaps between them.
    std::uint8_t code = 2;
    std::uint8_t adapt_count = 0;
    std::uint16_t dot_count = 0;
    std::uint16_t dot_sum = 0;
    std::uint16_t dash_count = 0;
    std::uint16_t dash_sum = 0;
    std::uint8_t element_count = 0;
    MorseState::ReceivedElement elements[kept_elements_max];
    gap = 0;
    while (gap <= product16(2, settings.receive_unit)) {
      tone_on();
      std::uint16_t length = down_before;
      down_before = 0;
      while (key_is_down() == 1) ++length;
      tone_off();
      std::uint8_t bit = 0;
      if (length < product16(2, settings.receive_unit)) {
        if (length > statistics_shortest_dot) {
          ++dot_count;
          dot_sum = static_cast<std::uint16_t>(dot_sum + length);
          if (settings.receive_fixed_unit == 0 && length < settings.receive_unit &&
              ++adapt_count == 2) {
            adapt_count = 0;
            settings.receive_unit = length;
          }
        }
      } else {
        bit = 1;
        if (length < statistics_longest_dash) {
          ++dash_count;
          dash_sum = static_cast<std::uint16_t>(dash_sum + length);
        }
      }
      code = static_cast<std::uint8_t>((code | bit) << 1);
      if (element_count < kept_elements_max) elements[element_count++] = {length, bit != 0};

      gap = 0;
      for (;;) {
        if (key_is_down() == 1) break;
        if (gap > product16(6, settings.receive_unit)) break;
        ++gap;
        keys_during_over();
      }
      // The key's own lengths: each loop's last sample, which saw the edge
      // that ended it, belongs to what follows (and a character's first
      // mark was seen down once more by the wait before it).
      if (morse.receive_keep != 0) {
        const auto seen_before = static_cast<std::uint16_t>(element_count == 1 ? 2 : 1);
        morse.received_marks.push_back({static_cast<std::uint16_t>(length + seen_before),
                                        static_cast<std::uint32_t>(gap) + 1});
      }
    }

    const std::uint8_t c = decoded_character(static_cast<std::uint8_t>(code >> 1));
    if (echo != 0) pane_put(c);
    if (morse.receive_keep != 0) {
      morse.received_text += static_cast<char>(c);
      morse.received_elements.insert(morse.received_elements.end(), elements,
                                     elements + element_count);
    }
    if (gap > product16(6, settings.receive_unit)) {
      if (echo != 0) pane_put(' ');
      if (settings.receive_fixed_unit == 0) {
        receive_estimate(dot_count, dot_sum, dash_count, dash_sum);
      }
      if (morse.receive_keep != 0) {
        morse.received_text += ' ';
        morse.received_units.push_back(settings.receive_unit);
      }
      gap = 0;
      for (;;) {
        // The samples before the one past the limit, slept through while
        // the key stays up.
        if (gap <= settings.receive_idle_limit) {
          gap = static_cast<std::uint16_t>(
              gap +
              key_samples_asleep(static_cast<std::uint16_t>(settings.receive_idle_limit + 1 - gap),
                                 nullptr));
        }
        if (key_is_down() == 1) break;
        if (gap > settings.receive_idle_limit) break;
        ++gap;
        keys_during_over();
      }
      if (morse.receive_keep != 0 && !morse.received_marks.empty()) {
        morse.received_marks.back().up += static_cast<std::uint32_t>(gap) + 1;
      }
    }
  }
}

}  // namespace beeplo
