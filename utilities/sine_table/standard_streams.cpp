#include "sine_table/standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace sine_table {

void hold_standard_streams()
{
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            // The lowest descriptor free is this one, the ones before it
            // being open by now.
            const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
            if (opened >= 0 && opened != descriptor) {
                (void)dup2(opened, descriptor);
                (void)close(opened);
            }
        }
    }
}

} // namespace sine_table
