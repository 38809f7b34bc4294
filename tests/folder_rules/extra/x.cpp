// Sources in a folder without a row of the table.
#include "platform/a.h"
