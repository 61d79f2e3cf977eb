// The Koch course in the trainers' settings file (settings/trainer_files.h),
// section [course]: `order` (the lesson order, when the learner set one of
// their own) and `lesson` (the lesson reached).
//
//   [course]
//   order = KMURESNAPTLWI.JZ=FOY,VG5/Q92H38B?47C1D60X
//   lesson = 5
//
// An order that is no order (see koch_order_read) is the usual one; a
// lesson out of the course's range is lesson 1.
#pragma once

namespace beeplo {

// Reads [course] into trainer.course, once a run.
void course_load();
// Sets [course] in the file and writes it; false when it could not be
// written (trainer_files.save_failed tells it too).
bool course_save();

}  // namespace beeplo
