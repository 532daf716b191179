// The sibling, which uses it back.
#pragma once
