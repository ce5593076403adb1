#pragma once

#include "records/AccountReply.h"

#include <memory>

namespace Quorvel {

// Raised with Redmine::GetAccountLoaded: the account the API key belongs to.
struct AccountEventArgs
{
    std::shared_ptr<::Quorvel::Account> Account;
};

} // namespace Quorvel
