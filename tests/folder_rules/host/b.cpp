// An allowed arrow, and a climb out of the folder.
#include "host/b.h"
#include "../platform/a.h"
#include "platform/a.h"
