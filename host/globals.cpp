#include "host/globals.h"

namespace tavro::host {

GLOGroup GLO;
SYFGroup SYF;

} // namespace tavro::host
