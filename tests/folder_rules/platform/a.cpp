// An arrow back up: platform/ may not include host/.
#include "platform/a.h"
#include "host/b.h"
