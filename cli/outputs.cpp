#include "cli/outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <initializer_list>

namespace veldrin {

bool OpenClosedStandardStreams() {
    const bool outputOpen = ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) == -1) {
            // The lowest free number: this one, since those below are open.
            ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        }
    }
    return outputOpen;
}

}  // namespace veldrin
