// What trovik-dialog and the library say to each other over the answer pipe.

#ifndef TROVIK_PLATFORM_POSIX_DIALOG_PROTOCOL_H
#define TROVIK_PLATFORM_POSIX_DIALOG_PROTOCOL_H

namespace trovik {
namespace dialog {

// The program's descriptor for the pipe's write end.
const int kAnswerFd = 3;

// Written once the display has accepted the connection.
const char kReady = 'R';
// Then one of these: the person's answer.
const char kYes = 'Y';
const char kNo = 'N';

}  // namespace dialog
}  // namespace trovik

#endif  // TROVIK_PLATFORM_POSIX_DIALOG_PROTOCOL_H
