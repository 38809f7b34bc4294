// Compiled by the folder rules tests with the include directories of one
// folder's target: the runtime's may not reach the host.
#include "host/printer.h"
