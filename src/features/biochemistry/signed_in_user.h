// The signed-in user, as the biochemistry screens read it.
#pragma once

#include "features/auth/user.h"

#include <optional>

namespace qc {

// The signed-in user of this run (none when nobody is signed in).
std::optional<User> signedInUser();

} // namespace qc
