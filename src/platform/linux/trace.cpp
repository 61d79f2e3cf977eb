/*
 * Turns trace events into text lines and writes them to a file on a background thread. Callers of
 * note, like those of record, only queue an event and wake the writer. Each pass of drain takes
 * both queues and merges the notes among the records by time. close stops and joins the thread,
 * drains once more on the calling thread and reports the first write error met since the file was
 * opened.
 */
#include "platform/linux/trace.h"

#include <pthread.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/printable.h"

namespace beeplo::platform {

namespace {

// Every port but 1 reads as com2, so callers for which port 0 means something test for it first.
std::string port_name(std::uint8_t port) { return port == 1 ? "com1" : "com2"; }

}  // namespace

// Times are cut, not rounded, from nanoseconds to microseconds: 1234567890 prints as 1234567. The
// switch has no default, so a kind without a case ends as "unknown".
std::string trace_line(const TraceRecord& record) {
  std::string line = std::to_string(record.time / 1000) + " ";
  const std::string value = std::to_string(record.value);
  switch (record.kind) {
    case TraceKind::tone_divisor:
      return line + "tone_divisor " + value;
    case TraceKind::tone_on:
      // Port 0 means that no key switched the tone, so none is named; port 2 gives "tone_on key
      // com2".
      return line + "tone_on" + (record.port != 0 ? " key " + port_name(record.port) : "");
    case TraceKind::tone_off:
      return line + "tone_off" + (record.port != 0 ? " key " + port_name(record.port) : "");
    case TraceKind::modem_control:
      return line + "modem_control " + port_name(record.port) + " " + value + " took_ns " +
             std::to_string(record.duration);
    case TraceKind::cts:
      return line + "cts " + port_name(record.port) + " " + value;
    case TraceKind::levers:
      return line + "levers " + port_name(record.port) + " " + value;
    case TraceKind::keyer:
      return line + "keyer " + port_name(record.port) + " " + value;
    case TraceKind::port_absent:
      return line + "port " + port_name(record.port) + " absent";
    case TraceKind::port_denied:
      return line + "port " + port_name(record.port) + " denied";
    case TraceKind::port_present:
      return line + "port " + port_name(record.port) + " present";
    case TraceKind::display_mode:
      return line + "display_mode " + value;
    case TraceKind::display_refused:
      return line + "display_refused " + value;
    case TraceKind::graphics:
      // The sixel cell is packed into one value: 0x00080010 gives 8x16.
      if (record.port == 2) {
        return line + "graphics sixel " + std::to_string(record.value >> 16) + "x" +
               std::to_string(record.value & 0xFFFF);
      }
      return line + "graphics cells";
    case TraceKind::audio_playing:
      return line + "audio playing latency_us " + value;
    case TraceKind::audio_unavailable:
      return line + "audio unavailable";
    case TraceKind::audio_none:
      return line + "audio none";
    case TraceKind::audio_wav:
      return line + "audio wav";
    case TraceKind::audio_late:
      return line + "audio late_events " + value;
    case TraceKind::late:
      return line + "late us " + value;
    case TraceKind::priority:
      // The port tells how to read the value: for 0 it is a real-time priority, otherwise a slice,
      // where 0 means the usual one.
      if (record.port == 0) return line + "priority fifo " + value;
      return line + (record.value == 0 ? "priority normal" : "priority slice us " + value);
  }
  return line + "unknown";
}

std::unique_ptr<TraceWriter> TraceWriter::open(const std::string& path, std::string& error) {
  // A pipe or a device would block or misbehave; the trace is a file.
  struct stat status {};
  // When stat fails, for instance because the file does not exist yet, fopen decides and supplies
  // the error.
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    error = "cannot write " + path + ": not a regular file";
    return nullptr;
  }
  // The "e" closes the file on exec, so a program started from this process does not inherit it.
  std::FILE* file = std::fopen(path.c_str(), "we");
  if (file == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // The constructor is private, so make_unique cannot call it.
  return std::unique_ptr<TraceWriter>(new TraceWriter(file, path));
}

// The thread starts inside the initializer list and uses the queues and the wake-up at once. That
// works because writer_ is the last member declared; a member added after it would not be built
// yet when run starts.
TraceWriter::TraceWriter(std::FILE* file, std::string path)
    : file_(file), path_(std::move(path)), writer_([this] { run(); }) {}

// A write error is lost here; whoever wants to know of it calls close first.
TraceWriter::~TraceWriter() {
  std::string ignored;
  close(ignored);
}

// A null file_ marks the trace as closed, so a second call returns true even if the first one
// reported an error. The thread must have been joined before the last drain, since file_ and
// error_ have no lock.
bool TraceWriter::close(std::string& error) {
  if (file_ == nullptr) return true;
  wake_.stop();
  writer_.join();
  drain();
  if (std::fclose(file_) != 0) failed();
  file_ = nullptr;
  if (error_ == 0) return true;
  error = "cannot write the trace " + path_ + ": " + std::strerror(error_);
  return false;
}

// Keeps the first error only. A failure that left errno at 0 counts as EIO, because 0 in error_
// means that there was none.
void TraceWriter::failed() {
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
}

void TraceWriter::note(Nanoseconds time, std::string_view text) {
  {
    const std::lock_guard lock(notes_mutex_);
    notes_.emplace_back(time, "note " + printable(text));
  }
  wake_.queued();
}

void TraceWriter::drain() {
  // Cleared so that failed() does not take up an error left by some earlier, unrelated call.
  errno = 0;
  std::vector<std::pair<Nanoseconds, std::string>> notes;
  {
    const std::lock_guard lock(notes_mutex_);
    // The swap keeps the lock short: a thread in note does not wait while the lines are written.
    notes.swap(notes_);
  }
  std::size_t next_note = 0;
  const auto put = [&](Nanoseconds time, const std::string& text) {
    const std::string line = std::to_string(time / 1000) + " " + text + "\n";
    if (std::fputs(line.c_str(), file_) < 0) failed();
  };
  // The notes among the records by time (each queue is in order).
  while (const auto record = queue_.pop()) {
    // At equal times the record goes first: with notes at 5 and 9 and a record at 9, the order is
    // note 5, record 9, note 9.
    for (; next_note < notes.size() && notes[next_note].first < record->time; ++next_note) {
      put(notes[next_note].first, notes[next_note].second);
    }
    const std::string line = trace_line(*record) + "\n";
    if (std::fputs(line.c_str(), file_) < 0) failed();
  }
  for (; next_note < notes.size(); ++next_note)
    put(notes[next_note].first, notes[next_note].second);
  // Reading and resetting in one step loses no count: a record dropped after the exchange is
  // reported by the next pass.
  if (const std::uint64_t lost = dropped_.exchange(0)) {
    std::fprintf(file_, "dropped %llu events\n", static_cast<unsigned long long>(lost));
  }
  // Flushing on each pass brings the lines into the file while the program runs, and shows errors
  // that buffering had held back.
  if (std::fflush(file_) != 0) failed();
}

void TraceWriter::run() {
  pthread_setname_np(pthread_self(), "trace");
  while (wake_.wait()) drain();
}

}  // namespace beeplo::platform
