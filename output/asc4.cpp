/*
 * Hands out a thread_local object, so callers need no lock.
 */
#include "output/asc4.h"

namespace tavro::output {

platform::LineFile& asc4()
{
    thread_local platform::LineFile file;
    return file;
}

} // namespace tavro::output
