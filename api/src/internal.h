/* What facade's source files share. */
#ifndef FACADE_INTERNAL_H
#define FACADE_INTERNAL_H

#include "facade.h"

/* Create loads the component, Destroy unloads it: binder's Load and UnLoad. */
#define X_CREATE_DESTROY(cls)                                                                                          \
    int cls::Create() { return Load(); }                                                                               \
    int cls::Destroy() { return UnLoad(); }

#endif
