// A core piece that reaches into a feature.
#pragma once
#include "features/x/left.h"
