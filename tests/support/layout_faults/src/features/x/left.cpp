#include "features/x/left.h"
#include "features/x/right.h"
