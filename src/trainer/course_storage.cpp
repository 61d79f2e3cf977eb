/*
 * Moves the Koch course between the trainers' settings file and trainer.course, which has to be
 * loaded before it is saved or the defaults would replace what the file holds.
 */
#include "trainer/course_storage.h"

#include <charconv>
#include <string>

#include "settings/trainer_files.h"
#include "trainer/trainer_state.h"

namespace beeplo {

namespace {

constexpr const char* section = "course";

}  // namespace

void course_load() {
  if (trainer.course_loaded) return;
  // Set before reading, so a later call never overwrites a lesson reached in this run.
  trainer.course_loaded = true;
  trainer_file_load();
  KochCourse course;
  if (const std::string* order = trainer_files.file.find(section, "order")) {
    if (auto read = koch_order_read(*order)) course.order = std::move(*read);
  }
  if (const std::string* lesson = trainer_files.file.find(section, "lesson")) {
    int n = 0;
    const char* end = lesson->data() + lesson->size();
    const auto [at, error] = std::from_chars(lesson->data(), end, n);
    // The whole value must be a number: "5x" or an empty one keeps the default lesson.
    if (error == std::errc() && at == end && n >= 1 && n <= course.lessons()) course.lesson = n;
  }
  trainer.course = std::move(course);
}

bool course_save() {
  TrainerFile& file = trainer_files.file;
  // The usual order is written only over an order the file already has.
  if (trainer.course.order != koch_order_default || file.find(section, "order") != nullptr) {
    file.set(section, "order", trainer.course.order);
  }
  file.set(section, "lesson", std::to_string(trainer.course.lesson));
  return trainer_file_save();
}

}  // namespace beeplo
