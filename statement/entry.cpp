#include "statement/procedure.h"

// The module's one entry point, exported as TAVRO@F by the version script.
extern "C" __attribute__((visibility("default"))) void TAVRO()
{
    tavro::runStatement();
}
