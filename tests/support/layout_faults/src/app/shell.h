// The shell.
#pragma once
