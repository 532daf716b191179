#include "features/x/right.h"
#include "features/x/left.h"
