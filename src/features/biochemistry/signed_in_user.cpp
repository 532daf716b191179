/*
 * Returns the session controller's user, or none when no application registry is current.
 */
#include "features/biochemistry/signed_in_user.h"

#include "core/registry/app_registry.h"
#include "features/auth/session_controller.h"

namespace qc {

std::optional<User> signedInUser()
{
    if (!AppRegistry::hasCurrent())
        return std::nullopt;
    return AppRegistry::current().get<SessionController>().user();
}

} // namespace qc
