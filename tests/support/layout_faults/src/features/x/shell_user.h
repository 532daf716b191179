// A feature that reaches into the shell.
#pragma once
#include "app/shell.h"
