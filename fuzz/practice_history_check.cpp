// The practice history's reader and the copy check on any bytes.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "trainer/copy_check.h"
#include "trainer/practice_history.h"

namespace beeplo::fuzz {

void practice_history_reader_check(Bytes data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  int skipped = 0;
  // Damaged lines in the input are allowed, so the number skipped here is not tested.
  const std::vector<PracticeRecord> records = history_read(text, skipped);
  for (const PracticeRecord& r : records) {
    check(r.right <= r.sent && r.sent >= 0 && r.copied >= 0, "a record's counts out of order");
    for (const CharacterCount& c : r.counts) {
      check(c.right <= c.sent && c.right >= 0, "a character's counts out of order");
    }
    // Tested record by record first, so a failure here points to the line format, and one in the
    // check after the loop to the file as a whole.
    check(history_line_read(history_line(r)) == r, "a record does not read back as written");
  }
  // A count of its own, because the text now read is the program's own output, in which no line
  // may be skipped.
  int skipped_again = 0;
  check(history_read(history_text(records), skipped_again) == records && skipped_again == 0,
        "the file written does not read back as the records");
}

void copy_check_check(Bytes data) {
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()),
                               std::min<std::size_t>(data.size(), 600));
  // "AB", NUL, "CD" gives AB as sent and CD as copied. Without a NUL, npos as the length takes all
  // the bytes as sent and the copy is empty. Only the first NUL divides; later ones stay in the
  // copy.
  const std::size_t cut = bytes.find('\0');
  const std::string sent = copy_words(bytes.substr(0, cut));
  const std::string copied = copy_words(cut == std::string_view::npos ? "" : bytes.substr(cut + 1));
  for (const bool start_lost : {false, true}) {
    const CopyCheck c = copy_check(sent, copied, start_lost);
    check(c.sent_row.size() == c.copied_row.size(), "the lined-up rows differ in length");
    std::string sent_back;
    std::string copied_back;
    for (std::size_t i = 0; i < c.sent_row.size(); ++i) {
      check(c.sent_row[i] != copy_gap || c.copied_row[i] != copy_gap, "a gap against a gap");
      // Leaving out the gaps must rebuild each text, which shows that lining up neither lost,
      // added nor moved a character.
      if (c.sent_row[i] != copy_gap) sent_back += c.sent_row[i];
      if (c.copied_row[i] != copy_gap) copied_back += c.copied_row[i];
    }
    check(copied_back == copied, "the copy lined up is not the copy");
    // With start_lost the row may leave out the beginning of what was sent, so only an ending of
    // it is required: for PARIS, a row holding RIS passes.
    check(start_lost ? sent.ends_with(sent_back) : sent_back == sent,
          "what was sent lined up is not what was sent");
    int counted = 0;
    int right = 0;
    for (const CharacterCount& n : c.counts) {
      check(n.right <= n.sent, "more right than sent");
      counted += n.sent;
      right += n.right;
    }
    check(counted == c.sent && right == c.right && c.right <= c.sent, "the counts do not add up");
    // Both halves are needed: with 5 sent, 5 right and 6 copied, nothing sent was missed, yet the
    // extra character must appear as an error.
    check(c.errors.empty() == (c.right == c.sent && c.copied == c.right),
          "errors without a fault, or a fault without an error");
  }
}

}  // namespace beeplo::fuzz
