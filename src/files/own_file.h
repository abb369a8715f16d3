#pragma once

// Opening the judge's own files in its working directory (vstup.txt,
// vystup.txt, zaznam.txt), where the player may have left anything: a
// symbolic link to a file elsewhere, a named pipe that would block an open or
// a read for ever, a device. These openers never follow a link at the name,
// never wait for a pipe's other end, and hand back only regular files;
// anything else counts as a file that cannot be opened.

namespace glimmo {

// A regular file, opened for reading; -1 when there is none by that name.
int openOwnFileForReading(const char* name);

// Whether anything that can be opened, or a link, is still there by that name;
// nothing is read from it and no pipe is waited for.
bool ownFileIsPresent(const char* name);

// A regular file, opened for writing, created (read and write for everyone,
// less the umask) when missing and left at its length; -1 when the name holds
// anything else or the file may not be written.
int openOwnFileForWriting(const char* name);

}  // namespace glimmo
