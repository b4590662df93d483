// The folder a fuzz target works in: a private one on a memory file system
// where there is one, made the current directory, where the library keeps
// its store files. At a normal end it goes with everything in it; after a
// fault its files stay for a look.
#pragma once

namespace korvel::fuzzing {

// Called from LLVMFuzzerInitialize: makes the corpus folders named on the
// command line absolute (libFuzzer reads them later, from the new current
// directory), then enters the private folder.
void EnterPrivateFolder(const char *target, int *argc, char ***argv);

// Empties the current (private) folder.
void EmptyFolder();

} // namespace korvel::fuzzing
