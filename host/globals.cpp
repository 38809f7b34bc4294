#include "host/globals.h"

namespace host {

GLOGroup GLO;
SYFGroup SYF;

} // namespace host
