/*
 * Lays a sending report out on a full-frame screen and holds it there until a key comes.
 */
#include "contest/sending_screen.h"

#include <vector>

#include "screen/keyboard.h"
#include "screen/screen_text.h"

namespace beeplo {

void sending_show(const std::string& title, const SendingReport& report) {
  full_frame(title);
  const std::vector<std::string> lines = sending_report_lines(report, 72);
  int row = 5;
  // Rows 5 to 21 take 17 lines at most; later ones are dropped.
  for (std::size_t i = 0; i < lines.size() && row <= 21; ++i) {
    text_put(row++, 5, 72, i == 0 ? "Your sending: " + lines[i] : lines[i],
             i == 0 ? attribute_normal | attribute_bright : attribute_normal);
  }
  text_put(24, centred_column(7), 7, "< KEY >");
  key_wait();
}

}  // namespace beeplo
