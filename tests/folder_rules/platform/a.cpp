// An arrow back up: platform/ may not include host/.
#include "host/b.h"
#include "platform/a.h"
