// The module's line-text file ASC4: one instance per thread, set up by the
// first call in a thread and reused by every later call in it, released
// with the thread. Used by the page-image export to test and copy page
// images and to write the index file.
#pragma once

#include "platform/line_file.h"

namespace tavro::output {

// The calling thread's ASC4.
platform::LineFile& asc4();

} // namespace tavro::output
