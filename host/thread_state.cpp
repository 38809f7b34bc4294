#include "host/thread_state.h"

#include "host/database.h"

namespace tavro::host {

ThreadState& threadState()
{
    // The connection slot is made first so that it is removed last, after
    // the tables that use it.
    prepareThreadConnection();
    thread_local ThreadState state;
    return state;
}

} // namespace tavro::host
