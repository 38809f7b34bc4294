// Symbol visibility of the project's shared libraries. Every library is
// compiled with its symbols hidden; TAVRO_EXPORT marks the classes, functions
// and variables that another library, the application or the tests use, so a
// use of anything else fails to link. The statement module exports its entry
// point TAVRO@F alone (statement/tavro001.map).
#pragma once

#define TAVRO_EXPORT __attribute__((visibility("default")))
