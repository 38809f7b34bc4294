// Symbol visibility of the shared libraries of the project.
#pragma once

#define TAVRO_EXPORT __attribute__((visibility("default")))
