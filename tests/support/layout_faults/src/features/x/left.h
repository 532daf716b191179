// A feature piece that uses its sibling.
#pragma once
