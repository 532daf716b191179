// Uses left one way only: not a circle.
#pragma once
#include "features/x/left.h"
