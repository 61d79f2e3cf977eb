// The disk menu: the practice text loaded from a file and saved to one, and
// the command interpreter.
//
// The practice text file is a DOS text file: the buffer's LFs are written
// as CR LF and the text (at most 3900 characters) is followed by one ESC;
// reading turns CR LF into LF, keeps a CR without LF, ends at a Ctrl-Z or
// the file's end and takes at most 3900 characters. So generated groups
// (CR LF in the buffer) are written as CR CR LF and read back as CR LF, a
// typed text (lines separated by CRs) comes back as it went, and a file of
// an editor with CR LF line ends is read with LF line ends. The program
// does this translation itself, so the files are the same on every system.
//
// The file name is the one typed (1 to 35 characters), used as it is: in
// the current directory or with a path. Loading opens the file for reading
// only and never changes it; saving replaces an existing file without a
// question (a failed save leaves it as it was where it can be replaced
// whole) and says so when anything of writing failed.
#pragma once

namespace beeplo {

// The trainer menu's fifth item: the menu, one action, back to the trainer
// menu. The bar starts on the item chosen last (trainer.disk_item);
// Escape keeps it.
void disk_menu();

// "File to Buffer": the name asked for, the file read into
// trainer.text_buffer. Nothing typed, or a file that cannot be opened
// (said so), leaves the buffer as it was.
void file_to_buffer();
// "Buffer to File": the name asked for, trainer.text_buffer written to
// it. An empty buffer is said so in its own box, left for the disk menu to
// close.
void buffer_to_file();

}  // namespace beeplo
